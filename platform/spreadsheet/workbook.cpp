/*
 * Reads, changes and writes xlsx workbooks as a list of zip parts, of which the worksheets are
 * also held as XML trees. Unzip fills the parts and Load follows the workbook's sheet list to
 * them, parsing each sheet and giving places to rows and cells that lack one. Value and Put then
 * work on the trees by place, and Put marks its sheet as changed. Bytes writes only the changed
 * trees back into their parts before packing, so other parts keep the content they were read with.
 * Callers see cp1251 text, while the XML is UTF-8.
 */
#include "workbook.h"

#include <zip.h>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"

namespace vd::spreadsheet {

namespace {

// Marked as not returning, so that callers can use a pointer or node right after the check that
// calls it.
[[noreturn]] void Bad(const std::string& name) {
    throw rtl::InOutError(name, rtl::InOutError::BadFormat);
}

// The view points into the node's own name and is good only as long as that name. "x:row" and
// "row" both give "row", so lookups work whatever prefix a workbook uses.
std::string_view LocalName(const pugi::xml_node& n) {
    std::string_view s = n.name();
    const std::size_t colon = s.find(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

// The prefix of a node's name with its colon ("" for the default namespace).
std::string PrefixOf(const pugi::xml_node& n) {
    // New elements are named with the prefix of their parent or neighbour, for instance "x:" from
    // "x:row", which puts them in the same namespace.
    std::string_view s = n.name();
    const std::size_t colon = s.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(s.substr(0, colon + 1));
}

// A missing child gives an empty node. pugixml lets an empty node be searched in turn, so calls
// can be nested and only the last result tested.
pugi::xml_node Child(const pugi::xml_node& n, std::string_view local) {
    for (pugi::xml_node c : n.children())
        if (LocalName(c) == local) return c;
    return {};
}

// An attribute by its local name ("r:id" is found as "id" under any prefix).
pugi::xml_attribute Attr(const pugi::xml_node& n, std::string_view local) {
    for (pugi::xml_attribute a : n.attributes()) {
        std::string_view s = a.name();
        const std::size_t colon = s.find(':');
        if ((colon == std::string_view::npos ? s : s.substr(colon + 1)) == local) return a;
    }
    return {};
}

// All text of the <t> elements below a node, in order (a rich text's runs joined).
std::string Texts(const pugi::xml_node& n) {
    std::string s;
    for (pugi::xml_node c : n.children()) {
        if (c.type() != pugi::node_element) continue;
        if (LocalName(c) == "t") {
            s += c.text().get();
        } else if (LocalName(c) != "rPh") {
            // Phonetic hints (rPh) carry <t> elements of their own, which would otherwise be mixed
            // into the visible text.
            s += Texts(c);
        }
    }
    return s;
}

// "B12" -> row 12, column 2; false for anything else or a cell outside the sheet.
bool ParseRef(std::string_view ref, int& row, int& column) {
    std::size_t i = 0;
    long col = 0;
    // Letters count in base 26 with A as 1: "AA" is 1 * 26 + 1 = 27. The limit is tested before
    // each step, so a long run of letters stops early and cannot overflow.
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && col <= MaxColumns) {
        col = col * 26 + (ref[i] - 'A' + 1);
        ++i;
    }
    // Refuses a text without letters, one with letters only, and a column beyond the sheet.
    if (i == 0 || i == ref.size() || col > MaxColumns) return false;
    long r = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9' || r > MaxRows) return false;
        r = r * 10 + (ref[i] - '0');
    }
    if (r < 1 || r > MaxRows) return false;
    // The results are written only after all checks, so a refused text leaves the caller's row and
    // column untouched.
    row = int(r);
    column = int(col);
    return true;
}

// The whole text must be a number: "12a" is refused, although v has by then been set to 12. Blanks
// or a plus sign in front are refused too, and an empty text leaves v as it was.
bool ParseInt(std::string_view s, int& v) {
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

// Gives the shortest text that reads back as the same double, with a point whatever the locale:
// 0.1 gives "0.1".
std::string NumberText(double v) {
    char buf[64];
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string();
}

// A wrong place is an error of the calling code and throws std::out_of_range, unlike a bad
// workbook, which throws InOutError.
void CheckCell(int sheet, int sheets, int row, int column) {
    if (sheet < 1 || sheet > sheets || row < 1 || row > MaxRows || column < 1 ||
        column > MaxColumns)
        throw std::out_of_range("spreadsheet: no cell " + CellName(row, column) + " on sheet " +
                                std::to_string(sheet));
}

// The parts of a workbook with one empty sheet. They have to agree with each other: the sheet's
// r:id "rId1" is looked up in the workbook's relationships, whose target must be the name of the
// last part here.
const char* const EmptyParts[][2] = {
    {"[Content_Types].xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
     "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
     "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-"
     "officedocument.spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/worksheets/"
     "sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml."
     "worksheet+xml\"/></Types>"},
    {"_rels/.rels",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
     "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
    {"xl/workbook.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
     "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
    {"xl/_rels/workbook.xml.rels",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
     "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
    {"xl/worksheets/sheet1.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
     "<sheetData/></worksheet>"},
};

// The parts of a zip archive, read whole within the limit on what one workbook unpacks.
std::vector<std::pair<std::string, std::string>> Unzip(std::span<const uint8_t> bytes,
                                                       const std::string& name) {
    zip_error_t err;
    zip_error_init(&err);
    // The archive reads straight from the caller's bytes without a copy, so they must stay in
    // place until zip_discard.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (!src) Bad(name);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    zip_error_fini(&err);
    if (!za) {
        // A successful open hands the source over to the archive; after a failed one it is still
        // ours to free.
        zip_source_free(src);
        Bad(name);
    }
    std::vector<std::pair<std::string, std::string>> parts;
    // Counts what is really unpacked, summed over all entries, and does not rely on the sizes the
    // archive states.
    std::uint64_t total = 0;
    bool ok = true;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; ok && i < n; ++i) {
        const char* entry = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        zip_file_t* f = entry ? zip_fopen_index(za, zip_uint64_t(i), 0) : nullptr;
        if (!f) {
            ok = false;
            break;
        }
        std::string data;
        char buf[16384];
        zip_int64_t got;
        while ((got = zip_fread(f, buf, sizeof buf)) > 0) {
            total += std::uint64_t(got);
            // Tested before the append, so that the data kept in memory does not pass the limit.
            if (total > MaxUnpackedBytes) break;
            data.append(buf, std::size_t(got));
        }
        if (got < 0 || total > MaxUnpackedBytes) ok = false;
        zip_fclose(f);
        // Copies the entry's name, which belongs to the archive and is gone after zip_discard.
        parts.emplace_back(entry, std::move(data));
    }
    // Has to come before Bad, which throws and would leave the archive open.
    zip_discard(za);
    if (!ok) Bad(name);
    return parts;
}

}  // namespace

std::string CellName(int row, int column) {
    std::string letters;
    // Columns have no zero digit, hence the c - 1 in both places. Column 28 gives 27 % 26 = 1, a
    // 'B', then 27 / 26 = 1, an 'A' in front: "AB". Column 26 ends after one step with "Z".
    for (int c = column; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row);
}

struct Workbook::Impl {
    std::vector<std::pair<std::string, std::string>> parts;  // name, bytes, in archive order
    struct Sheet {
        // Index into parts, which stays valid because parts are neither added, removed nor
        // reordered once Load has run.
        std::size_t part = 0;
        // Held by pointer, so the document stays where it is when the vector of sheets grows.
        std::unique_ptr<pugi::xml_document> doc;
        // Set by Put; Bytes writes out only the sheets that have it.
        bool dirty = false;
    };
    std::vector<Sheet> sheets;
    // The shared string table, indexed by the number in a cell of type "s". Load fills it and Put
    // leaves it alone, so the indexes of existing cells stay right.
    std::vector<std::string> shared;  // UTF-8

    std::string* Part(std::string_view name) {
        for (auto& p : parts)
            if (p.first == name) return &p.second;
        return nullptr;
    }

    static std::unique_ptr<pugi::xml_document> Parse(const std::string& bytes,
                                                     const std::string& name) {
        // load_buffer parses a copy of its own, so the part's bytes may be replaced later while
        // the document is in use.
        auto doc = std::make_unique<pugi::xml_document>();
        if (!doc->load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8))
            Bad(name);
        return doc;
    }

    // A sheet is reached in three steps: its r:id in workbook.xml, the relationship with that Id,
    // and the part its target names. Appends to sheets and shared, so it must run once on a fresh
    // Impl.
    void Load(const std::string& name) {
        const std::string* wb = Part("xl/workbook.xml");
        const std::string* rels = Part("xl/_rels/workbook.xml.rels");
        if (!wb || !rels) Bad(name);
        const auto wbDoc = Parse(*wb, name);
        const auto relDoc = Parse(*rels, name);
        std::map<std::string, std::string> targets;
        for (pugi::xml_node r : Child(*relDoc, "Relationships").children()) {
            if (LocalName(r) != "Relationship") continue;
            std::string target = Attr(r, "Target").value();
            // A target with a leading slash counts from the package root, others from xl/:
            // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" give the same part name.
            target = target.rfind('/', 0) == 0 ? target.substr(1) : "xl/" + target;
            targets[Attr(r, "Id").value()] = target;
        }
        // The order of this list, not that of the parts, makes the sheet numbers callers use,
        // starting at 1.
        const pugi::xml_node list = Child(Child(*wbDoc, "workbook"), "sheets");
        for (pugi::xml_node s : list.children()) {
            if (LocalName(s) != "sheet") continue;
            // The local name "id" finds r:id and not the sheetId attribute, whose local name
            // differs.
            const auto t = targets.find(Attr(s, "id").value());
            if (t == targets.end()) Bad(name);
            std::size_t index = 0;
            while (index < parts.size() && parts[index].first != t->second) ++index;
            if (index == parts.size()) Bad(name);
            Sheet sheet{index, Parse(parts[index].second, name), false};
            if (!Child(*sheet.doc, "worksheet")) Bad(name);
            // Added places do not mark the sheet as changed, so a sheet that is only read keeps
            // its bytes.
            Number(sheet, name);
            sheets.push_back(std::move(sheet));
        }
        if (sheets.empty()) Bad(name);
        if (const std::string* ss = Part("xl/sharedStrings.xml")) {
            const auto doc = Parse(*ss, name);
            // An <si> without text still adds an empty string; skipping it would shift the index
            // of those after it.
            for (pugi::xml_node si : Child(*doc, "sst").children())
                if (LocalName(si) == "si") shared.push_back(Texts(si));
        }
    }

    // Rows and cells that leave out their place ("r") get it from their order, so that every
    // later lookup and insertion goes by place; places out of order or outside the sheet are
    // not a workbook this layer can change safely.
    static void Number(Sheet& s, const std::string& name) {
        pugi::xml_node data = Child(Child(*s.doc, "worksheet"), "sheetData");
        int lastRow = 0;
        for (pugi::xml_node row : data.children()) {
            if (LocalName(row) != "row") continue;
            // A row without a place follows the one before: after row 3 it becomes row 4.
            int r = lastRow + 1;
            if (pugi::xml_attribute a = Attr(row, "r")) {
                // Asking for more than lastRow refuses zero, negative and repeated rows along with
                // those out of order.
                if (!ParseInt(a.value(), r) || r <= lastRow || r > MaxRows) Bad(name);
            } else {
                row.append_attribute("r") = r;
            }
            lastRow = r;
            int lastCol = 0;
            for (pugi::xml_node c : row.children()) {
                if (LocalName(c) != "c") continue;
                // Cells are numbered as rows are: one without a place after C5 becomes D5.
                int cr = r, cc = lastCol + 1;
                if (pugi::xml_attribute a = Attr(c, "r")) {
                    if (!ParseRef(a.value(), cr, cc) || cr != r || cc <= lastCol) Bad(name);
                } else {
                    c.append_attribute("r") = CellName(r, cc).c_str();
                }
                lastCol = cc;
            }
        }
    }

    pugi::xml_node Data(const Sheet& s) const {
        return Child(Child(*s.doc, "worksheet"), "sheetData");
    }

    pugi::xml_node FindCell(const Sheet& s, int row, int column) const {
        for (pugi::xml_node r : Data(s).children()) {
            if (LocalName(r) != "row") continue;
            int n = 0;
            ParseInt(Attr(r, "r").value(), n);
            // Number and MakeCell keep rows in ascending order, so the search can end at the first
            // row past the wanted one.
            if (n < row) continue;
            if (n > row) return {};
            for (pugi::xml_node c : r.children()) {
                int cr = 0, cc = 0;
                if (LocalName(c) == "c" && ParseRef(Attr(c, "r").value(), cr, cc) && cc == column)
                    return c;
            }
            return {};
        }
        return {};
    }

    // The sheet's data element, made where the schema puts it when a sheet has none.
    pugi::xml_node MakeData(Sheet& s) {
        pugi::xml_node ws = Child(*s.doc, "worksheet");
        if (pugi::xml_node d = Child(ws, "sheetData")) return d;
        const std::string prefix = PrefixOf(ws);
        for (pugi::xml_node c : ws.children()) {
            const std::string_view n = LocalName(c);
            // These five are the elements that come before the sheet data. With sheetPr, cols and
            // pageMargins present, the new element goes in front of pageMargins.
            if (n != "sheetPr" && n != "dimension" && n != "sheetViews" && n != "sheetFormatPr" &&
                n != "cols")
                return ws.insert_child_before((prefix + "sheetData").c_str(), c);
        }
        return ws.append_child((prefix + "sheetData").c_str());
    }

    // Returns the existing cell or makes it, with its row if needed, at the place that keeps rows
    // and columns ascending. FindCell depends on that order, and Load refuses a sheet without it.
    pugi::xml_node MakeCell(Sheet& s, int row, int column) {
        pugi::xml_node data = MakeData(s);
        const std::string prefix = PrefixOf(data);
        pugi::xml_node r;
        for (pugi::xml_node n : data.children()) {
            if (LocalName(n) != "row") continue;
            int k = 0;
            ParseInt(Attr(n, "r").value(), k);
            if (k >= row) {
                // The first row at or past the wanted one is either that row or the one to insert
                // before.
                r = k == row ? n : data.insert_child_before((prefix + "row").c_str(), n);
                break;
            }
        }
        if (!r) r = data.append_child((prefix + "row").c_str());
        if (!Attr(r, "r")) r.append_attribute("r") = row;
        for (pugi::xml_node c : r.children()) {
            int cr = 0, cc = 0;
            if (LocalName(c) != "c" || !ParseRef(Attr(c, "r").value(), cr, cc)) continue;
            if (cc == column) return c;
            // With B and D in the row, a new C is put in front of D; a column past the last cell
            // is appended after the loop.
            if (cc > column) {
                pugi::xml_node made = r.insert_child_before((prefix + "c").c_str(), c);
                made.append_attribute("r") = CellName(row, column).c_str();
                return made;
            }
        }
        pugi::xml_node made = r.append_child((prefix + "c").c_str());
        made.append_attribute("r") = CellName(row, column).c_str();
        return made;
    }

    CellValue ValueOf(const pugi::xml_node& c) const {
        if (!c) return {};
        const std::string type = Attr(c, "t").value();
        const pugi::xml_node v = Child(c, "v");
        if (type == "s") {
            int i = -1;
            // An index that is no number or lies outside the table gives an empty value instead of
            // an error.
            if (!ParseInt(v.text().get(), i) || i < 0 || std::size_t(i) >= shared.size()) return {};
            return rtl::Utf8ToCp1251(shared[std::size_t(i)]);
        }
        if (type == "inlineStr") return rtl::Utf8ToCp1251(Texts(Child(c, "is")));
        if (type == "str" || type == "e") return rtl::Utf8ToCp1251(v.text().get());
        if (type == "b") return std::string(std::string_view(v.text().get()) == "1" ? "TRUE" : "FALSE");
        // A cell may be there for its format alone, without a value.
        if (!v) return {};
        const std::string_view t = v.text().get();
        double d = 0;
        const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        // Content that is not a number as a whole is returned as text, so nothing the cell holds
        // is lost.
        if (ec != std::errc() || p != t.data() + t.size()) return rtl::Utf8ToCp1251(t);
        return d;
    }
};

// Goes through the same Load as a workbook that was read, so a new one obeys the same rules.
Workbook::Workbook() : impl_(std::make_unique<Impl>()) {
    for (const auto& p : EmptyParts) impl_->parts.emplace_back(p[0], p[1]);
    impl_->Load("workbook");
}

// Defaulted here, below the definition of Impl, since destroying it needs the complete type.
Workbook::~Workbook() = default;
// The workbook moved from has no Impl left and can only be assigned to or destroyed.
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

Workbook Workbook::FromBytes(std::span<const uint8_t> bytes, const std::string& name) {
    Workbook w;
    // Drops the empty workbook made by the constructor; Load would otherwise add to its sheets.
    w.impl_ = std::make_unique<Impl>();
    w.impl_->parts = Unzip(bytes, name);
    w.impl_->Load(name);
    return w;
}

Workbook Workbook::FromTemplate(const fs::path& file) {
    const std::string bytes = rtl::ReadAll(file);
    // The limit for unpacked content is applied to the packed file as well, before it is opened as
    // an archive.
    if (bytes.size() > MaxUnpackedBytes) Bad(file.string());
    return FromBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, file.string());
}

int Workbook::SheetCount() const {
    return int(impl_->sheets.size());
}

CellValue Workbook::Value(int sheet, int row, int column) const {
    // Reading outside the workbook gives an empty value, where Put throws.
    if (sheet < 1 || sheet > SheetCount()) return {};
    return impl_->ValueOf(impl_->FindCell(impl_->sheets[std::size_t(sheet - 1)], row, column));
}

std::string Workbook::Text(int sheet, int row, int column) const {
    const CellValue v = Value(sheet, row, column);
    if (const double* d = std::get_if<double>(&v)) return NumberText(*d);
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

void Workbook::Put(int sheet, int row, int column, const CellValue& v) {
    // Checked first, so that a refused place neither marks the sheet nor makes a cell.
    CheckCell(sheet, SheetCount(), row, column);
    Impl::Sheet& s = impl_->sheets[std::size_t(sheet - 1)];
    s.dirty = true;
    pugi::xml_node c = impl_->MakeCell(s, row, column);
    const std::string prefix = PrefixOf(c);
    while (pugi::xml_node child = c.first_child()) c.remove_child(child);
    // The old type must go, or a number put over a shared string would be read as an index. The
    // other attributes stay, among them the cell's style, so a template's formats survive; an
    // empty value leaves just such a bare cell.
    c.remove_attribute("t");
    if (const double* d = std::get_if<double>(&v)) {
        c.append_child((prefix + "v").c_str()).text() = NumberText(*d).c_str();
    } else if (const std::string* text = std::get_if<std::string>(&v)) {
        // The text is kept in the cell itself, which spares any change to the shared string table.
        c.append_attribute("t") = "inlineStr";
        pugi::xml_node t = c.append_child((prefix + "is").c_str()).append_child((prefix + "t").c_str());
        // Without this, a program reading the sheet may drop spaces at the ends of the text.
        t.append_attribute("xml:space") = "preserve";
        t.text() = rtl::Cp1251ToUtf8(*text).c_str();
    }
}

void Workbook::PutBlock(int sheet, int row, int column, const Block& block) {
    // Rows of a block may differ in length. Each cell is checked on its own by Put, so a block
    // reaching past the sheet's edge throws with the earlier cells already written.
    for (std::size_t r = 0; r < block.size(); ++r)
        for (std::size_t c = 0; c < block[r].size(); ++c)
            Put(sheet, row + int(r), column + int(c), block[r][c]);
}

std::string Workbook::Bytes() const {
    // The parts are updated although the method is const, because they lie behind the impl_
    // pointer. The marks stay set, so a later call writes the same trees again.
    for (Impl::Sheet& s : impl_->sheets) {
        if (!s.dirty) continue;
        std::ostringstream out;
        s.doc->save(out, "", pugi::format_raw, pugi::encoding_utf8);
        impl_->parts[s.part].second = out.str();
    }
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* za = src ? zip_open_from_source(src, ZIP_TRUNCATE, &err) : nullptr;
    zip_error_fini(&err);
    if (!za) {
        if (src) zip_source_free(src);
        throw std::runtime_error("spreadsheet: the workbook cannot be packed");
    }
    // zip_close gives up the archive's hold on the source, yet the packed bytes are read from it
    // afterwards; this second hold keeps it alive until zip_source_free at the end.
    zip_source_keep(src);
    bool ok = true;
    for (const auto& [name, data] : impl_->parts) {
        // Only refers to the part's bytes, which are read during zip_close, so parts must not
        // change before then.
        zip_source_t* part = zip_source_buffer(za, data.data(), data.size(), 0);
        const zip_int64_t i = part ? zip_file_add(za, name.c_str(), part, ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0) {
            // A source that was added belongs to the archive; one that was refused has to be freed
            // here.
            if (part) zip_source_free(part);
            ok = false;
            break;
        }
        // A fixed date: the same cells always make the same bytes.
        zip_file_set_dostime(za, zip_uint64_t(i), 0, (1 << 5) | 1, 0);
    }
    std::string bytes;
    // A successful close also frees the archive. After a failed close, or when a part was not
    // added, it still exists and is discarded below.
    if (ok && zip_close(za) == 0) {
        zip_stat_t st;
        if (zip_source_stat(src, &st) == 0 && zip_source_open(src) == 0) {
            bytes.resize(std::size_t(st.size));
            const zip_int64_t got = zip_source_read(src, bytes.data(), st.size);
            zip_source_close(src);
            if (got != zip_int64_t(st.size)) ok = false;
        } else {
            ok = false;
        }
    } else {
        if (ok) ok = false;
        zip_discard(za);
    }
    zip_source_free(src);
    // Thrown only after the archive and the source have been released.
    if (!ok) throw std::runtime_error("spreadsheet: the workbook cannot be packed");
    return bytes;
}

void Workbook::SaveAs(const fs::path& file) const {
    // The workbook is packed in full before the replacement starts, so a failure to pack leaves an
    // existing file as it was.
    rtl::ReplaceFileAtomically(file, Bytes(), rtl::Durability::Flush);
}

}  // namespace vd::spreadsheet
