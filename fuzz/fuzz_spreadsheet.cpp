// Any bytes as a workbook template: a workbook or rtl::InOutError, nothing else. A workbook
// read must take a block of cells, pack again, and read back what was put.
#include <cstdint>
#include <span>
#include <variant>

#include "platform/rtl/rtl.h"
#include "platform/spreadsheet/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace vd::spreadsheet;
    try {
        Workbook w = Workbook::FromBytes(std::span<const uint8_t>(data, size), "fuzz.xlsx");
        for (int k = 1; k <= 5; ++k) (void)w.Text(w.SheetCount() >= 2 ? 2 : 1, 2, k);
        w.PutBlock(1, 3, 2, {{1.5, std::string("x")}, {CellValue{}, 2.0}});
        w.Put(w.SheetCount(), 2, 2, 7.0);
        const std::string bytes = w.Bytes();
        const Workbook r = Workbook::FromBytes(
            {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, "again.xlsx");
        if (r.Text(1, 3, 2) != "1.5" || r.Text(1, 3, 3) != "x" || r.Text(1, 4, 3) != "2" ||
            r.Text(r.SheetCount(), 2, 2) != "7")
            __builtin_trap();
    } catch (const vd::rtl::InOutError&) {
    }
    return 0;
}
