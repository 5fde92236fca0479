// The simulated PC: its conventional memory, the record of which resident program holds it,
// and the restart that clears both. Several PCs can exist side by side (tests, the demo):
// each is named by VD_PC, or else by the drive C: folder it belongs to.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/memory.h"

namespace vd::machine {

// The PC's own bookkeeping, in its shared object beside conventional memory.
struct PcState {
    static constexpr uint32_t kMagic = 0x36444556;  // marks an initialised block
    std::atomic<uint32_t> magic;
    std::atomic<uint32_t> boots;            // restarts so far
    std::atomic<int32_t> residentPid;       // 0: none; -1: being installed; else its process
    std::atomic<uint16_t> nextParagraph;    // the loader's first free paragraph
    std::atomic<uint16_t> residentSegment;  // data segment of the resident driver, 0 if none
};
static_assert(std::atomic<int32_t>::is_always_lock_free &&
              std::atomic<uint16_t>::is_always_lock_free);

class Pc {
public:
    // Opens (creating when needed) the PC named by the environment.
    static std::unique_ptr<Pc> OpenFromEnv();
    // Opens the PC with the given name ([A-Za-z0-9_.-], at most 40 characters).
    static std::unique_ptr<Pc> Open(const std::string& name);
    // The name VD_PC gives, else one derived from the drive C: folder.
    static std::string NameFromEnv();

    const std::string& Name() const { return name_; }
    // The shared-memory object name of one of this PC's parts ("mem", "board", ...).
    std::string ObjectName(const std::string& part) const;
    MemoryView Memory() const { return mem_; }
    PcState& State() const { return *state_; }

    // Gives a program a block of paragraphs in conventional memory; returns its segment.
    // Throws MachineError when memory below 640 KiB is exhausted.
    uint16_t LoadSegment(uint16_t paragraphs);
    // Gives back the block LoadSegment gave last (a program that failed to install).
    void FreeSegment(uint16_t segment, uint16_t paragraphs);

    // Residency. Claim marks the PC as being installed into; it fails (returns false) when
    // a live resident program holds it. A holder whose process is gone is taken over.
    bool ClaimResidency();
    void SetResident(int32_t pid, uint16_t segment);
    void ReleaseResidency();      // installation failed or the driver ends
    int32_t ResidentPid() const;  // 0 when none is alive

    // Restarting the PC: the resident program is ended (SIGTERM, then SIGKILL after a
    // while), conventional memory is cleared and the loader starts afresh. Returns the pid
    // that was ended, 0 if none.
    int32_t Restart();
    // Restarts the PC and removes its shared objects (memory and the board's), for tests and
    // demos that made a PC of their own. Handles still open keep their mappings.
    static void Discard(const std::string& name);

private:
    Pc() = default;
    void InitIfNeeded();
    std::string name_;
    std::unique_ptr<SharedSegment> seg_;
    MemoryView mem_;
    PcState* state_ = nullptr;
};

// Where the loader starts: DOS and its buffers below, as on a PC after boot.
constexpr uint16_t kFirstFreeParagraph = 0x0C4E;
constexpr uint16_t kTopParagraph = 0xA000;  // 640 KiB
// BIOS data area: the dword of timer ticks since midnight that the default INT 8 counts.
constexpr uint32_t kBiosTickCount = 0x046C;

}  // namespace vd::machine
