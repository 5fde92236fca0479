// vdtsr, the resident acquisition driver: what it reads at installation, how it programs the
// board, the data segment it publishes through "bufadr", and its timer-tick handler.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/board/protocol.h"
#include "platform/machine/memory.h"
#include "platform/machine/ports.h"
#include "platform/machine/tick.h"

namespace vd::tsr {

namespace fs = std::filesystem;

// The data segment's layout and the sampling clock's reloads are the PC's protocol.
using board::kDataParagraphs;
using board::kIndexWord;
using board::kLastSampleWord;
using board::kOffActivePair;
using board::kOffActivity;
using board::kOffBlock1;
using board::kOffBlock2;
using board::kReload25Hz;
using board::kReload32Hz;
using board::kRingWords;
using board::kStartMaskWord;
// Tries of one sample's index step against vdacq's resets before the sample is dropped.
constexpr int kIndexAttempts = 4;

struct Settings {
    uint8_t delayFactor = 0;
    std::string lastPersLine = "?";
};
// timer.dat (first line, up to 32 characters, as an integer; its low byte) and pers (the last
// line, up to 32 characters; "?" when empty) in the folder `space`. Throws rtl::InOutError.
Settings ReadSettings(const fs::path& space);
// A last pers line of at most 2 characters is a board on the 32 Hz clock.
uint16_t ReloadFor(const std::string& lastPersLine);

// The four screen lines of the installation (cp866, as the DOS screen shows them) and the
// bufadr words that go with them.
std::vector<std::string> ScreenLines(uint16_t segment);
std::vector<uint16_t> BufAdrWords(uint16_t segment);
void WriteBufAdr(const fs::path& file, uint16_t segment);  // throws rtl::InOutError
// A cp866 line as the terminal shows it: converted to the encoding of the current locale
// (UTF-8, cp1251, or kept as cp866).
std::string ForTerminal(const std::string& cp866);

// The resident part: its private state and the INT 8 handler. Works on any memory view and
// port, so tests run it on plain buffers and a fake board.
class Driver {
public:
    Driver(machine::MemoryView mem, uint16_t segment, machine::TPort& port);
    // Installation step 1: both indices 0, both start masks 64.
    void Prepare();
    // Installation step 8: activity flag 0, phase 0.
    void Arm();
    // The handler's work of one tick (without the chaining).
    void Tick();
    // Installs the handler into the timer interrupt, chaining to the vector it replaces.
    void Hook(machine::TimerInterrupt& timer);
    static void Handler(void* self);  // Tick, then the previous vector

    // One sample of block 1 or 2 into its ring and the index moved past it (part of Tick).
    void StoreSample(int block, uint16_t count);
    // Called between a sample's store and its index step: where tests let the other process
    // run. Plain pointers, as nothing may be allocated inside the tick.
    void SetStorePause(void (*pause)(void*), void* arg) {
        storePause_ = pause;
        storePauseArg_ = arg;
    }

    uint32_t BlockAddress(int block) const;  // linear address of block 1 or 2
    uint8_t Phase() const { return phase_; }
    bool Started(int block) const { return started_[block - 1] != 0; }

private:
    uint16_t Word(uint16_t offset) const;
    void SetWord(uint16_t offset, uint16_t value) const;
    machine::MemoryView mem_;
    uint32_t ds_;
    machine::TPort* port_;
    uint8_t started_[2] = {0, 0};
    uint8_t mask_[2] = {board::kStartMaskAtInstall, board::kStartMaskAtInstall};
    uint8_t phase_ = 0;
    uint16_t count_[2] = {0, 0};
    uint16_t base_ = board::kBase;
    machine::InterruptVector previous_;
    void (*storePause_)(void*) = nullptr;
    void* storePauseArg_ = nullptr;
};

}  // namespace vd::tsr
