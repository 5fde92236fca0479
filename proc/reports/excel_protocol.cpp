/*
 * Fills a spreadsheet template with the peak table of a chromatogram, or writes its signal out as
 * a list of points. ExportProtocol reads "protex.dat", opens the template and takes the layout
 * from its file name or from row 2 of its second sheet. It then fills one block in memory and puts
 * it on the first sheet in a single step. State between runs is kept in two places: the Z layout
 * counts up the number in "protex.dat", and the row layout moves the start row stored in the
 * template itself. ExportPoints shares none of this and starts from an empty workbook.
 */
#include "excel_protocol.h"

#include <algorithm>
#include <ctime>

#include "formats/change_kinds.h"
#include "platform/rtl/rtl.h"
#include "platform/spreadsheet/workbook.h"

namespace vd::proc {

namespace fs = std::filesystem;
using spreadsheet::Block;
using spreadsheet::CellValue;

namespace {

fs::path InFolder(const fs::path& dir, const char* name) {
    return rtl::Resolve(dir / name);
}

// A block size beginning with "n" means that the size follows the number of peaks.
bool StartsWithN(std::string_view s) {
    return !s.empty() && (s[0] == 'n' || s[0] == 'N');
}

// "Т"/"т" in cp1251 beside the Latin letters.
bool TableLayoutText(std::string_view s) {
    if (s.empty()) return false;
    const unsigned char c = static_cast<unsigned char>(s[0]);
    return c == 'T' || c == 't' || c == 0xD2 || c == 0xF2;
}

// Brings a parameter into 1 .. MaxRows, so 0 or a negative number becomes 1.
int AtLeastOne(int64_t v) {
    return int(std::clamp<int64_t>(v, 1, spreadsheet::MaxRows));
}

std::string LongTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
    return buf;
}

// The run note's words for the Z layout: from the character after "№" and one more, or from
// its second character when it has no "№"; a word ends at a space.
std::vector<std::string> NoteWords(std::string_view note) {
    // For "№ 12 B 7 3.5" the words are "12", "B", "7" and "3.5"; two spaces in a row give an empty
    // word between them.
    const std::size_t sign = note.find('\xB9');  // "№" in cp1251
    const std::size_t from = sign == std::string_view::npos ? 1 : sign + 2;
    std::vector<std::string> words;
    if (from >= note.size()) return words;
    std::string_view rest = note.substr(from);
    for (;;) {
        const std::size_t space = rest.find(' ');
        words.emplace_back(rest.substr(0, space));
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    return words;
}

// k counts from 1; a word the note does not have comes back empty.
std::string Word(const std::vector<std::string>& w, std::size_t k) {
    return k <= w.size() ? w[k - 1] : std::string();
}

struct FileStamp {
    std::string Date, Time;
};
// Without a regular file at the path both fields stay empty, and the export goes on with blank
// date and time cells.
FileStamp StampOf(const fs::path& file) {
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) return {};
    const auto t = rtl::GetFileTime(file);
    return {rtl::ShortDate(t), LongTime(rtl::ToTimeT(t))};
}

// Column 8 holds the peak's name; "st" and "?" mark rows that the row and table layouts pass over.
bool Named(const GridCells& row) {
    return row[8] != "st" && row[8] != "?";
}

}  // namespace

ExcelSettings ReadExcelSettings(const fs::path& workDir) {
    // The three lines are read in the order WriteExcelSettings puts them: template, number,
    // operator.
    rtl::TextReader r(InFolder(workDir, "protex.dat"));
    ExcelSettings s;
    s.Template = r.ReadLine();
    s.Number = r.ReadInt();
    s.Operator = r.ReadLine();
    return s;
}

void WriteExcelSettings(const fs::path& workDir, const ExcelSettings& s) {
    rtl::AtomicFile out(InFolder(workDir, "protex.dat"), rtl::Durability::Flush);
    out.SetChangeKind(formats::ChangeKind::Settings);
    rtl::TextWriter w(out);
    w.WriteLine(s.Template.str());
    w.WriteLine(rtl::Str(s.Number));
    w.WriteLine(s.Operator.str());
    w.Close();
    out.Commit();
}

ExcelResult ExportProtocol(const fs::path& workDir, const fs::path& docDir, const ExcelInput& in,
                           const fs::path& templatePath) {
    ExcelSettings set = ReadExcelSettings(workDir);
    const fs::path file =
        templatePath.empty() ? rtl::EntryOf(InFolder(workDir, "doc"), set.Template.str())
                             : templatePath;
    const std::string name = rtl::Cp1251NameOf(file.filename());
    spreadsheet::Workbook book = spreadsheet::Workbook::FromTemplate(file);
    const int count = int(in.Rows.size());
    ExcelResult result;
    int col0 = 3, row0 = 1, cols = 13, rows = 1;
    if (!name.empty() && (name[0] == 'z' || name[0] == 'Z')) {
        // A Z template carries no block parameters: the block keeps its preset single row of 13
        // columns from sheet column 3.
        result.Layout = ExcelLayout::Z;
        // A protocol number of 0 would name no row of the sheet.
        row0 = AtLeastOne(set.Number);
        ++set.Number;
        WriteExcelSettings(workDir, set);
    } else {
        // Parameters 1 to 5 are the start column, start row, column count, row count and the
        // layout word.
        const auto param = [&](int k) { return book.Text(2, 2, k); };
        col0 = AtLeastOne(rtl::ValInt(param(1)));
        row0 = AtLeastOne(rtl::ValInt(param(2)));
        // With "n" the five extra places cover the fixed cells: four before the peaks in the row
        // layout, three rows after them in the table layout.
        cols = StartsWithN(param(3)) ? count + 5 : AtLeastOne(rtl::ValInt(param(3)));
        rows = StartsWithN(param(4)) ? count + 5 : AtLeastOne(rtl::ValInt(param(4)));
        cols = std::min(cols, spreadsheet::MaxColumns - col0 + 1);
        // row0 is at most MaxRows here, so at least one row is left.
        rows = std::min(rows, spreadsheet::MaxRows - row0 + 1);
        result.Layout = TableLayoutText(param(5)) ? ExcelLayout::Table : ExcelLayout::Row;
    }
    Block block(static_cast<std::size_t>(rows), std::vector<CellValue>(static_cast<std::size_t>(cols)));
    // Block positions count from 1, and a value outside the block is dropped; the layouts below
    // rely on this instead of testing each position.
    const auto put = [&](int r, int c, CellValue v) {
        if (r >= 1 && r <= rows && c >= 1 && c <= cols) block[r - 1][c - 1] = std::move(v);
    };
    const FileStamp stamp = StampOf(in.ChromFile);
    switch (result.Layout) {
        case ExcelLayout::Z: {
            const std::vector<std::string> words = NoteWords(in.RunNote);
            put(1, 1, Word(words, 1));
            put(1, 2, in.RunNote.substr(0, 1));
            put(1, 3, Word(words, 2));
            put(1, 4, stamp.Date);
            put(1, 5, rtl::ValReal(Word(words, 4)));
            // Peaks take block columns 6 to 13, so a ninth one is dropped. A "?" row keeps its
            // column here, unlike in the row layout.
            int c = 6;
            for (const GridCells& row : in.Rows)
                if (row[8] != "st") put(1, c++, GridNumber(row[7]));
            break;
        }
        case ExcelLayout::Row: {
            put(1, 1, in.ChromFileName);
            put(1, 2, stamp.Date);
            put(1, 3, stamp.Time);
            put(1, 4, in.RunNote);
            int c = 5;
            for (const GridCells& row : in.Rows)
                if (Named(row) && c <= cols) put(1, c++, GridNumber(row[7]));
            break;
        }
        case ExcelLayout::Table: {
            // The heading goes above the block, which needs a row there.
            if (row0 > 1) book.Put(1, row0 - 1, 6, in.ConcHeading);
            int i = 0;
            for (int p = 0; p < count; ++p) {
                const GridCells& row = in.Rows[std::size_t(p)];
                if (!Named(row)) continue;
                // Three rows are held back for the blank row, the file line and the note: a block
                // of 5 rows takes 2 peaks.
                if (i + 1 > rows - 3) break;
                ++i;
                // The number is the peak's place in the whole table, so skipped rows leave gaps
                // such as 1, 4.
                put(i, 1, double(p + 1));
                put(i, 2, row[8]);
                put(i, 3, GridNumber(row[1]));
                put(i, 4, GridNumber(row[2]));
                put(i, 5, GridNumber(row[5]));
                put(i, 6, GridNumber(row[7]));
            }
            put(i + 2, 1, in.ChromFileName + " " + stamp.Date);
            put(i + 3, 1, in.RunNote);
            break;
        }
    }
    book.PutBlock(1, row0, col0, block);
    switch (result.Layout) {
        case ExcelLayout::Row:
            // The next export goes one row lower.
            book.Put(2, 2, 2, double(row0 + 1));
            // The new start row has to be in the workbook before it is saved over the template,
            // where the next run reads it.
            [[fallthrough]];
        case ExcelLayout::Z:
            book.SaveAs(file);
            result.Workbook = file;
            break;
        case ExcelLayout::Table:
            result.Workbook = rtl::Resolve(docDir / file.filename());
            book.SaveAs(result.Workbook);
            break;
    }
    return result;
}

fs::path ExportPoints(const ProcState& st, int n, const fs::path& docDir) {
    const Chromatogram& c = st.chrom;
    // Keeps the divisor above 0 and the step at 1 or more.
    if (n < 1 || c.PointCount < n) return {};
    spreadsheet::Workbook book;
    const int step = c.PointCount / n;
    Block block;
    // With 10 points and n = 3 the step is 3, giving points 1, 4 and 7; d = 4 would need 12
    // points. Signal counts from 1, while time starts at 0.
    for (int d = 1; step * d <= c.PointCount; ++d) {
        const int e = step * (d - 1);
        block.push_back({e * st.method.FilterTimeMs * 0.001, c.Signal[e + 1] * 1000 * 0.15625 / 32769});
    }
    book.PutBlock(1, 1, 1, block);
    const fs::path out = rtl::Resolve(docDir / "points.xlsx");
    book.SaveAs(out);
    return out;
}

}  // namespace vd::proc
