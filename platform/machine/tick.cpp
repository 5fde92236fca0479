/*
 * Drives the PC's timer tick from a thread: Run sleeps until the next deadline, then Fire calls
 * the vector in force and counts the tick. That vector starts as BiosTick, which advances the
 * count in the PC's memory; SetVector swaps it while the thread runs and hands back the previous
 * one for chaining. A sequence number shared by SetVector and GetVector keeps a tick from pairing
 * one vector's handler with another's context. Stop raises a flag that Run tests around its sleep,
 * then joins the thread.
 */
#include "platform/machine/tick.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include "platform/machine/pc.h"

namespace vd::machine {

namespace {
int64_t NowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
// The n-th deadline after start, exact to the nanosecond however long the PC runs.
int64_t Deadline(int64_t start, uint64_t n) {
    // In 64 bits the product would overflow past n = 140737, a little over two hours of ticks.
    return start + int64_t((__int128(n) * 65536 * 1000000000) / 1193182);
}
constexpr uint32_t kTicksPerDay = 0x1800B0;
}  // namespace

TimerInterrupt::TimerInterrupt(MemoryView mem) : mem_(mem) {
    bios_ = {mem.Valid() ? &TimerInterrupt::BiosTick : nullptr, this};
    vec_ = bios_;
}

TimerInterrupt::~TimerInterrupt() {
    Stop();
}

// The BIOS counts ticks since midnight in 0040:006C and flags the day's roll-over at 0040:0070.
void TimerInterrupt::BiosTick(void* self) {
    auto* t = static_cast<TimerInterrupt*>(self);
    const MemoryView& m = t->mem_;
    uint32_t n = m.ReadWord(kBiosTickCount) | (uint32_t(m.ReadWord(kBiosTickCount + 2)) << 16);
    if (++n >= kTicksPerDay) {
        n = 0;
        m.WriteByte(kBiosTickCount + 4, 1);
    }
    m.WriteWord(kBiosTickCount, uint16_t(n));
    m.WriteWord(kBiosTickCount + 2, uint16_t(n >> 16));
}

InterruptVector TimerInterrupt::SetVector(InterruptVector v) {
    InterruptVector old = GetVector();
    uint32_t s = seq_.load(std::memory_order_relaxed);
    // An odd number marks a change in progress and sends readers round again. It is a plain load
    // and store, so the scheme needs one writer at a time.
    seq_.store(s + 1, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_release);
    __atomic_store_n(&vec_.handler, v.handler, __ATOMIC_RELAXED);
    __atomic_store_n(&vec_.context, v.context, __ATOMIC_RELAXED);
    seq_.store(s + 2, std::memory_order_release);
    return old;
}

InterruptVector TimerInterrupt::GetVector() const {
    for (;;) {
        uint32_t s1 = seq_.load(std::memory_order_acquire);
        InterruptVector v;
        v.handler = __atomic_load_n(&vec_.handler, __ATOMIC_RELAXED);
        v.context = __atomic_load_n(&vec_.context, __ATOMIC_RELAXED);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (s1 % 2 == 0 && seq_.load(std::memory_order_relaxed) == s1) return v;
    }
}

void TimerInterrupt::Fire() {
    // Calls a copy, so a replaced handler may still be running when SetVector returns; its context
    // must outlive that call.
    GetVector().Call();
    ticks_.fetch_add(1);
}

void TimerInterrupt::Start() {
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void TimerInterrupt::Stop() {
    // The thread sees this at its next wake. A handler on the tick thread must not call Stop, as
    // it would join itself.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void TimerInterrupt::Run() {
    sched_param sp{};
    sp.sched_priority = 10;
    realTime_ = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &sp) == 0;
    int64_t start = NowNs();
    uint64_t n = 0;
    while (!stop_) {
        int64_t due = Deadline(start, n + 1);
        timespec ts{time_t(due / 1000000000), long(due % 1000000000)};
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0 && !stop_) {
        }
        if (stop_) break;
        Fire();
        ++n;
        // Far behind (the host stopped us): the ticks are lost, as interrupts that a PC
        // could not take; the schedule stays on its grid.
        int64_t now = NowNs();
        // With n = 10 and the clock at 60.5 ticks, n becomes 60: ticks 11 to 60 are dropped and 61
        // comes next.
        if (now - Deadline(start, n + 1) > 8 * kTickNs)
            n = uint64_t((__int128(now - start) * 1193182) / (int64_t(65536) * 1000000000));
    }
}

}  // namespace vd::machine
