// The spreadsheet automation object over .xlsx workbooks: a new workbook from a template (or an
// empty one), its sheets' cells read as texts and values, cells and blocks of cells put, and
// the workbook saved. Every part of a template the program does not touch (styles, column
// widths, other sheets) is kept as it was. Texts are cp1251 here and UTF-8 in the file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vd::spreadsheet {

namespace fs = std::filesystem;

// A value put into a cell: nothing (the cell is emptied), a number or a text (cp1251).
using CellValue = std::variant<std::monostate, double, std::string>;
using Block = std::vector<std::vector<CellValue>>;  // rows of columns

// The largest sheet a workbook may address, and the most a reader unpacks of one workbook.
inline constexpr int MaxRows = 1048576;
inline constexpr int MaxColumns = 16384;
inline constexpr std::uint64_t MaxUnpackedBytes = 64u << 20;

class Workbook {
public:
    // An empty workbook of one sheet ("Add" without a template).
    Workbook();
    // A new workbook based on the template file ("Add" with its path). Throws rtl::InOutError
    // when the file cannot be read, or (BadFormat) when it is not a workbook this layer reads.
    static Workbook FromTemplate(const fs::path& file);
    // The same from the bytes of a file; name is what an error names.
    static Workbook FromBytes(std::span<const uint8_t> bytes, const std::string& name);
    ~Workbook();
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;

    int SheetCount() const;
    // Sheets and cells are numbered from 1. A cell's text is what the sheet shows of it
    // (a number in its shortest form); an absent cell or sheet gives "".
    std::string Text(int sheet, int row, int column) const;
    // The cell's value: a number, a text, or nothing.
    CellValue Value(int sheet, int row, int column) const;
    void Put(int sheet, int row, int column, const CellValue& v);
    // The block's rows and columns from (row, column) on, at once, as "Range.Value" is put.
    void PutBlock(int sheet, int row, int column, const Block& block);

    // Writes the workbook as an .xlsx file (replacing one that is there). Throws InOutError.
    void SaveAs(const fs::path& file) const;
    std::string Bytes() const;  // the .xlsx file's bytes

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "A1" notation of a cell.
std::string CellName(int row, int column);

}  // namespace vd::spreadsheet
