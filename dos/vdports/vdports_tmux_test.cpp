// vdports on a real terminal: run under tmux, its screen read back with colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::dos {
namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& cmd) {
    std::string out;
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// One character cell of the captured screen: its text (UTF-8) and its colour as the
// sixteen-colour number (-1: the terminal's default).
struct Cell {
    std::string ch;
    int colour = -1;
};
using Screen = std::vector<std::vector<Cell>>;

bool SameScreen(const Screen& a, const Screen& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size()) return false;
        for (std::size_t c = 0; c < a[r].size(); ++c)
            if (a[r][c].ch != b[r][c].ch || a[r][c].colour != b[r][c].colour) return false;
    }
    return true;
}

// Reads tmux's capture with escape sequences: only the colour of the foreground matters.
Screen ParseCapture(const std::string& s) {
    Screen screen(1);
    int fg = -1;
    bool bold = false;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        if (c == '\n') {
            screen.emplace_back();
            ++i;
        } else if (c == 0x1B && i + 1 < s.size() && s[i + 1] == '[') {
            std::size_t end = s.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
            if (end == std::string::npos) break;
            if (s[end] == 'm') {
                std::vector<int> ps;
                std::string num;
                for (std::size_t k = i + 2; k <= end; ++k) {
                    if (s[k] == ';' || s[k] == 'm') {
                        ps.push_back(num.empty() ? 0 : std::atoi(num.c_str()));
                        num.clear();
                    } else {
                        num += s[k];
                    }
                }
                for (std::size_t k = 0; k < ps.size(); ++k) {
                    const int p = ps[k];
                    if (p == 0)
                        fg = -1, bold = false;
                    else if (p == 1)
                        bold = true;
                    else if (p == 22)
                        bold = false;
                    else if (p >= 30 && p <= 37)
                        fg = p - 30;
                    else if (p == 39)
                        fg = -1;
                    else if (p >= 90 && p <= 97)
                        fg = p - 90 + 8;
                    else if ((p == 38 || p == 48) && k + 2 < ps.size() && ps[k + 1] == 5) {
                        if (p == 38) fg = ps[k + 2];
                        k += 2;
                    }
                }
            }
            i = end + 1;
        } else {
            std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            int colour = fg >= 0 && fg < 8 && bold ? fg + 8 : fg;
            screen.back().push_back({s.substr(i, len), colour});
            i += len;
        }
    }
    return screen;
}

std::string RowText(const Screen& s, int row) {
    std::string t;
    if (row >= 1 && row <= int(s.size()))
        for (const Cell& c : s[row - 1]) t += c.ch;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// The colour of the text starting at a 1-based column, when every character has the same.
int ColourAt(const Screen& s, int column, int row, std::size_t chars) {
    if (row < 1 || row > int(s.size()) || column + int(chars) - 1 > int(s[row - 1].size()))
        return -2;
    const auto& r = s[row - 1];
    int colour = r[column - 1].colour;
    for (std::size_t k = 1; k < chars; ++k)
        if (r[column - 1 + k].colour != colour) return -3;
    return colour;
}

// Run on a terminal of 256 colours and on one of eight, where bright is bold.
class VdportsTerminal : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
        const char* bin = std::getenv("VD_BIN_DIR");
        if (!bin || !*bin) bin = VD_BUILD_BIN_DIR;
        bin_ = bin;
        pcName_ = "vdports-test-" + std::to_string(::getpid());
        socket_ = pcName_;
        try {
            machine::Pc::Open(pcName_);
        } catch (const machine::MachineError& e) {
            GTEST_SKIP() << "no shared memory for a simulated PC: " << e.what();
        }
        env_ = std::string("env TERM=") + GetParam() +
               " LANG=C.UTF-8 LC_ALL=C.UTF-8 VD_PORTS=sim VD_PC=" + pcName_ +
               " VD_DRIVE_C=" + (dir / "c").string() + " ";
    }
    void TearDown() override {
        if (!socket_.empty()) Shell("tmux -L " + socket_ + " kill-server 2>/dev/null");
        if (!pcName_.empty()) machine::Pc::Discard(pcName_);
    }
    void Start() {
        const std::string cmd = "cd " + dir.path().string() + " && " + env_ +
                                (bin_ / "vdports").string() + "; echo $? > " +
                                (dir / "rc").string() + "; sleep 60";
        Shell("tmux -f /dev/null -L " + socket_ + " new-session -d -x 100 -y 30 -s t '" + cmd +
              "'");
    }
    void Keys(const std::string& keys) { Shell("tmux -L " + socket_ + " send-keys -t t " + keys); }
    Screen Capture() {
        return ParseCapture(Shell("tmux -L " + socket_ + " capture-pane -p -e -t t"));
    }
    // The screen once it satisfies the condition and stays the same over two captures (a
    // redraw caught midway can already show the awaited row); waits for the program, not for
    // a time.
    Screen WaitFor(const std::function<bool(const Screen&)>& ready) {
        Screen s, before;
        for (int i = 0; i < 400; ++i) {
            s = Capture();
            if (ready(s) && SameScreen(s, before)) return s;
            before = s;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ADD_FAILURE() << "the screen never showed what was awaited; last row 1: " << RowText(s, 1)
                      << " / row 18: " << RowText(s, 18);
        return s;
    }
    // Checks every address of the page: colour by port, the text in its place.
    void ExpectPage(const Screen& s, uint16_t start, const std::function<int(uint16_t)>& colourOf) {
        for (int i = 0; i < 256; ++i) {
            const uint16_t p = uint16_t(start + i);
            char hex[8];
            std::snprintf(hex, sizeof hex, "%X", p);
            const int column = (i / 16) * 5 + 1, row = i % 16 + 1;
            const std::string text = RowText(s, row);
            ASSERT_GE(text.size(), std::size_t(column + 2)) << hex;
            EXPECT_EQ(text.substr(column - 1, 3), hex);
            EXPECT_EQ(ColourAt(s, column, row, 3), colourOf(p)) << hex;
        }
    }
    static bool Board(uint16_t p) { return p >= 0x280 && p <= 0x293; }

    test::TempDir dir;
    fs::path bin_;
    std::string pcName_, socket_, env_;
};

// The terminal's numbers of bright green, bright cyan and bright red: DOS colours 10, 11, 12.
constexpr int kGreen = 10, kCyan = 14, kRed = 9;
const char* const kKeys = "F2 - запись    Esc - выход";
const char* const kNote = "       Нет записи старых данных";

TEST_P(VdportsTerminal, PagesSnapshotAndAChangedBoard) {
    Start();
    Screen s = WaitFor([](const Screen& s) { return RowText(s, 18) == kKeys; });
    ExpectPage(s, 0x200, [](uint16_t p) { return Board(p) ? kCyan : kGreen; });
    EXPECT_EQ(RowText(s, 19), kNote);
    EXPECT_EQ(ColourAt(s, 1, 18, 26) & 7, 7);  // light grey (or the default)

    Keys("F2");
    s = WaitFor([](const Screen& s) { return RowText(s, 18) == kKeys && RowText(s, 19).empty(); });
    const std::string snap = test::ReadBytes(dir / "freep.dat");
    ASSERT_EQ(snap.size(), 512u);
    for (int p = 0x200; p <= 0x3FF; ++p) {
        if (!Board(uint16_t(p))) {
            ASSERT_EQ(uint8_t(snap[p - 0x200]), 0xFF) << std::hex << p;
        }
    }
    // Only ports whose reading changes from one read to the next (the status port's phase
    // bit, the count ports' byte order) may differ from the snapshot just taken.
    ExpectPage(s, 0x200, [&](uint16_t p) {
        if (!Board(p)) return kGreen;
        return p == 0x280 || p == 0x290 || p == 0x291
                   ? ColourAt(s, (p - 0x200) / 16 * 5 + 1, (p - 0x200) % 16 + 1, 3)
                   : kCyan;
    });

    // The board leaves the slot: its ports read 0xFF from now on.
    Shell(env_ + (bin_ / "vdboard").string() + " absent");
    Keys("x");
    s = WaitFor([](const Screen& s) { return RowText(s, 1).rfind("300", 0) == 0; });
    ExpectPage(s, 0x300, [](uint16_t) { return kGreen; });
    Keys("PPage");
    s = WaitFor([](const Screen& s) { return RowText(s, 1).rfind("200", 0) == 0; });
    ExpectPage(s, 0x200, [](uint16_t p) { return Board(p) ? kRed : kGreen; });
    EXPECT_TRUE(RowText(s, 19).empty());
    Keys("PPage");  // not before 0x200
    s = WaitFor([](const Screen& s) { return RowText(s, 18) == kKeys; });
    EXPECT_EQ(RowText(s, 1).substr(0, 3), "200");

    Keys("Escape");
    for (int i = 0; i < 400 && !fs::exists(dir / "rc"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(fs::exists(dir / "rc"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(test::ReadBytes(dir / "rc"), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Terminals, VdportsTerminal, ::testing::Values("tmux-256color", "screen"));

}  // namespace
}  // namespace vd::dos
