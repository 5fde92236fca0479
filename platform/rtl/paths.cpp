#include "paths.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "codepage.h"
#include "files.h"

namespace vd::rtl {
namespace {

bool Present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec)) && !ec;
}

// A host name as it compares without case: its cp1251 name folded; a name cp1251 cannot
// spell has none and only equals itself.
std::optional<std::string> FoldedHostName(const std::string& host) {
    auto cp = TryCp1251NameOf(host);
    if (cp) *cp = UpperCp1251(*cp);
    return cp;
}

bool LessNoCase(const std::string& a, const std::string& b) {
    const std::string ua = UpperCp1251(a), ub = UpperCp1251(b);
    const auto cmp = [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    };
    if (ua != ub)
        return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end(), cmp);
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), cmp);
}

bool LessHostNoCase(const std::string& a, const std::string& b) {
    const auto ca = TryCp1251NameOf(a), cb = TryCp1251NameOf(b);
    if (ca && cb && *ca != *cb) return LessNoCase(*ca, *cb);
    return a < b;
}

// The entry of dir whose name equals name without case; of several, the first in the
// listing order, so that the choice does not depend on the file system's order.
std::optional<std::string> FindEntry(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    if (ec) return std::nullopt;
    const auto wanted = FoldedHostName(name);
    std::optional<std::string> best;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string n = it->path().filename().string();
        const bool same = n == name || (wanted && FoldedHostName(n) == wanted);
        if (same && (!best || LessHostNoCase(n, *best))) best = n;
    }
    return best;
}

bool MatchFrom(std::string_view n, std::string_view m) {
    // Iterative '*' matching with one backtrack point: linear enough for file names and safe
    // against masks with many stars.
    std::size_t i = 0, j = 0, star = std::string_view::npos, mark = 0;
    while (i < n.size()) {
        if (j < m.size() && (m[j] == '?' || m[j] == n[i])) {
            ++i, ++j;
        } else if (j < m.size() && m[j] == '*') {
            star = j++;
            mark = i;
        } else if (star != std::string_view::npos) {
            j = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    while (j < m.size() && m[j] == '*') ++j;
    return j == m.size();
}

}  // namespace

fs::path HostPathOf(std::string_view cp1251) {
    return fs::path(Cp1251ToUtf8(cp1251));
}

std::optional<std::string> TryCp1251NameOf(const fs::path& host) {
    const std::string& h = host.native();
    std::string name = Utf8ToCp1251(h);
    // Every cp1251 byte has its character, so a name that does not come back unchanged held
    // a character (or a broken UTF-8 sequence) without a cp1251 code.
    if (Cp1251ToUtf8(name) != h) return std::nullopt;
    return name;
}

std::string Cp1251NameOf(const fs::path& host) {
    auto name = TryCp1251NameOf(host);
    if (!name) throw InOutError(host.string(), EILSEQ, "name");
    return std::move(*name);
}

std::optional<fs::path> FindPath(const fs::path& p) {
    if (p.empty()) return std::nullopt;
    if (Present(p)) return p;
    fs::path cur = p.root_path();
    bool first = true;
    for (const auto& part : p.relative_path()) {
        const std::string name = part.string();
        if (name.empty()) continue;
        fs::path next = (first && cur.empty()) ? fs::path(name) : cur / name;
        first = false;
        if (name == "." || name == ".." || Present(next)) {
            cur = std::move(next);
            continue;
        }
        const auto found = FindEntry(cur, name);
        if (!found) return std::nullopt;
        cur = cur.empty() ? fs::path(*found) : cur / *found;
    }
    return cur;
}

fs::path Resolve(const fs::path& p) {
    if (auto f = FindPath(p)) return *f;
    const fs::path parent = p.parent_path();
    if (!parent.empty() && p.has_filename()) {
        if (auto d = FindPath(parent)) return *d / p.filename();
    }
    return p;
}

bool Exists(const fs::path& p) {
    return FindPath(p).has_value();
}

bool MatchMask(std::string_view name, std::string_view mask) {
    const std::string n = UpperCp1251(name), m = UpperCp1251(mask);
    if (MatchFrom(n, m)) return true;
    // "NAME.*" also takes a name without extension, as "*.*" takes every name.
    if (m.size() >= 2 && m.compare(m.size() - 2, 2, ".*") == 0 && n.find('.') == std::string::npos)
        return MatchFrom(n, std::string_view(m).substr(0, m.size() - 2));
    return false;
}

namespace {
bool HasControlByte(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}
}  // namespace

std::vector<std::string> ListFolder(const fs::path& dir, std::string_view mask, bool files,
                                    bool folders) {
    std::vector<std::pair<std::string, std::string>> named;  // cp1251, host
    const auto found = FindPath(dir.empty() ? fs::path(".") : dir);
    if (!found) return {};
    std::error_code ec;
    fs::directory_iterator it(*found, ec);
    if (ec) throw InOutError(found->string(), ec.value(), "list");
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) throw InOutError(found->string(), ec.value(), "list");
        std::error_code ec2;
        const bool isDir = it->is_directory(ec2);
        if (isDir ? !folders : !files) continue;
        std::string n = it->path().filename().string();
        // A replacement's temporary is never one of the user's files, even left by a kill.
        if (IsTemporaryName(n)) continue;
        // Nor is a name with a control byte: no list line or table heading could show it.
        if (HasControlByte(n)) continue;
        auto cp = TryCp1251NameOf(n);
        if (cp && MatchMask(*cp, mask)) named.emplace_back(std::move(*cp), std::move(n));
    }
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
    std::vector<std::string> out;
    out.reserve(named.size());
    for (auto& n : named) out.push_back(std::move(n.second));
    return out;
}

bool IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || HasControlByte(name)) return false;
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

bool IsCleanPath(std::string_view path) {
    return !HasControlByte(path);
}

fs::path EntryOf(const fs::path& folder, std::string_view cp1251Name) {
    if (!IsPlainName(cp1251Name)) {
        std::string shown;
        for (char c : cp1251Name) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x20 || b == 0x7F) {
                static constexpr char Hex[] = "0123456789ABCDEF";
                shown += std::string("\\x") + Hex[b >> 4] + Hex[b & 15];
            } else {
                shown += c;
            }
        }
        throw InOutError((folder / HostPathOf(shown)).string(), InOutError::BadName, "name");
    }
    return Resolve(folder / HostPathOf(cp1251Name));
}

fs::path HostPath(std::string_view dosPath) {
    std::string s = Cp1251ToUtf8(dosPath);
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s.size() >= 2 && (s[0] == 'c' || s[0] == 'C') && s[1] == ':') {
        std::string rest = s.substr(2);
        while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
        return rest.empty() ? DriveC() : DriveC() / rest;
    }
    return fs::path(s);
}

namespace {
constexpr std::string_view kStartupBatch = "@rem Start-up of the PC\r\n";
}  // namespace

fs::path DriveC() {
    fs::path c;
    const char* env = std::getenv("VD_DRIVE_C");
    if (env && *env) {
        c = env;
    } else {
        const char* home = std::getenv("HOME");
        std::string h = home && *home ? home : "";
        if (h.empty()) {
            if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) h = pw->pw_dir;
        }
        if (h.empty()) h = "/tmp";
        c = fs::path(h) / ".local" / "share" / "vedalit" / "c";
    }
    std::error_code ec;
    if (!fs::is_directory(c, ec)) {
        fs::create_directories(c, ec);
        if (ec) throw InOutError(c.string(), ec.value(), "create folder");
    }
    // A new drive C: (missing, or an empty folder made for it) is a PC's drive C: from the
    // start, with its start-up batch file, which setup adds the driver's lines to.
    if (fs::is_empty(c, ec) && !ec)
        ReplaceFileAtomically(c / "autoexec.bat", kStartupBatch, Durability::Flush);
    return c;
}

fs::path VdDocDir() {
    return Resolve(DriveC() / "vddoc");
}
fs::path BufAdrPath() {
    return Resolve(DriveC() / "bufadr");
}
fs::path AutoexecPath() {
    return Resolve(DriveC() / "autoexec.bat");
}

void ChDir(const fs::path& p) {
    if (::chdir(p.c_str()) != 0) throw InOutError(p.string(), errno, "change folder");
}

fs::path CurrentDir() {
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    if (ec) throw InOutError(".", ec.value(), "current folder");
    return p;
}

DirGuard::~DirGuard() {
    if (!back_.empty()) (void)::chdir(back_.c_str());
}

namespace {
std::size_t LastSeparator(std::string_view path) {
    return path.find_last_of("/\\");
}
}  // namespace

std::string FolderOf(std::string_view path) {
    const auto k = LastSeparator(path);
    return k == std::string_view::npos ? std::string() : std::string(path.substr(0, k));
}

std::string NameOf(std::string_view path) {
    const auto k = LastSeparator(path);
    return std::string(k == std::string_view::npos ? path : path.substr(k + 1));
}

}  // namespace vd::rtl
