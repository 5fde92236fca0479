/*
 * Checks the machine layer from the bottom up: port buses, memory views, the shared PC, the timer
 * chain and resident processes. Tests of memory and the timer work on a plain 1 MiB vector, while
 * those that need a whole PC open a PrivatePc and skip when it cannot be made. The residency tests
 * follow an installer's order: claim the PC, hand over to StayResident, then look at the shared
 * record from the parent process. A second handle on the same name stands in for another program.
 */
#include "platform/machine/machine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vd::machine {
namespace {

// A PC of this test alone, removed afterwards; empty where the host has no POSIX shared
// memory (the test then skips, saying so).
struct PrivatePc {
    std::unique_ptr<Pc> pc;
    std::string why;
    // The process id keeps parallel runs apart and the tag keeps the tests of one run apart.
    // Restart clears whatever an earlier run with the same id may have left.
    explicit PrivatePc(const std::string& tag) {
        try {
            pc = Pc::Open("mt" + std::to_string(::getpid()) + tag);
            pc->Restart();
        } catch (const MachineError& e) {
            why = e.what();
        }
    }
    ~PrivatePc() {
        // Discard restarts the PC before unlinking it, so a resident process that a failed
        // assertion left behind is ended too.
        if (pc) Pc::Discard(pc->Name());
    }
};
// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper and the test would carry on.
#define VD_NEED_PC(p) \
    if (!(p).pc) GTEST_SKIP() << "no POSIX shared memory here: " << (p).why

struct Recorder : PortDevice {
    std::vector<std::pair<uint16_t, int>> log;  // port, value written or -1 for a read
    uint8_t In(uint16_t port) override {
        log.push_back({port, -1});
        // Seven bits can never give 0xFF, so an answer from the device is distinct from an empty
        // port: 0x293 gives 0x13.
        return uint8_t(port & 0x7F);
    }
    void Out(uint16_t port, uint8_t v) override { log.push_back({port, v}); }
};

TEST(SimBus, UnregisteredPortsReadFFAndDevicesSeeOnlyTheirRange) {
    SimBus bus;
    Recorder dev;
    // Twenty ports from 0x280 end at 0x293, so the cases below sit on both sides of either edge.
    bus.Register(0x280, 20, &dev);
    struct Case {
        uint16_t port;
        uint8_t expect;
        bool reaches;
    } cases[] = {{0x27F, 0xFF, false}, {0x280, 0x00, true},  {0x293, 0x13, true},
                 {0x294, 0xFF, false}, {0x000, 0xFF, false}, {0xFFFF, 0xFF, false}};
    for (const Case& c : cases) {
        dev.log.clear();
        EXPECT_EQ(bus.In(c.port), c.expect) << std::hex << c.port;
        bus.Out(c.port, 0x5A);
        EXPECT_EQ(dev.log.size(), c.reaches ? 2u : 0u) << std::hex << c.port;
    }
    TPort port(bus);
    port.Out(0x291, 7);
    EXPECT_EQ(dev.log.back(), (std::pair<uint16_t, int>{0x291, 7}));
    bus.Unregister(0x280, 20);
    EXPECT_EQ(port.In(0x280), 0xFF);
}

TEST(Backend, ChosenByVdPorts) {
    const char* old = std::getenv("VD_PORTS");
    // Copied because setenv and unsetenv may invalidate the text getenv returned; afterwards old
    // is only tested for null.
    std::string saved = old ? old : "";
    ::unsetenv("VD_PORTS");
    EXPECT_EQ(BackendFromEnv(), PortBackend::Sim);
    ::setenv("VD_PORTS", "sim", 1);
    EXPECT_EQ(BackendFromEnv(), PortBackend::Sim);
    ::setenv("VD_PORTS", "hw", 1);
    EXPECT_EQ(BackendFromEnv(), PortBackend::Hw);
    ::setenv("VD_PORTS", "HW!", 1);
    EXPECT_THROW(BackendFromEnv(), MachineError);
    if (old)
        ::setenv("VD_PORTS", saved.c_str(), 1);
    else
        ::unsetenv("VD_PORTS");
}

TEST(HwBus, RefusalIsAnErrorThatSaysWhy) {
    // Out of ioperm's reach everywhere, so this refusal does not depend on privileges.
    try {
        // 0x3F0 + 0x20 is 0x410, past the limit of 0x400, and the last port asked for is 0x40F.
        HwBus::Open(0x3F0, 0x20);
        ADD_FAILURE() << "ports above 0x3FF were granted";
    } catch (const MachineError& e) {
        EXPECT_NE(std::string(e.what()).find("0x3F0..0x40F"), std::string::npos) << e.what();
    }
    // The board's range: granted only with the privilege, otherwise a clear refusal.
    try {
        auto bus = HwBus::Open(0x280, 20);
        EXPECT_EQ(bus->In(0x200), 0xFF) << "a port outside the grant must not be touched";
    } catch (const MachineError& e) {
        std::string w = e.what();
        EXPECT_NE(w.find("VD_PORTS=hw"), std::string::npos) << w;
        EXPECT_NE(w.find("0x280..0x293"), std::string::npos) << w;
    }
}

TEST(Memory, LinearAddressesWordsAndWrapAround) {
    EXPECT_EQ(Linear(0, 0), 0u);
    EXPECT_EQ(Linear(0x0C4E, 642), 0xC4E0u + 642);
    EXPECT_EQ(Linear(0xFFFF, 0x10), 0x100000u);  // wraps to 0 in a 1 MiB view
    // A vector of 16-bit words gives the 2-aligned block MemoryView insists on, zero-filled.
    std::vector<uint16_t> buf(kConventionalBytes / 2);
    MemoryView m(buf.data(), kConventionalBytes);
    m.WriteWord(Linear(0x1234, 2), 0xBEEF);
    EXPECT_EQ(m.ReadByte(0x12342), 0xEF);  // little-endian, as the PC
    EXPECT_EQ(m.ReadByte(0x12343), 0xBE);
    m.WriteWord(0x12345, 0x0102);  // odd address: two byte accesses
    EXPECT_EQ(m.ReadWord(0x12345), 0x0102);
    EXPECT_EQ(m.ReadByte(0x12346), 0x01);
    // 0xFFFF0 + 0x10 is 0x100000, which the mask 0xFFFFF turns into address 0.
    m.WriteWord(Linear(0xFFFF, 0x10), 0x7777);
    EXPECT_EQ(m.ReadWord(0), 0x7777);
    EXPECT_THROW(MemoryView(buf.data(), 1000), MachineError);
}

TEST(Memory, CompareExchangeWordStoresOnlyOverTheExpectedValue) {
    std::vector<uint16_t> buf(kConventionalBytes / 2);
    MemoryView m(buf.data(), kConventionalBytes);
    m.WriteWord(0x100, 5);
    uint16_t expected = 5;
    EXPECT_TRUE(m.CompareExchangeWord(0x100, expected, 6));
    EXPECT_EQ(m.ReadWord(0x100), 6);
    expected = 5;  // another writer got there first: nothing stored, the current value told
    EXPECT_FALSE(m.CompareExchangeWord(0x100, expected, 1));
    // A failed exchange reports the 6 it found, so a caller can retry without reading the word
    // again.
    EXPECT_EQ(expected, 6);
    EXPECT_EQ(m.ReadWord(0x100), 6);
    EXPECT_EQ(m.ReadWord(0x102), 0) << "the neighbour word untouched";
    expected = 0;  // the address wraps in the view like every other access
    EXPECT_TRUE(m.CompareExchangeWord(Linear(0xFFFF, 0x10), expected, 0x4242));
    EXPECT_EQ(m.ReadWord(0), 0x4242);
    EXPECT_THROW(m.CompareExchangeWord(0x101, expected, 1), MachineError);
}

TEST(Pc, SharedBetweenHandlesWithLoaderAndResidency) {
    PrivatePc p("a");
    VD_NEED_PC(p);
    auto other = Pc::Open(p.pc->Name());
    p.pc->Memory().WriteWord(0x500, 4242);
    EXPECT_EQ(other->Memory().ReadWord(0x500), 4242);

    uint16_t s1 = p.pc->LoadSegment(80);
    uint16_t s2 = other->LoadSegment(10);
    EXPECT_EQ(s1, kFirstFreeParagraph);
    // The loader hands out blocks back to back: 0x0C4E + 80 paragraphs is 0x0C9E.
    EXPECT_EQ(s2, s1 + 80);
    // This was the last block given, so the loader steps back and gives the same segment again.
    other->FreeSegment(s2, 10);
    EXPECT_EQ(p.pc->LoadSegment(10), s2);
    EXPECT_THROW(p.pc->LoadSegment(0xA000), MachineError);

    EXPECT_TRUE(p.pc->ClaimResidency());
    EXPECT_FALSE(other->ClaimResidency()) << "the holder (this process) is alive";
    p.pc->ReleaseResidency();
    EXPECT_TRUE(other->ClaimResidency());

    // A holder that died is taken over.
    pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    // The child has been reaped, so this leaves a record whose process is gone.
    p.pc->SetResident(dead, s1);
    EXPECT_EQ(p.pc->ResidentPid(), 0);
    EXPECT_TRUE(other->ClaimResidency());

    // The claim above recorded this very process, which Restart never ends, hence 0.
    EXPECT_EQ(p.pc->Restart(), 0) << "no one else to end";
    EXPECT_EQ(other->Memory().ReadWord(0x500), 0);
    EXPECT_EQ(other->LoadSegment(1), kFirstFreeParagraph);
    EXPECT_EQ(p.pc->State().residentPid.load(), 0);
}

// Counts a call, then passes it to the vector it replaced; without that last step the handlers
// below, down to the BIOS count, would miss the tick.
struct Counter {
    InterruptVector previous;
    int calls = 0;
    static void Handler(void* self) {
        auto* c = static_cast<Counter*>(self);
        ++c->calls;
        c->previous.Call();
    }
};

// The count is two words, low word first, read in two steps, so call this only while no tick can
// come between them.
uint32_t BiosTicks(const MemoryView& m) {
    return m.ReadWord(kBiosTickCount) | (uint32_t(m.ReadWord(kBiosTickCount + 2)) << 16);
}

TEST(TimerInterrupt, HandlersChainDownToTheBiosCount) {
    std::vector<uint16_t> buf(kConventionalBytes / 2);
    MemoryView m(buf.data(), kConventionalBytes);
    TimerInterrupt timer(m);
    Counter a, b;
    // SetVector returns the vector it replaced, so the calls run from b to a to the default
    // handler.
    a.previous = timer.SetVector({&Counter::Handler, &a});
    b.previous = timer.SetVector({&Counter::Handler, &b});
    EXPECT_EQ(b.previous.context, &a);
    for (int i = 0; i < 5; ++i) timer.Fire();
    EXPECT_EQ(b.calls, 5);
    EXPECT_EQ(a.calls, 5);
    EXPECT_EQ(BiosTicks(m), 5u);
    EXPECT_EQ(timer.Ticks(), 5u);

    // Midnight: the count starts again and the roll-over flag is set.
    m.WriteWord(kBiosTickCount, 0x00AF);
    m.WriteWord(kBiosTickCount + 2, 0x0018);
    timer.Fire();
    EXPECT_EQ(BiosTicks(m), 0u);
    EXPECT_EQ(m.ReadByte(kBiosTickCount + 4), 1);
}

TEST(TimerInterrupt, ThreadCallsTheInstalledVector) {
    std::vector<uint16_t> buf(kConventionalBytes / 2);
    MemoryView m(buf.data(), kConventionalBytes);
    TimerInterrupt timer(m);
    std::atomic<int> calls{0};
    struct Ctx {
        std::atomic<int>* calls;
        InterruptVector prev;
    } ctx{&calls, {}};
    // Hooked before Start, so prev is filled in before the timer thread can call the handler.
    ctx.prev = timer.SetVector({[](void* c) {
                                    auto* x = static_cast<Ctx*>(c);
                                    x->calls->fetch_add(1);
                                    x->prev.Call();
                                },
                                &ctx});
    timer.Start();
    for (int i = 0; i < 400 && calls.load() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Stopped before the comparison, as a tick between the two reads would make the counts differ.
    timer.Stop();
    EXPECT_GE(calls.load(), 3);
    EXPECT_EQ(BiosTicks(m), uint32_t(calls.load()));
}

TEST(Resident, DaemonHoldsThePcUntilRestart) {
    PrivatePc p("r");
    VD_NEED_PC(p);
    ASSERT_TRUE(p.pc->ClaimResidency());
    uint16_t seg = p.pc->LoadSegment(4);
    bool up = StayResident(*p.pc, seg,
                           [&](const std::atomic<bool>& stop, const std::function<void()>& ready) {
                               // Written before ready(), so the parent can check the word at once
                               // after StayResident returns. The lambda runs in the forked
                               // process, and the write reaches the parent because the PC's memory
                               // is shared.
                               p.pc->Memory().WriteWord(Linear(seg, 0), 0x1111);
                               ready();
                               while (!stop) usleep(5000);
                           });
    ASSERT_TRUE(up);
    int32_t pid = p.pc->ResidentPid();
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, ::getpid());
    EXPECT_EQ(p.pc->State().residentSegment.load(), seg);
    EXPECT_EQ(p.pc->Memory().ReadWord(Linear(seg, 0)), 0x1111);
    EXPECT_FALSE(p.pc->ClaimResidency()) << "a second installation must be refused";

    EXPECT_EQ(p.pc->Restart(), pid);
    EXPECT_EQ(p.pc->ResidentPid(), 0);
    EXPECT_EQ(p.pc->Memory().ReadWord(Linear(seg, 0)), 0);
    EXPECT_TRUE(p.pc->ClaimResidency());
    p.pc->ReleaseResidency();
}

TEST(Resident, ChildThatNeverComesUpReleasesTheClaim) {
    PrivatePc p("f");
    VD_NEED_PC(p);
    ASSERT_TRUE(p.pc->ClaimResidency());
    // Returns without calling ready(), which must count as a failed installation.
    bool up = StayResident(*p.pc, 0, [](const std::atomic<bool>&, const std::function<void()>&) {});
    EXPECT_FALSE(up);
    // Succeeds only if the claim is gone: it named this process, which is still alive.
    EXPECT_TRUE(p.pc->ClaimResidency());
    p.pc->ReleaseResidency();
}

// A resident part that died without clearing its pid: the number may be another program's
// by now, which Restart must leave running.
TEST(Resident, RestartLeavesAReusedPidAlone) {
    PrivatePc p("u");
    VD_NEED_PC(p);
    // Spawned, not forked: it has left this program's image (and its mapping of the PC) once
    // posix_spawn returns.
    pid_t other = 0;
    char arg0[] = "sleep", arg1[] = "600";
    char* argv[] = {arg0, arg1, nullptr};
    ASSERT_EQ(::posix_spawn(&other, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
    p.pc->SetResident(other, 0);
    // Restart looks for the PC's object in the process's memory map; sleep does not map it, so
    // nothing is ended.
    EXPECT_EQ(p.pc->Restart(), 0);
    EXPECT_EQ(::waitpid(other, nullptr, WNOHANG), 0) << "the stranger still runs";
    EXPECT_EQ(p.pc->State().residentPid.load(), 0);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

// A resident part that throws ends its own process and frees the PC; it never unwinds into
// the installer's code in the forked copy.
TEST(Resident, ThrowingResidentPartEndsAndReleases) {
    PrivatePc p("t");
    VD_NEED_PC(p);
    ASSERT_TRUE(p.pc->ClaimResidency());
    bool up = StayResident(*p.pc, 0, [](const std::atomic<bool>&, const std::function<void()>&) {
        throw std::runtime_error("board missing");
    });
    EXPECT_FALSE(up);
    EXPECT_TRUE(p.pc->ClaimResidency());
    p.pc->ReleaseResidency();
}

}  // namespace
}  // namespace vd::machine
