/*
 * Finds one section of the archive and passes its peaks to a callback, or rewrites the archive
 * with a new section in front. Both directions share the same header key and the same fixed
 * columns, so PicsLine and the offsets in ReadPicsSection must change together.
 */
#include "formats/pics_file.h"

#include "formats/change_kinds.h"
#include "platform/rtl/rtl.h"

namespace vd::formats {

namespace {

// A header shorter than the key length is its own key and matches only an identical line. The
// result is a view, so the line must outlive it.
std::string_view Key(std::string_view line) {
    return line.substr(0, PicsKeyLength);
}

bool IsSectionHeader(std::string_view line) {
    return !line.empty() && line[0] == '#';
}

// The guard is needed because substr throws when the start lies past the end. A five-character
// line thus gives "" for the field at 8, which reads as 0.
std::string Field(const std::string& line, std::size_t from, std::size_t len) {
    return from < line.size() ? line.substr(from, len) : std::string();
}

}  // namespace

bool ReadPicsSection(const fs::path& path, std::string_view header,
                     const std::function<bool(const PicsPeak&)>& take) {
    if (!rtl::Exists(path)) return false;
    rtl::TextReader r(path);
    const std::string_view key = Key(header);
    bool found = false;
    while (!found && !r.Eof()) found = Key(r.ReadLine()) == key;
    if (!found) return false;
    for (bool more = true; more && !r.Eof();) {
        const std::string line = r.ReadLine();
        // Only a "#" line ends the section; a blank line is handed on as a peak of zeroes.
        if (IsSectionHeader(line)) break;
        PicsPeak p;
        p.Start = rtl::ValReal(Field(line, 0, 8));
        p.Apex = rtl::ValReal(Field(line, 8, 8));
        p.End = rtl::ValReal(Field(line, 16, 8));
        if (line.size() > 24) p.Kind = line[24];
        p.Height = rtl::ValReal(Field(line, 25, 9));
        more = take(p);
    }
    return true;
}

std::string PicsLine(const PicsPeak& p) {
    // Reading keeps an unknown letter as it stands; it becomes M only here.
    const char kind = p.Kind == 'B' || p.Kind == 'G' || p.Kind == 'E' ? p.Kind : 'M';
    // Start 120.4, apex 250.5 and end 399.6 give 120, 250 and 400: the half goes to the even
    // number.
    return rtl::Str(rtl::Round(p.Start), 8) + rtl::Str(rtl::Round(p.Apex), 8) +
           rtl::Str(rtl::Round(p.End), 8) + kind + rtl::StrOrExp(p.Height, 9, 3);
}

void WritePicsSection(const fs::path& path, const std::string& header,
                      std::span<const PicsPeak> peaks) {
    const std::string_view key = Key(header);
    // The old archive is still read from path further down, so it has to stay in place until
    // Commit.
    rtl::AtomicFile target(path, rtl::Durability::Flush);
    target.SetChangeKind(formats::ChangeKind::Marking);
    rtl::TextWriter w(target);
    w.WriteLine(header);
    for (const PicsPeak& p : peaks) w.WriteLine(PicsLine(p));
    if (rtl::Exists(path)) {
        rtl::TextReader old(path);
        bool skipping = false;
        while (!old.Eof()) {
            const std::string line = old.ReadLine();
            // The state changes only at headers, so a dropped section takes its peak lines with
            // it, repeated sections of the key all go, and lines before the first header are kept.
            if (IsSectionHeader(line)) skipping = Key(line) == key;
            if (!skipping) w.WriteLine(line);
        }
    }
    w.Close();
    target.Commit();
}

}  // namespace vd::formats
