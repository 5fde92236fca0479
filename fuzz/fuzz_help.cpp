// Help files and processing method files of any content: every topic number a help file may
// be asked for, each page of it laid out, and the same bytes read as a method file.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/help_page.h"
#include "fuzz/fuzz_support.h"
#include "platform/rtl/rtl.h"
#include "proc/core/method.h"

namespace {

namespace fs = std::filesystem;

const fs::path& ScratchFolder() {
    return vd::fuzz::Scratch("help");
}

using vd::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const fs::path work = ScratchFolder();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path help = work / "vd600.hlp";
    vd::rtl::WriteAll(help, bytes);
    const auto width = [](std::string_view s) { return static_cast<int>(s.size()) * 7; };
    for (int n : {0, 1, 2, 10, 16, 99, -1}) {
        for (std::size_t capacity : {std::size_t(0), std::size_t(3), std::size_t(500)}) {
            const std::vector<std::string> lines = vd::common::ReadHelpTopic(help, n, capacity);
            Check(lines.size() <= capacity);
            for (const std::string& l : lines) Check(l.size() <= 64);
            vd::common::HelpColour colour = vd::common::HelpColour::Black;
            for (int page = 0; page <= 3; ++page)
                (void)vd::common::LayoutHelpPage(lines, page, colour, width);
        }
    }

    const fs::path trp = work / "m.trp";
    vd::rtl::WriteAll(trp, bytes);
    vd::proc::ProcessingMethod m;
    try {
        vd::proc::ReadMethodFile(m, trp);
    } catch (const vd::rtl::InOutError&) {
        // a damaged method file is refused with the file error
    }
    return 0;
}
