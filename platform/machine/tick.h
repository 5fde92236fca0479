// The PC timer interrupt (INT 8): a thread ticking at 1193182 / 65536 Hz that calls the
// installed vector. Installing a vector returns the previous one, which the new handler
// calls in its turn; the first vector is the BIOS's, which counts ticks in the BIOS data area.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/machine/memory.h"

namespace vd::machine {

constexpr double kPitHz = 1193182.0;
constexpr int64_t kTickNs = 54925439;  // 65536 / 1193182 s, rounded to the nanosecond

struct InterruptVector {
    void (*handler)(void* context) = nullptr;
    void* context = nullptr;
    void Call() const {
        if (handler) handler(context);
    }
};

class TimerInterrupt {
public:
    // The BIOS vector counts into mem's tick dword; an invalid view gives a vector that does
    // nothing.
    explicit TimerInterrupt(MemoryView mem);
    ~TimerInterrupt();  // stops the thread
    TimerInterrupt(const TimerInterrupt&) = delete;
    TimerInterrupt& operator=(const TimerInterrupt&) = delete;

    // Returns the vector in force before. Safe while the thread runs (the next tick takes
    // the new one).
    InterruptVector SetVector(InterruptVector v);
    InterruptVector GetVector() const;
    // One tick now, on the caller's thread (tests drive the handler chain with this).
    void Fire();

    // Ticks on absolute deadlines start + n x 65536 / 1193182 s, so late ticks catch up and
    // nothing drifts. Asks for real-time scheduling and carries on without it.
    void Start();
    void Stop();
    uint64_t Ticks() const { return ticks_.load(); }
    bool RealTime() const { return realTime_.load(); }

private:
    static void BiosTick(void* self);
    void Run();
    MemoryView mem_;
    // The vector is two words, so a tick must not see half of a change.
    mutable std::atomic<uint32_t> seq_{0};
    InterruptVector vec_;
    InterruptVector bios_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> ticks_{0};
    std::atomic<bool> realTime_{false};
    std::thread thread_;
};

}  // namespace vd::machine
