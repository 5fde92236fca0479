/*
 * Walks a site folder and produces the manifest text, checking each name and size against the
 * fixed columns on the way. Folder writes a folder's line and its files, then calls itself for the
 * subfolders, appending to one string; Sorted fixes the order, so the result does not depend on
 * how the file system lists entries. The first thing that does not fit throws, and no partial text
 * is returned.
 */
#include "tools/mkmanifest/manifest_gen.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/rtl/rtl.h"

namespace vd::manifest {

namespace {

constexpr std::size_t kNameChars = 12;  // column 13 stays blank before the size
constexpr int64_t kMaxSize = 99999999;  // columns 14 to 21
constexpr std::size_t kLineChars = 127;

bool Hidden(const fs::path& p) {
    const std::string n = p.filename().string();
    return !n.empty() && n[0] == '.';
}

std::vector<fs::directory_entry> Sorted(const fs::path& dir) {
    std::vector<fs::directory_entry> entries;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (!Hidden(e.path())) entries.push_back(e);
    }
    // Compares without regard to case, in cp1251. Names that differ only in case fall back to
    // their exact spelling, so the order stays definite.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const std::string x = rtl::UpperCp1251(rtl::Utf8ToCp1251(a.path().filename().string()));
        const std::string y = rtl::UpperCp1251(rtl::Utf8ToCp1251(b.path().filename().string()));
        return x != y ? x < y : a.path().filename() < b.path().filename();
    });
    return entries;
}

void Folder(const fs::path& site, const fs::path& dir, const std::string& rel, std::string& out) {
    const std::string folderLine = "\\" + rel;
    // Only folder lines need this check: a file line is at most 13 + 8 + 2 = 23 characters.
    if (folderLine.size() > kLineChars)
        throw std::runtime_error(dir.string() + ": folder name too long for the manifest");
    out += folderLine + "\r\n";
    const auto entries = Sorted(dir);
    for (const auto& e : entries) {
        if (!e.is_regular_file()) continue;
        // Left out at the top only; a file of this name in a subfolder is listed.
        if (rel.empty() && e.path().filename() == kManifestName) continue;
        const std::string name = rtl::Cp1251NameOf(e.path().filename());
        if (name.size() > kNameChars || name.find(' ') != std::string::npos)
            throw std::runtime_error(e.path().string() +
                                     ": a manifest name has at most 12 characters, no blanks");
        const auto size = static_cast<int64_t>(e.file_size());
        if (size > kMaxSize)
            throw std::runtime_error(e.path().string() + ": too large for the manifest");
        // "A.txt" gets 8 blanks to fill 13 columns, then the size right-aligned in 8.
        std::string line = name + std::string(13 - name.size(), ' ') + rtl::Str(size, 8) + " 1";
        out += line + "\r\n";
    }
    for (const auto& e : entries) {
        if (!e.is_directory()) continue;
        const std::string name = rtl::Cp1251NameOf(e.path().filename());
        Folder(site, e.path(), rel.empty() ? name : rel + "\\" + name, out);
    }
}

}  // namespace

std::string BuildManifest(const fs::path& site) {
    if (!fs::is_directory(site)) throw std::runtime_error(site.string() + ": not a folder");
    std::string out;
    Folder(site, site, "", out);
    return out;
}

}  // namespace vd::manifest
