// Measures what the driver stores over a stretch of real time on the 32 Hz board clock, on a
// private simulated PC: the board programmed as at installation, button 1 held, the buffers
// drained once a second as the acquisition program does. Prints the figures; run by hand:
//   vdtsr_rate [seconds] [reload]
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "dos/vdtsr/tsr.h"
#include "platform/board/board.h"
#include "platform/machine/machine.h"

using namespace vd;

namespace {
int64_t NowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
// Sits in front of the driver in the chain and times what the tick costs it.
struct HandlerTiming {
    machine::InterruptVector next;
    int64_t total = 0, worst = 0, calls = 0;
    static void Handler(void* self) {
        auto* t = static_cast<HandlerTiming*>(self);
        int64_t a = NowNs();
        t->next.Call();
        int64_t d = NowNs() - a;
        t->total += d;
        t->calls += 1;
        if (d > t->worst) t->worst = d;
    }
};
}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    uint16_t reload = argc > 2 ? uint16_t(std::atoi(argv[2])) : tsr::kReload32Hz;
    if (seconds <= 0) seconds = 60;
    auto pc = machine::Pc::Open("rate" + std::to_string(::getpid()));
    pc->Restart();
    board::SimBoard board(*pc);
    board.Init();
    machine::SimBus bus;
    board.AttachTo(bus);
    machine::TPort port(bus);
    board::ProgramBoard(port, board::kBase, reload);
    uint16_t seg = pc->LoadSegment(tsr::kDataParagraphs);
    tsr::Driver driver(pc->Memory(), seg, port);
    driver.Prepare();
    driver.Arm();
    machine::MemoryView m = pc->Memory();
    uint32_t ds = machine::Linear(seg, 0);
    uint32_t index = ds + tsr::kOffBlock1 + 2 * tsr::kIndexWord;
    machine::TimerInterrupt timer(m);
    driver.Hook(timer);
    HandlerTiming timing;
    timing.next = timer.SetVector({&HandlerTiming::Handler, &timing});
    board.Press(1);
    m.WriteWord(ds + tsr::kOffActivity, 1);
    timer.Start();

    // The first stored sample (position 1) marks the start; from then on every drain takes
    // positions 2..n and sets the index back to 1, as the recording loop does.
    while (m.ReadWord(index) == 0) ::usleep(1000);
    timespec t0{};
    ::clock_gettime(CLOCK_MONOTONIC, &t0);
    uint64_t ticks0 = timer.Ticks();
    long samples = 0;
    for (int s = 1; s <= seconds; ++s) {
        timespec due = t0;
        due.tv_sec += s;
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        uint16_t n = m.ReadWord(index);
        if (n > 1) samples += n - 1;
        m.WriteWord(index, 1);
    }
    uint64_t ticks = timer.Ticks() - ticks0;
    timer.Stop();
    std::printf("handler: %lld calls, mean %.2f us, worst %.2f us\n", (long long)timing.calls,
                timing.calls ? double(timing.total) / timing.calls / 1000 : 0.0,
                double(timing.worst) / 1000);
    std::printf("reload %u, %d s: %lu samples stored (%.3f per second), %llu ticks (%.3f Hz)%s\n",
                unsigned(reload), seconds, samples, double(samples) / seconds,
                (unsigned long long)ticks, double(ticks) / seconds,
                timer.RealTime() ? ", real-time tick thread" : ", ordinary tick thread");
    machine::Pc::Discard(pc->Name());
    return 0;
}
