// A small spreadsheet workbook (.xlsx) written with fixed dates, so the same cells always give
// the same bytes: the template of the spreadsheet protocol.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vd::gensamples {

struct Cell {
    int Row = 1;       // 1-based
    int Column = 1;    // 1-based
    std::string Utf8;  // text, or a number when IsNumber
    bool IsNumber = false;
};

struct Sheet {
    std::string NameUtf8;
    std::vector<Cell> Cells;
};

// Throws rtl::InOutError when the file cannot be written.
void WriteWorkbook(const std::filesystem::path& file, const std::vector<Sheet>& sheets);

// The parts of a workbook (name, content) in their order; for comparing workbooks whose zip
// dates may differ by the time zone they were written in.
std::vector<std::pair<std::string, std::string>> ReadWorkbookParts(
    const std::filesystem::path& file);

// The site's table-layout template: a heading on the first sheet, the block parameters
// (first column 1, first row 7, 6 columns, "n" rows, "Таблица") in row 2 of the second.
std::vector<Sheet> ProtocolTemplate();
// The row layout's journal: one row per analysis from row 4 on (block at column 1, 10 columns,
// 1 row, "Строка"), the next row kept in B2 of the second sheet.
std::vector<Sheet> JournalTemplate();
// The Z layout's register: the block's place comes from the protocol number, so the second
// sheet holds no parameters.
std::vector<Sheet> RegisterTemplate();

}  // namespace vd::gensamples
