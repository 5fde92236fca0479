/*
 * Runs the built vdboard program as a separate process and checks what it did to a simulated board
 * that this process can also see. The fixture opens a machine named after the test's process id,
 * builds a SimBoard on it and hands the name to each command in VD_PC. A test then compares the
 * exit code and captured output with the state read here through the bus, the memory or Status().
 * Commands in one test act on the same board, so later steps depend on what earlier ones left.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/board/board.h"
#include "platform/board/protocol.h"
#include "tests/support/testsupport.h"

namespace vd::board {
namespace {

// A non-empty VD_BIN_DIR wins. Otherwise "bin" is taken beside the folder of the test executable,
// so /b/tests/t gives /b/bin. If the link cannot be read the result is empty.
std::string BinDir() {
    if (const char* b = std::getenv("VD_BIN_DIR"); b && *b) return b;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : (exe.parent_path().parent_path() / "bin").string();
}

struct Result {
    int rc;
    std::string out, err;
};

class VdboardTool : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(BinDir() + "/vdboard")) GTEST_SKIP() << "vdboard is not built";
        // The process id keeps test processes that run at the same time from sharing one board.
        name_ = "vdb" + std::to_string(::getpid());
        try {
            pc_ = machine::Pc::Open(name_);
        } catch (const machine::MachineError& e) {
            GTEST_SKIP() << "no POSIX shared memory here: " << e.what();
        }
        board_ = std::make_unique<SimBoard>(*pc_);
    }
    void TearDown() override {
        // The board was built on *pc_, so it goes first. TearDown also runs after a skip in SetUp,
        // when pc_ can still be null.
        board_.reset();
        if (pc_) machine::Pc::Discard(name_);
    }
    // The arguments go to the shell unquoted, so one string can hold several words and callers
    // must quote paths themselves. Each call overwrites the same two capture files, which is why
    // their contents are copied into the Result.
    Result Run(const std::string& args) {
        // Bounded, so that a command waiting on its input fails instead of hanging the test.
        std::string cmd = "VD_PC=" + name_ + " timeout 20 '" + BinDir() + "/vdboard' " + args +
                          " > '" + (dir_ / "out").string() + "' 2> '" + (dir_ / "err").string() +
                          "'";
        int st = std::system(cmd.c_str());
        // A command stopped by the time limit gives timeout's own code, 124; -1 means that the
        // shell itself did not exit normally.
        return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, test::ReadBytes(dir_ / "out"),
                test::ReadBytes(dir_ / "err")};
    }
    test::TempDir dir_;
    std::string name_;
    std::unique_ptr<machine::Pc> pc_;
    std::unique_ptr<SimBoard> board_;
};

TEST_F(VdboardTool, CommandsChangeTheSharedBoard) {
    machine::SimBus bus;
    board_->AttachTo(bus);
    ASSERT_EQ(Run("absent").rc, 0);
    EXPECT_EQ(bus.In(kBase), 0xFF);
    ASSERT_EQ(Run("init").rc, 0);
    EXPECT_NE(bus.In(kBase), 0xFF);
    struct Case {
        int button;
        uint8_t bit;
    } cases[] = {{1, 0x40}, {2, 0x20}, {3, 0x01}, {4, 0x04}};
    // The button bits are active low: pressing button 1 clears 0x40 in the port and releasing it
    // sets 0x40 again.
    for (const Case& c : cases) {
        ASSERT_EQ(Run("press " + std::to_string(c.button)).rc, 0);
        EXPECT_EQ(bus.In(kBase) & c.bit, 0) << c.button;
        ASSERT_EQ(Run("release " + std::to_string(c.button)).rc, 0);
        EXPECT_EQ(bus.In(kBase) & c.bit, c.bit) << c.button;
    }
    // One baseline and one peak line, hence the expected 2.5 mV and single peak. Channel C is
    // index 2, and the commands here spell it in both cases.
    test::WriteBytes(dir_ / "s.txt", "baseline 2.5\n10 5 2\n");
    Result r = Run("signal c '" + (dir_ / "s.txt").string() + "'");
    ASSERT_EQ(r.rc, 0) << r.err;
    BoardStatus s = board_->Status();
    EXPECT_TRUE(s.hasSignal[2]);
    EXPECT_EQ(s.peaks[2], 1);
    EXPECT_DOUBLE_EQ(s.millivolts[2], 2.5);
    r = Run("status");
    EXPECT_NE(r.out.find("channel C: 2.5000 mV, script of 1 peaks"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("resident driver: none"), std::string::npos) << r.out;
    ASSERT_EQ(Run("signal C off").rc, 0);
    EXPECT_FALSE(board_->Status().hasSignal[2]);
    ASSERT_EQ(Run("offset c -0.4").rc, 0);
    ASSERT_EQ(Run("inputs closed").rc, 0);
    s = board_->Status();
    EXPECT_EQ(s.offsetMv[2], -0.4);
    EXPECT_TRUE(s.inputsClosed);
    r = Run("status");
    EXPECT_NE(r.out.find("offset -0.400 mV"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("measuring inputs: closed"), std::string::npos) << r.out;
    ASSERT_EQ(Run("inputs open").rc, 0);
    EXPECT_FALSE(board_->Status().inputsClosed);
}

TEST_F(VdboardTool, RebootClearsMemoryAndResetsTheTimer) {
    machine::SimBus bus;
    board_->AttachTo(bus);
    machine::TPort port(bus);
    // The programmed timer, the non-zero word and the held button are the state before the reboot.
    // The first two must be reset, while the button must still be pressed afterwards.
    ProgramBoard(port, kBase, kReload32Hz);
    pc_->Memory().WriteWord(0x12340, 99);
    board_->Press(3);
    Result r = Run("reboot");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("conventional memory cleared"), std::string::npos);
    EXPECT_EQ(pc_->Memory().ReadWord(0x12340), 0);
    BoardStatus s = board_->Status();
    EXPECT_EQ(s.mode[2], 0xFF) << "the reset line stops the timer";
    EXPECT_TRUE(s.pressed[3]);
}

// Code 2 stands for a missing or unknown command, 1 for a known command with bad arguments. Each
// message is looked for in the error stream.
TEST_F(VdboardTool, BadArgumentsAndScriptsChangeNothing) {
    // The first line is valid and the second is not, so a script applied line by line would leave
    // a signal behind.
    test::WriteBytes(dir_ / "bad.txt", "10 5 2\nnoise loud\n");
    // 1,048,586 bytes, ten more than 1 MiB.
    test::WriteBytes(dir_ / "big.txt", std::string((1 << 20) + 10, '1'));
    // Opening a FIFO for reading blocks while it has no writer, and /dev/zero never ends, so both
    // must be refused by file type and not by reading them.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.txt").c_str(), 0644), 0);
    struct Case {
        std::string args;
        int rc;
        std::string says;
    } cases[] = {
        {"", 2, "usage"},
        {"fly", 2, "unknown command"},
        {"press 5", 1, "1 .. 4"},
        {"press", 1, "takes 1 argument"},
        {"release x", 1, "1 .. 4"},
        {"signal E '" + (dir_ / "bad.txt").string() + "'", 1, "channel must be"},
        {"signal A '" + (dir_ / "bad.txt").string() + "'", 1, "line 2"},
        {"signal A '" + (dir_ / "big.txt").string() + "'", 1, "over 1 MiB"},
        {"signal A '" + (dir_ / "none.txt").string() + "'", 1, "cannot read"},
        {"signal A '" + (dir_ / "fifo.txt").string() + "'", 1, "Это не обычный файл"},
        {"signal A /dev/zero", 1, "Это не обычный файл"},
        {"offset A x", 1, "not a number"},
        {"offset A 150", 1, "+-100"},
        {"offset E 1", 1, "channel must be"},
        {"inputs shut", 1, "'closed' or 'open'"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    }
    // Index 0 is channel A, the target of the rejected scripts.
    EXPECT_FALSE(board_->Status().hasSignal[0]);
}

}  // namespace
}  // namespace vd::board
