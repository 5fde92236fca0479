/*
 * Gives tests a throwaway copy of the site and byte-exact file helpers. ScratchSite copies the
 * folder named by VD_SITE_DIR into a TempDir, then moves the current folder and VD_DRIVE_C there,
 * and its destructor puts both back. As these belong to the whole process, scratch sites that
 * overlap must end in reverse order. The comparison functions work on raw bytes and convert text
 * to UTF-8 only for the failure message.
 */
#include "testsupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/rtl/codepage.h"

namespace vd::test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp writes the final name over the X's, so the string must be modifiable.
    std::string tmpl = (fs::path(base && *base ? base : "/tmp") / "vdtest.XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ScratchSite::ScratchSite() {
    const char* env = std::getenv("VD_SITE_DIR");
    if (!env || !*env)
        throw std::runtime_error("VD_SITE_DIR is not set: the test needs the site folder");
    const fs::path src = env;
    std::error_code ec;
    if (!fs::is_directory(src, ec))
        throw std::runtime_error("VD_SITE_DIR names no folder: " + src.string());
    site_ = tmp_.path() / "site";
    driveC_ = tmp_.path() / "c";
    // Symbolic links are copied as links, not as the files they point to.
    fs::copy(src, site_, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) throw std::runtime_error("cannot copy the site: " + ec.message());
    fs::create_directories(driveC_);
    // The process is changed only after the copy has succeeded, because a constructor that throws
    // gets no destructor call to undo it.
    oldCwd_ = fs::current_path();
    fs::current_path(site_);
    if (const char* old = std::getenv("VD_DRIVE_C")) oldDriveC_ = old;
    ::setenv("VD_DRIVE_C", driveC_.c_str(), 1);
}

ScratchSite::~ScratchSite() {
    std::error_code ec;
    // The current folder leaves the copy before the members, and with them the temporary folder,
    // are destroyed.
    fs::current_path(oldCwd_, ec);
    if (oldDriveC_)
        ::setenv("VD_DRIVE_C", oldDriveC_->c_str(), 1);
    else
        ::unsetenv("VD_DRIVE_C");
}

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing first flushes the buffer, so the check also catches a write that fails only then.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

namespace {

// Each line keeps its newline, so a missing last one counts as a difference: "a\nb" gives "a\n"
// and "b", "a\n" gives one line, and empty text gives none.
std::vector<std::string> SplitLf(std::string_view s) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= s.size()) {
        const auto k = s.find('\n', start);
        if (k == std::string_view::npos) {
            if (start < s.size()) lines.emplace_back(s.substr(start));
            break;
        }
        lines.emplace_back(s.substr(start, k - start + 1));
        start = k + 1;
    }
    return lines;
}

// Control bytes become escapes, for example 0x1B turns into \x1b, so that differences in line ends
// can be seen.
std::string Visible(std::string_view cp1251) {
    std::string out;
    for (char c : rtl::Cp1251ToUtf8(cp1251)) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (b < 0x20)
            out += "\\x" + std::string(1, "0123456789abcdef"[b >> 4]) + "0123456789abcdef"[b & 15];
        else
            out += c;
    }
    return out;
}

}  // namespace

::testing::AssertionResult Cp1251Equal(std::string_view expected, std::string_view actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    const auto e = SplitLf(expected), a = SplitLf(actual);
    auto r = ::testing::AssertionFailure();
    r << "texts differ (" << e.size() << " lines expected, " << a.size() << " got)\n";
    int shown = 0;
    // At most 20 differing lines are printed; equal ones do not count.
    for (std::size_t i = 0; i < std::max(e.size(), a.size()) && shown < 20; ++i) {
        // SplitLf yields no empty strings, so an empty one standing in for a missing line differs
        // from any real line.
        const std::string el = i < e.size() ? e[i] : std::string();
        const std::string al = i < a.size() ? a[i] : std::string();
        if (el == al) continue;
        ++shown;
        r << "line " << i + 1
          << ":\n  expected: " << (i < e.size() ? "\"" + Visible(el) + "\"" : "(none)")
          << "\n  actual:   " << (i < a.size() ? "\"" + Visible(al) + "\"" : "(none)") << "\n";
    }
    return r;
}

::testing::AssertionResult Cp1251FileEquals(const fs::path& p, std::string_view expected) {
    std::string content;
    try {
        content = ReadBytes(p);
    } catch (const std::exception& e) {
        // An unreadable file becomes a failed assertion carrying the reason, not an exception.
        return ::testing::AssertionFailure() << e.what();
    }
    auto r = Cp1251Equal(expected, content);
    if (!r) r << "in file " << p.string();
    return r;
}

}  // namespace vd::test
