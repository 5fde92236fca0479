// The spreadsheet protocol: its settings ("protex.dat"), the row, table and Z layouts of the
// peak table filled into a workbook made from a template, and the export of the signal as a
// list of points.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "proc/reports/tables.h"

namespace vd::proc {

struct ExcelSettings {
    ShortString<80> Template;  // relative to the "doc" folder
    int64_t Number = 0;
    ShortString<16> Operator;
};
ExcelSettings ReadExcelSettings(const std::filesystem::path& workDir);
void WriteExcelSettings(const std::filesystem::path& workDir, const ExcelSettings& s);

enum class ExcelLayout { Row, Table, Z };

// What the export takes from the main window: the data rows of the peak table grid (one per
// peak, in peak order), the heading of its concentration column, and the chromatogram.
struct ExcelInput {
    std::vector<GridCells> Rows;
    std::string ConcHeading;
    std::string ChromFileName;
    std::string RunNote;
    std::filesystem::path ChromFile;  // for its date and time
};

struct ExcelResult {
    ExcelLayout Layout = ExcelLayout::Row;
    std::filesystem::path Workbook;  // the file the spreadsheet program is to show
};

// The "Excel" button: the workbook from the template named in "protex.dat" (or templatePath),
// filled in the template's layout. The row and Z layouts save it under the template's own
// path; the table layout leaves the template as it is and saves the new workbook into docDir
// under the template's name.
ExcelResult ExportProtocol(const std::filesystem::path& workDir, const std::filesystem::path& docDir,
                           const ExcelInput& in, const std::filesystem::path& templatePath = {});

// The point export: every (PointCount div n)-th working point as seconds and millivolts in an
// empty workbook saved into docDir; nothing (an empty path) when n is below 1 or above
// PointCount.
std::filesystem::path ExportPoints(const ProcState& st, int n, const std::filesystem::path& docDir);

}  // namespace vd::proc
