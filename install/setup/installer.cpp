#include "install/setup/installer.h"

#include <cstdint>

#include "platform/rtl/rtl.h"

namespace vd::setup {

namespace {
constexpr std::size_t kFolderLineChars = 83;
constexpr std::size_t kTypeChars = 32;
constexpr uint16_t kDefaultMHz = 150;
// No start-up batch file comes near this; a larger file is not one, and is left alone.
constexpr uintmax_t kMaxBatchBytes = 1 << 20;
}  // namespace

uint16_t ClockMHz(std::string_view edit2) {
    // Typed digits beyond the word must not wrap round to a slow clock; nothing at or below 0
    // is a clock, so such an entry takes the default like an empty one.
    const int64_t m = rtl::ValInt(edit2);
    if (m <= 0) return kDefaultMHz;
    return m > UINT16_MAX ? uint16_t(UINT16_MAX) : static_cast<uint16_t>(m);
}

uint16_t DelayFactor(uint16_t m) {
    // The bands overlap on purpose: a slower clock's rule is applied after the faster one's.
    double f = 0;
    if (m > 166) f = (m - 166) * 20 * 0.005 + 7;
    if (m <= 166) f = (m - 100) * 4.0 / 66 + 3;
    if (m <= 100) f = (m - 30) * 2.0 / 70 + 1;
    // The driver keeps only the low byte: a faster clock waits the longest the byte can say.
    const int64_t d = rtl::Round(f);
    return d > 255 ? uint16_t(255) : static_cast<uint16_t>(d);
}

std::vector<std::string> InsertDriverLines(const std::vector<std::string>& lines,
                                           std::string_view workDirCp1251) {
    std::size_t before = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("mode con") != std::string::npos) {
            before = i;
            break;
        }
    }
    std::vector<std::string> out(lines.begin(), lines.begin() + std::ptrdiff_t(before));
    out.push_back("cd " + std::string(workDirCp1251.substr(
                              0, std::min(workDirCp1251.size(), kFolderLineChars))));
    out.push_back("vdtsr.exe");
    out.push_back("cd C:\\");
    out.insert(out.end(), lines.begin() + std::ptrdiff_t(before), lines.end());
    return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

void EditAutoexec(const fs::path& autoexec, std::string_view workDirCp1251) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(autoexec, ec);
    if (!ec && size > kMaxBatchBytes)
        throw rtl::InOutError(autoexec.string(), rtl::InOutError::BadFormat, "read");
    const std::string old = rtl::ReadAll(autoexec);
    fs::path bak = autoexec;
    bak.replace_filename("autoexec.bak");
    // The copy is the old file byte for byte and complete before the batch file is replaced.
    rtl::ReplaceFileAtomically(bak, old, rtl::Durability::Flush);
    std::string text;
    for (const std::string& l : InsertDriverLines(SplitLines(old), workDirCp1251))
        text += l + "\r\n";
    rtl::ReplaceFileAtomically(autoexec, text, rtl::Durability::Flush);
}

ComputerSettings ReadComput(const fs::path& space) {
    rtl::TextReader in(rtl::Resolve(space / "comput.dat"));
    ComputerSettings s;
    s.type = in.ReadLine(kTypeChars);
    s.mhz = static_cast<uint16_t>(in.ReadInt());
    return s;
}

void WriteSettings(const fs::path& space, std::string_view typeCp1251, uint16_t mhz) {
    rtl::ShortString<kTypeChars> type(typeCp1251);
    rtl::ReplaceFileAtomically(rtl::Resolve(space / "comput.dat"),
                               type.str() + "\r\n" + rtl::Str(int64_t(mhz)) + "\r\n",
                               rtl::Durability::Flush);
    rtl::ReplaceFileAtomically(rtl::Resolve(space / "timer.dat"),
                               rtl::Str(int64_t(DelayFactor(mhz))) + "\r\n",
                               rtl::Durability::Flush);
}

}  // namespace vd::setup
