/*
 * Checks the resident driver at three levels: its settings and installation helpers as plain
 * functions, its tick handler on a 64 KiB buffer with a scripted board, and the vdtsr program as a
 * separate process on a simulated PC. The tick tests build a Rig, set the activity flag and the
 * board's status byte, call Tick by hand and read the rings and indices back from the driver's
 * data segment. The program tests start the binary through the shell and watch it through the PC's
 * shared memory, so they poll, and they skip when the binary has not been built.
 */
#include "dos/vdtsr/tsr.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/board/board.h"
#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::tsr {
namespace {

using machine::Linear;

// The board as the handler sees it: a status byte and two counts the test sets, every access
// logged.
struct FakeBoard : machine::PortDevice {
    // Buttons and the sampling bit are active low, so 0xFF means nothing is held and no sample is
    // due.
    uint8_t status = 0xFF;
    uint16_t count[2] = {0, 0};
    // One flag per count tells which byte comes next. The first read flips it to true and gives
    // the low byte, the second gives the high byte: 0x1234 is read as 0x34, then 0x12. A handler
    // that read a count an odd number of times would get the bytes swapped from then on.
    bool high[2] = {false, false};
    int reads = 0;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    uint8_t In(uint16_t port) override {
        ++reads;
        if (port == board::kBase) return status;
        // For a port below the first input this is negative, and it falls through to 0xFF like the
        // other ports the fake does not model.
        int i = port - board::InputPort(board::kBase, 0);
        if (i == 0 || i == 1) {
            high[i] = !high[i];
            return high[i] ? uint8_t(count[i]) : uint8_t(count[i] >> 8);
        }
        return 0xFF;
    }
    void Out(uint16_t port, uint8_t v) override { writes.push_back({port, v}); }
};

// The driver on a plain 64 KiB memory and the fake board, ticked by hand.
struct Rig {
    // The segment is nonzero so that an access that forgot to add it would miss the words the
    // tests look at.
    static constexpr uint16_t kSeg = 0x0123;
    std::vector<uint16_t> buf = std::vector<uint16_t>(32768);
    machine::MemoryView mem{buf.data(), 65536};
    machine::SimBus bus;
    machine::TPort port{bus};
    FakeBoard board;
    // Members are built in the order they are declared, so the memory, bus and port this takes
    // must stand above it.
    Driver drv{mem, kSeg, port};
    Rig() {
        // The bus is given the address of a member, so a Rig has to stay where it was built.
        bus.Register(board::kBase, board::kPortCount, &board);
        // The same order as at installation: Prepare zeroes the indices and sets the masks to 64,
        // then Arm clears the activity flag and the phase. A test that wants samples must set the
        // activity flag to 1 itself.
        drv.Prepare();
        drv.Arm();
    }
    uint16_t W(uint16_t off) const { return mem.ReadWord(Linear(kSeg, off)); }
    void SetW(uint16_t off, uint16_t v) const { mem.WriteWord(Linear(kSeg, off), v); }
    uint16_t Index(int blk) const { return W(Block(blk) + 2 * kIndexWord); }
    // Ring positions count from 1, as the index does: position 1 is the block's first word and
    // position 128 lies 254 bytes into it.
    uint16_t Ring(int blk, int pos) const { return W(uint16_t(Block(blk) + 2 * (pos - 1))); }
    static uint16_t Block(int blk) { return blk == 1 ? kOffBlock1 : kOffBlock2; }
};

TEST(TsrSettings, TimerFactorAndLastPersLine) {
    test::TempDir d;
    struct Case {
        std::string timer, pers;
        uint8_t factor;
        std::string last;
        uint16_t reload;
    } cases[] = {
        {"6\r\n", "0.100\r\n1\r\n5F\r\n", 6, "5F", kReload32Hz},
        {"262\r\n", "0.100\r\n5FX\r\n", 6, "5FX", kReload25Hz},  // the low byte only
        {"abc\r\n", "", 0, "?", kReload32Hz},                    // empty pers: "?"
        {" 10\r\n", "1\r\n\r\n", 10, "", kReload32Hz},
        {"7", std::string(100, 'x'), 7, std::string(32, 'x'), kReload25Hz},
        {"3\r\n", std::string("a\0b\xff\r\n", 6) + "12", 3, "12", kReload32Hz},
    };
    // In the table, 262 is 256 + 6, so a factor of 6 remains. An empty pers gives "?", but a pers
    // whose last line is empty gives "", and both are short enough for the 32 Hz clock. The 100
    // characters are cut to 32, and the zero and 0xFF bytes in the last case do not end the
    // reading before "12".
    for (const Case& c : cases) {
        test::WriteBytes(d / "timer.dat", c.timer);
        test::WriteBytes(d / "pers", c.pers);
        Settings s = ReadSettings(d.path());
        EXPECT_EQ(s.delayFactor, c.factor) << c.timer;
        EXPECT_EQ(s.lastPersLine, c.last) << c.pers;
        EXPECT_EQ(ReloadFor(s.lastPersLine), c.reload) << c.pers;
    }
    // With timer.dat still in place, this first failure can come only from pers; the second check
    // has neither file.
    std::filesystem::remove(d / "pers");
    EXPECT_THROW(ReadSettings(d.path()), rtl::InOutError);
    std::filesystem::remove(d / "timer.dat");
    EXPECT_THROW(ReadSettings(d.path()), rtl::InOutError);
}

TEST(TsrInstall, ProgramsTheBoardWithItsPauses) {
    machine::SimBus bus;
    machine::TPort port(bus);
    FakeBoard board;
    bus.Register(board::kBase, board::kPortCount, &board);
    std::vector<std::string> log;
    auto pause = [&](unsigned ms) { log.push_back("p" + std::to_string(ms)); };
    machine::SimBus* unused = nullptr;
    (void)unused;
    // The callback runs at each pause, so it first logs the writes made since the previous one and
    // then the pause itself, which puts both kinds of event in one list in their true order.
    board::ProgramBoard(port, board::kBase, 7812, 6, [&](unsigned ms) {
        for (auto& w : board.writes)
            log.push_back(std::to_string(w.first - board::kBase) + "<" + std::to_string(w.second));
        // Without this the next pause would log the same writes again.
        board.writes.clear();
        pause(ms);
    });
    // The last write has no pause after it, so the callback never sees it and it is collected
    // here.
    for (auto& w : board.writes)
        log.push_back(std::to_string(w.first - board::kBase) + "<" + std::to_string(w.second));
    // Entries are port offset < value, or p and milliseconds. The reload goes out low byte first:
    // 7812 = 30 * 256 + 132, hence 132 and then 30 on port 18. The factor 6 shows as the 6 ms
    // pauses; the second write to 16 and the first to 17 follow each other with none between.
    std::vector<std::string> want = {"0<0",    "p240", "19<52", "p6",     "19<116", "p6",
                                     "19<182", "p6",   "16<0",  "p6",     "16<0",   "17<0",
                                     "p6",     "17<0", "p6",    "18<132", "p6",     "18<30"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(board.reads, 0) << "the driver does not read the board first";
}

// vdacq reading the file while the driver writes it sees the old addresses whole: the file
// is replaced, not rewritten in place.
TEST(TsrInstall, BufAdrIsReplacedWholeUnderAReader) {
    test::TempDir d;
    WriteBufAdr(d / "bufadr", 3150);
    std::FILE* reader = std::fopen((d / "bufadr").c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    // The reader's handle was opened before this. If the file is replaced, the handle keeps the
    // old contents; if it were rewritten in place, the read below would find 4000.
    WriteBufAdr(d / "bufadr", 4000);
    // One byte more than the file holds, so a longer file would show as a count of 17.
    unsigned char old[17];
    const std::size_t n = std::fread(old, 1, sizeof old, reader);
    std::fclose(reader);
    ASSERT_EQ(n, 16u);
    EXPECT_EQ(old[0] | (old[1] << 8), 3150);
    const std::string now = test::ReadBytes(d / "bufadr");
    ASSERT_EQ(now.size(), 16u);
    EXPECT_EQ(uint8_t(now[0]) | (uint8_t(now[1]) << 8), 4000);
    EXPECT_THROW(WriteBufAdr(d / "gone" / "bufadr", 4000), rtl::InOutError);
}

TEST(TsrInstall, BufAdrWordsAndScreenLines) {
    test::TempDir d;
    WriteBufAdr(d / "bufadr", 3150);
    std::string bytes = test::ReadBytes(d / "bufadr");
    ASSERT_EQ(bytes.size(), 16u);
    // Four segment and offset pairs, low byte first: block 1, block 2, the activity flag and the
    // active pair flag. The blocks lie 906 - 642 = 264 bytes apart, which is 132 words.
    const uint16_t want[8] = {3150, 642, 3150, 906, 3150, 92, 3150, 90};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8), want[i]) << i;
    std::vector<std::string> lines = ScreenLines(3150);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(rtl::Cp866ToUtf8(lines[0]), "Адреса 1 буфера хроматограмм с 3150:642");
    EXPECT_EQ(rtl::Cp866ToUtf8(lines[1]), "Адреса 2 буфера хроматограмм с 3150:906");
    EXPECT_EQ(rtl::Cp866ToUtf8(lines[2]), "Адрес общего флага активности 3150:92");
    EXPECT_EQ(rtl::Cp866ToUtf8(lines[3]), "Адрес флага активной пары 3150:90");
    EXPECT_EQ(uint8_t(lines[0][0]), 0x80) << "cp866 'А'";
}

TEST(TsrTick, InactiveDriverTouchesNothing) {
    Rig r;
    // A started driver would take a sample under this status, so zero reads show that the activity
    // flag is tested before the board is touched.
    r.board.status = 0x00;  // every button held, bit 3 low
    for (int i = 0; i < 5; ++i) r.drv.Tick();
    EXPECT_EQ(r.board.reads, 0);
    EXPECT_EQ(r.Index(1), 0);
    EXPECT_EQ(r.W(kOffBlock1 + 2 * kStartMaskWord), 64);
    EXPECT_EQ(r.W(kOffBlock2 + 2 * kStartMaskWord), 64);
}

TEST(TsrTick, DefaultMasksStartBothBlocksOnButtonOne) {
    Rig r;
    r.SetW(kOffActivity, 1);
    // The status becomes 0xB7. Bit 0x40 is the installed mask 64, which both blocks share, so one
    // button starts both.
    r.board.status = 0xFF & ~0x40 & ~0x08;  // button 1 held, bit 3 low
    r.board.count[0] = 0x1234;
    r.board.count[1] = 0xABCD;
    r.drv.Tick();
    // Each count takes two byte reads, so 3 + 2 * 2 = 7.
    EXPECT_EQ(r.board.reads, 7) << "three status reads and two counts";
    EXPECT_EQ(r.Index(1), 1);
    EXPECT_EQ(r.Index(2), 1);
    EXPECT_EQ(r.Ring(1, 1), 0x1234);
    EXPECT_EQ(r.Ring(2, 1), 0xABCD);
    EXPECT_EQ(r.W(kOffBlock2 + 2 * kLastSampleWord), 0xABCD);
}

TEST(TsrTick, SamplingBitDecidesWhichTicksStore) {
    struct Case {
        std::string bit3;    // per tick
        std::string stores;  // '*' where a sample is stored
    } cases[] = {
        {"000000", "* * * "},
        {"0000101001", "* *  * *  "},  // one or two low ticks: exactly one sample
        {"0101010101", "* * * * * "},  // alternating: every low tick stores
        {"1111", "    "},
        {"0110110", "*  *  *"},
    };
    // Button 1 is held throughout, so only bit 3 and the phase decide. A low tick stores at phase
    // 0 and the next low tick is skipped; a high tick stores nothing and makes the next low tick
    // store again. In "0110110" the first, fourth and seventh ticks store.
    for (const Case& c : cases) {
        Rig r;
        r.SetW(kOffActivity, 1);
        std::string got;
        int n = 0;
        for (char b : c.bit3) {
            r.board.status = uint8_t((0xFF & ~0x40) & ~(b == '0' ? 0x08 : 0));
            r.board.count[0] = uint16_t(100 + n++);
            uint16_t before = r.Index(1);
            r.drv.Tick();
            // A moved index is the sign of a stored sample. No case stores more than five, so the
            // ring never wraps back to the value in `before`.
            got += r.Index(1) != before ? '*' : ' ';
        }
        EXPECT_EQ(got, c.stores) << c.bit3;
    }
}

TEST(TsrTick, MasksIndexResetAndRingWrap) {
    Rig r;
    r.SetW(kOffActivity, 1);
    // The low byte 0x20 is button 2's bit; the 0x01 above it must have no effect.
    r.SetW(kOffBlock1 + 2 * kStartMaskWord, 0x0120);  // button 2; only the low byte counts
    r.SetW(kOffBlock2 + 2 * kStartMaskWord, 4);       // button 4
    r.board.status = 0xFF & ~0x08 & ~0x40;            // button 1 only: nobody starts
    r.board.count[0] = 555;
    r.drv.Tick();
    EXPECT_EQ(r.Index(1) + r.Index(2), 0);
    EXPECT_EQ(r.W(kOffBlock1 + 2 * kLastSampleWord), 555) << "last sample kept up anyway";
    EXPECT_EQ(r.drv.Phase(), 1);
    r.drv.Tick();                           // phase 1: no sample
    r.board.status = 0xFF & ~0x08 & ~0x20;  // button 2: block 1 starts, and stays started
    r.drv.Tick();
    EXPECT_EQ(r.Index(1), 1);
    r.board.status = 0xFF & ~0x08;
    // Each round is a skipped tick and a storing one, since bit 3 stays low and the phase
    // alternates. The count equals k, so the value at position k is k and the last one lands at
    // 128.
    for (int k = 2; k <= 128; ++k) {
        r.drv.Tick();
        r.board.count[0] = uint16_t(k);
        r.drv.Tick();
    }
    EXPECT_EQ(r.Index(1), 128);
    EXPECT_EQ(r.Index(2), 0);
    EXPECT_EQ(r.Ring(1, 128), 128);
    r.drv.Tick();
    r.board.count[0] = 7777;
    r.drv.Tick();
    EXPECT_EQ(r.Index(1), 1) << "after 128 the ring starts again";
    EXPECT_EQ(r.Ring(1, 1), 7777);
    // vdacq ends the run: index 0 stops the block unless its button is still active.
    r.SetW(kOffBlock1 + 2 * kIndexWord, 0);
    // This tick falls on the skipped phase, so the stop is seen without a sample being due. With
    // the button released the block stays stopped, and the next tick is a storing one.
    r.drv.Tick();
    EXPECT_FALSE(r.drv.Started(1));
    EXPECT_EQ(r.Index(1), 0);
    r.board.status = 0xFF & ~0x08 & ~0x20;
    r.board.count[0] = 4242;
    r.drv.Tick();  // a new start: its first sample at position 1
    EXPECT_TRUE(r.drv.Started(1));
    EXPECT_EQ(r.Index(1), 1);
    EXPECT_EQ(r.Ring(1, 1), 4242);
    // A button still held when vdacq ends the run starts the next one on the same tick.
    r.drv.Tick();
    // The tick before this used up the skipped phase, so the next one both sees the zero index and
    // stores. With button 2 still held, the block ends and starts again within that tick, and the
    // index reads 1.
    r.SetW(kOffBlock1 + 2 * kIndexWord, 0);
    r.drv.Tick();
    EXPECT_TRUE(r.drv.Started(1));
    EXPECT_EQ(r.Index(1), 1);
}

TEST(TsrTick, GarbageIndexRestartsTheRingInsteadOfWritingOutsideIt) {
    // Zero is not in the list because it means the end of a run. 128 is a legal full ring, and the
    // other values lie beyond it; all four must lead to position 1.
    for (uint16_t garbage : {uint16_t(0xFFFF), uint16_t(128), uint16_t(129), uint16_t(40000)}) {
        Rig r;
        r.SetW(kOffActivity, 1);
        r.board.status = 0xFF & ~0x08 & ~0x40;  // button 1 starts both blocks
        r.board.count[0] = 1111;
        r.drv.Tick();
        // The skipped tick, so that the index is spoiled just before a storing one.
        r.drv.Tick();
        r.SetW(kOffBlock1 + 2 * kIndexWord, garbage);
        // Adding one to 0xFFFF gives 0 in 16 bits, and position 0 would be this word, two bytes
        // below the ring.
        const uint16_t before = r.W(kOffBlock1 - 2);
        r.board.count[0] = 2222;
        r.drv.Tick();
        EXPECT_EQ(r.Index(1), 1) << garbage;
        EXPECT_EQ(r.Ring(1, 1), 2222) << garbage;
        EXPECT_EQ(r.W(kOffBlock1 - 2), before) << garbage << ": the word below the ring";
        EXPECT_EQ(r.W(kOffBlock1 + 2 * kStartMaskWord), 64) << garbage;
        EXPECT_EQ(r.Index(2), 2) << garbage << ": the other block goes on as before";
    }
}

TEST(TsrTick, HandlerChainsToThePreviousVector) {
    Rig r;
    machine::TimerInterrupt timer(r.mem);
    r.drv.Hook(timer);
    r.SetW(kOffActivity, 1);
    r.board.status = 0xFF & ~0x40 & ~0x08;
    // Bit 3 stays low, so ticks 1 and 3 store and 2 and 4 do not: index 2 after four ticks. The
    // BIOS count rises by all four, which shows that the replaced vector is called on skipped
    // ticks too.
    for (int i = 0; i < 4; ++i) timer.Fire();
    EXPECT_EQ(r.Index(1), 2);
    EXPECT_EQ(r.mem.ReadWord(machine::kBiosTickCount), 4) << "the BIOS still counts";
}

// ---- the program itself, on a private simulated PC ------------------------------------------

struct Proc {
    int rc;
    std::string out, err;
};

// Programs of the build: VD_BIN_DIR, else bin/ beside the tests' folder.
std::string BinDir() {
    // A variable that is set but empty counts as unset.
    if (const char* b = std::getenv("VD_BIN_DIR"); b && *b) return b;
    std::error_code ec;
    // A Linux path to the running test program. If it cannot be read the result is empty, the
    // tests look for /vdtsr at the root, and they skip when it is not there.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : (exe.parent_path().parent_path() / "bin").string();
}

// Runs vdtsr in `cwd`, where it finds its settings, and returns once the installing process has
// ended; the resident part lives on under another pid. The paths stand in single quotes, so they
// must not contain one, while `env` is pasted in as shell text and quotes its own values. A run
// that did not exit normally gives -1.
Proc RunVdtsr(const std::filesystem::path& cwd, const std::string& env) {
    std::string bin = BinDir();
    std::string cmd =
        "cd '" + cwd.string() + "' && env " + env + " '" + bin + "/vdtsr' > out.txt 2> err.txt";
    int st = std::system(cmd.c_str());
    Proc p{WIFEXITED(st) ? WEXITSTATUS(st) : -1, test::ReadBytes(cwd / "out.txt"),
           test::ReadBytes(cwd / "err.txt")};
    return p;
}

template <class F>
bool WaitFor(F cond) {
    // Up to 1000 checks 10 ms apart, about ten seconds, then a last one. The resident part is
    // another process, so its effects arrive at no fixed moment.
    for (int i = 0; i < 1000; ++i) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
}

TEST(TsrProgram, InstallsOnceStaysResidentAndEndsWithTheRestart) {
    if (!std::filesystem::exists(BinDir() + "/vdtsr")) GTEST_SKIP() << "vdtsr is not built";
    test::TempDir d;
    std::filesystem::create_directories(d / "site" / "space");
    std::filesystem::create_directories(d / "c");
    test::WriteBytes(d / "site" / "space" / "timer.dat", "1\r\n");
    test::WriteBytes(d / "site" / "space" / "pers", "0.100\r\n5F\r\n");
    // The process id keeps test runs that go on at the same time from sharing one simulated PC.
    std::string name = "tsr" + std::to_string(::getpid());
    std::string env =
        "VD_PORTS=sim VD_PC=" + name + " VD_DRIVE_C='" + (d / "c").string() + "' LC_ALL=C.UTF-8";
    std::unique_ptr<machine::Pc> pc;
    try {
        pc = machine::Pc::Open(name);
    } catch (const machine::MachineError& e) {
        GTEST_SKIP() << "no POSIX shared memory here: " << e.what();
    }
    // Clears out a resident part or memory left under this name before the board is attached.
    pc->Restart();
    board::SimBoard board(*pc);
    board.Init();

    Proc first = RunVdtsr(d / "site", env);
    ASSERT_EQ(first.rc, 0) << first.err;
    uint16_t seg = pc->State().residentSegment.load();
    ASSERT_NE(seg, 0);
    std::string s = std::to_string(seg);
    EXPECT_EQ(first.out, "Адреса 1 буфера хроматограмм с " + s + ":642\n" +
                             "Адреса 2 буфера хроматограмм с " + s + ":906\n" +
                             "Адрес общего флага активности " + s + ":92\n" +
                             "Адрес флага активной пары " + s + ":90\n");
    EXPECT_EQ(test::ReadBytes(d / "c" / "bufadr").size(), 16u);
    // The last line of pers is "5F", two characters, so the 32 Hz reload is the one expected.
    EXPECT_EQ(board.Status().reload[2], 7812);
    int32_t pid = pc->ResidentPid();
    ASSERT_GT(pid, 0);
    machine::MemoryView m = pc->Memory();
    EXPECT_TRUE(WaitFor([&] { return m.ReadWord(machine::kBiosTickCount) >= 3; }))
        << "the resident part keeps the tick";

    // A second installation must be refused without disturbing the first: it fails with the
    // message that the driver is already installed, and the resident pid stays the same.
    Proc second = RunVdtsr(d / "site", env);
    EXPECT_NE(second.rc, 0);
    EXPECT_NE(second.err.find("уже установлен"), std::string::npos) << second.err;
    EXPECT_EQ(pc->ResidentPid(), pid);

    // With the activity flag set and button 1 held, samples arrive in both blocks.
    uint32_t ds = Linear(seg, 0);
    board.Press(1);
    m.WriteWord(ds + kOffActivity, 1);
    // Block 2 starts on button 1 as well, because both masks are still 64. Waiting for its second
    // sample also means that position 1, read next, has been filled.
    EXPECT_TRUE(WaitFor([&] { return m.ReadWord(ds + kOffBlock2 + 2 * kIndexWord) >= 2; }));
    // 32768 is the middle of the 16-bit range, the count for 0 V.
    EXPECT_EQ(m.ReadWord(ds + kOffBlock1), 32768) << "idle input: 0 V";

    // Restart returns the pid of the resident part it ended. The memory view taken earlier stays
    // in use, and it shows the index back at 0.
    EXPECT_EQ(pc->Restart(), pid);
    EXPECT_EQ(pc->ResidentPid(), 0);
    EXPECT_EQ(m.ReadWord(ds + kOffBlock1 + 2 * kIndexWord), 0);
    uint16_t ticks = m.ReadWord(machine::kBiosTickCount);
    // At the PC timer's standard rate of about 18.2 Hz, 150 ms would hold at least two ticks, so
    // an unchanged count means the handler is gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(m.ReadWord(machine::kBiosTickCount), ticks) << "no tick after the restart";

    // The restart must also free the claim that made the second run fail.
    Proc third = RunVdtsr(d / "site", env);
    EXPECT_EQ(third.rc, 0) << third.err;
    EXPECT_GT(pc->ResidentPid(), 0);
    machine::Pc::Discard(pc->Name());
}

TEST(TsrProgram, MissingSettingsLeaveNoDriver) {
    if (!std::filesystem::exists(BinDir() + "/vdtsr")) GTEST_SKIP() << "vdtsr is not built";
    test::TempDir d;
    // The folder exists but is empty, so the installation stops at timer.dat, the first file it
    // reads.
    std::filesystem::create_directories(d / "space");
    std::string name = "tsrm" + std::to_string(::getpid());
    auto pc = machine::Pc::Open(name);
    Proc p = RunVdtsr(d.path(), "VD_PC=" + name + " VD_DRIVE_C='" + d.path().string() + "'");
    EXPECT_NE(p.rc, 0);
    EXPECT_NE(p.err.find("timer.dat"), std::string::npos) << p.err;
    EXPECT_EQ(pc->ResidentPid(), 0);
    // Both checks change the PC, the first by taking the residency and the second by loading a
    // paragraph, so they come after the pid has been looked at.
    EXPECT_TRUE(pc->ClaimResidency()) << "the failed installation released the PC";
    EXPECT_EQ(pc->LoadSegment(1), machine::kFirstFreeParagraph) << "and its memory";
    machine::Pc::Discard(pc->Name());
}

}  // namespace
}  // namespace vd::tsr
