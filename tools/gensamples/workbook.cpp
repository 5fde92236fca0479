/*
 * Builds small .xlsx packages in memory, writes them as zip archives, reads such packages back as
 * raw parts, and supplies the cells of three templates. WriteWorkbook turns each sheet into XML
 * through SheetXml, which also collects cell texts into one string table for the whole workbook,
 * so the shared strings part can be composed only after the last sheet. The parts are written to a
 * temporary file beside the target, which then takes the target's name. ReadWorkbookParts parses
 * no XML; it returns part names and bytes. The template functions only return sheets, and writing
 * them is up to the caller.
 */
#include "tools/gensamples/workbook.h"

#include <zip.h>

#include <cerrno>
#include <initializer_list>
#include <map>

#include "platform/rtl/rtl.h"

namespace vd::gensamples {

namespace {

// Works byte by byte, which suits UTF-8: the bytes of a multi-byte character are all 0x80 or above
// and cannot match a case here. The quote is replaced too because sheet names end up inside an
// attribute.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Spreadsheet letters have no zero digit, hence the c - 1 in both places. For 28, 27 % 26 gives B
// and 27 / 26 leaves 1, which puts A in front: "AB". 26 gives Z and stops, as 25 / 26 is 0. A
// column below 1 gives an empty name.
std::string ColumnName(int c) {
    std::string s;
    for (; c > 0; c = (c - 1) / 26) s.insert(s.begin(), char('A' + (c - 1) % 26));
    return s;
}

const char* Header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// strings maps a text to its index and order holds the texts by index. Both carry over from sheet
// to sheet, so every sheet of a workbook must get the same pair.
std::string SheetXml(const Sheet& s, std::map<std::string, int>& strings,
                     std::vector<std::string>& order) {
    // The nested maps put rows and columns in ascending order, whatever the order of s.Cells. Of
    // two cells at the same place the later wins, and the earlier text never reaches the string
    // table. The pointers refer into s.Cells, which must not change meanwhile.
    std::map<int, std::map<int, const Cell*>> rows;
    for (const Cell& c : s.Cells) rows[c.Row][c.Column] = &c;
    std::string x = std::string(Header) +
                    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                    "main\"><sheetData>";
    for (const auto& [r, cells] : rows) {
        x += "<row r=\"" + std::to_string(r) + "\">";
        for (const auto& [c, cell] : cells) {
            const std::string ref = ColumnName(c) + std::to_string(r);
            // A number is written as the text it came in, without a check, so the caller must
            // supply a valid one.
            if (cell->IsNumber) {
                x += "<c r=\"" + ref + "\"><v>" + Escape(cell->Utf8) + "</v></c>";
            } else {
                // The index offered is the size of order before the push, so it equals the
                // position the text then takes. Two new texts get 0 and 1; a repeat of the first
                // adds nothing and yields 0 again.
                auto [it, added] = strings.emplace(cell->Utf8, int(order.size()));
                if (added) order.push_back(cell->Utf8);
                x += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(it->second) + "</v></c>";
            }
        }
        x += "</row>";
    }
    return x + "</sheetData></worksheet>";
}

}  // namespace

void WriteWorkbook(const std::filesystem::path& file, const std::vector<Sheet>& sheets) {
    std::map<std::string, int> strings;
    std::vector<std::string> order;
    std::vector<std::pair<std::string, std::string>> parts;
    std::string types =
        std::string(Header) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    std::string book =
        std::string(Header) +
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets>";
    std::string bookRels =
        std::string(Header) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // One number ties a sheet together: the part name, its content type, the sheetId and the
        // relationship id all use it, counted from 1. If they disagree, the workbook points at a
        // wrong or absent part.
        const std::string n = std::to_string(i + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        book += "<sheet name=\"" + Escape(sheets[i].NameUtf8) + "\" sheetId=\"" + n +
                "\" r:id=\"rId" + n + "\"/>";
        bookRels += "<Relationship Id=\"rId" + n +
                    "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/worksheet\" Target=\"worksheets/sheet" +
                    n + ".xml\"/>";
        parts.emplace_back("xl/worksheets/sheet" + n + ".xml", SheetXml(sheets[i], strings, order));
    }
    types += "</Types>";
    book += "</sheets></workbook>";
    // The string table takes the first id after the sheets: with two sheets, rId1 and rId2 are
    // used and this one is rId3.
    bookRels += "<Relationship Id=\"rId" + std::to_string(sheets.size() + 1) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    std::string shared =
        std::string(Header) +
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
        std::to_string(order.size()) + "\" uniqueCount=\"" + std::to_string(order.size()) + "\">";
    // Must follow order exactly, since cells refer to a text by its position in this list.
    for (const auto& s : order) shared += "<si><t>" + Escape(s) + "</t></si>";
    shared += "</sst>";
    const std::string rels =
        std::string(Header) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    // These could be composed only after the loop but belong at the front, with the content types
    // first. The order here is the order ReadWorkbookParts gives back.
    parts.insert(parts.begin(), {{"[Content_Types].xml", types},
                                 {"_rels/.rels", rels},
                                 {"xl/workbook.xml", book},
                                 {"xl/_rels/workbook.xml.rels", bookRels}});
    parts.emplace_back("xl/sharedStrings.xml", shared);

    // In the target's own folder, so that the rename stays within one file system. An older
    // workbook remains untouched until the new one is complete.
    const std::filesystem::path temp = file.string() + ".tmp";
    std::filesystem::remove(temp);
    int err = 0;
    zip_t* z = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw rtl::InOutError(file.string(), EIO, "create workbook");
    // A fixed date (1 January 2003), so a workbook written again has the same bytes; zip keeps
    // local time, so the bytes still follow the time zone.
    const time_t fixed = 1041422400;
    for (const auto& [name, text] : parts) {
        // The last argument 0 leaves the buffer with us: libzip neither copies nor frees it and
        // reads it only in zip_close. So parts must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
        const zip_int64_t idx = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        // A source that was not added still belongs to us and must be freed; once added, it
        // belongs to the archive.
        if (idx < 0) {
            if (src) zip_source_free(src);
            zip_discard(z);
            throw rtl::InOutError(file.string(), EIO, "write workbook part " + name);
        }
        zip_file_set_mtime(z, zip_uint64_t(idx), fixed, 0);
    }
    // The data is compressed and written only here, so a full disk shows up now. A failed close
    // leaves the archive open, hence the discard.
    if (zip_close(z) != 0) {
        zip_discard(z);
        std::filesystem::remove(temp);
        throw rtl::InOutError(file.string(), EIO, "write workbook");
    }
    // The error_code form keeps a failed rename from throwing filesystem_error, so callers see
    // InOutError as for the other write failures.
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) throw rtl::InOutError(file.string(), ec.value(), "rename");
}

// Gives either every part in archive order or an exception, with the archive closed on both ways
// out.
std::vector<std::pair<std::string, std::string>> ReadWorkbookParts(
    const std::filesystem::path& file) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!z) throw rtl::InOutError(file.string(), ENOENT, "open workbook");
    std::vector<std::pair<std::string, std::string>> parts;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        // The entry is opened only if its stat succeeded, so a non-null f also means that st is
        // filled in.
        zip_file_t* f = zip_stat_index(z, zip_uint64_t(i), 0, &st) == 0
                            ? zip_fopen_index(z, zip_uint64_t(i), 0)
                            : nullptr;
        // f is tested first because st may be unset without it. The limit of 16 MiB per part (1 <<
        // 24 bytes) is applied before the text is allocated.
        if (!f || !(st.valid & ZIP_STAT_SIZE) || st.size > (1u << 24)) {
            if (f) zip_fclose(f);
            zip_discard(z);
            throw rtl::InOutError(file.string(), EIO, "read workbook");
        }
        std::string text(st.size, '\0');
        const zip_int64_t got = zip_fread(f, text.data(), st.size);
        zip_fclose(f);
        if (got != zip_int64_t(st.size)) {
            zip_discard(z);
            throw rtl::InOutError(file.string(), EIO, "read workbook");
        }
        // st.name belongs to the archive, so it is copied into the pair before the discard below.
        parts.emplace_back(st.name, std::move(text));
    }
    zip_discard(z);
    return parts;
}

namespace {

// A value given as {"n"} alone is text; a number needs the explicit true.
struct LayoutValue {
    const char* Utf8;
    bool IsNumber = false;
};

// The second sheet of a protocol template: where the block goes and how it is laid out, the
// names in row 1 and the values in row 2.
Sheet LayoutSheet(std::initializer_list<LayoutValue> values) {
    Sheet s{"Параметры",
            {{1, 1, "Столбец"}, {1, 2, "Строка"}, {1, 3, "Столбцов"}, {1, 4, "Строк"}, {1, 5, "Вид"}}};
    int column = 1;
    // The position in the list decides the column: the second value lands in B2, under the second
    // name. Callers must keep the order of the names above.
    for (const LayoutValue& v : values) s.Cells.push_back({2, column++, v.Utf8, v.IsNumber});
    return s;
}

}  // namespace

// The headings stand in row 6 and the layout sheet starts the block in row 7; move one and the
// other must follow. The row count is the text "n", not a number.
std::vector<Sheet> ProtocolTemplate() {
    Sheet protocol{"Протокол",
                   {{1, 1, "Протокол хроматографического анализа"},
                    {2, 1, "Оператор:"},
                    {3, 1, "Дата:"},
                    {6, 1, "№"},
                    {6, 2, "Вещество"},
                    {6, 3, "t, мин"},
                    {6, 4, "h, мВ"},
                    {6, 5, "S, мВ.с"}}};
    return {protocol, LayoutSheet({{"1", true}, {"7", true}, {"6", true}, {"n"}, {"Таблица"}})};
}

// The headings in row 3 and the starting row 4 on the layout sheet belong together in the same
// way.
std::vector<Sheet> JournalTemplate() {
    Sheet journal{"Журнал",
                  {{1, 1, "Журнал анализов"},
                   {3, 1, "Файл"},
                   {3, 2, "Дата"},
                   {3, 3, "Время"},
                   {3, 4, "Примечание"},
                   {3, 5, "гексан"},
                   {3, 6, "бензол"},
                   {3, 7, "толуол"},
                   {3, 8, "этилбензол"},
                   {3, 9, "о-ксилол"}}};
    return {journal, LayoutSheet({{"1", true}, {"4", true}, {"10", true}, {"1", true}, {"Строка"}})};
}

// The headings begin at column 3, leaving the first two without a title. A note takes the place of
// the layout sheet.
std::vector<Sheet> RegisterTemplate() {
    Sheet reg{"Реестр",
              {{1, 3, "Номер"},
               {1, 4, "Вид"},
               {1, 5, "Проба"},
               {1, 6, "Дата"},
               {1, 7, "Объем"},
               {1, 8, "гексан"},
               {1, 9, "бензол"},
               {1, 10, "толуол"},
               {1, 11, "этилбензол"},
               {1, 12, "о-ксилол"}}};
    Sheet notes{"Примечание", {{1, 1, "Строка реестра - номер протокола из protex.dat"}}};
    return {reg, notes};
}

}  // namespace vd::gensamples
