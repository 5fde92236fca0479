// What the programs of the PC and its ADC board agree on: the board's ports and bits, the
// timer's control words, how the board is programmed, and the layout of the resident
// driver's data segment that vdacq reads through bufadr. The board model decodes these
// names, vdtsr and vdacq write and read them; nothing here knows any of the three.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/machine/ports.h"

namespace vd::board {

// ---- the board's ports ----------------------------------------------------------------------

constexpr uint16_t kBase = 0x280;
constexpr uint16_t kPortCount = 20;  // base .. base + 0x13

// Offsets from the base. The status byte is read, the control byte written, at the base
// itself; the two inputs' counts are read where timer counters 0 and 1 are loaded.
constexpr uint16_t kRegStatus = 0;
constexpr uint16_t kRegControl = 0;
constexpr uint16_t kRegInput0 = 16;    // + input (0 or 1): low byte, then high byte
constexpr uint16_t kRegCounter0 = 16;  // + counter (0..2): reload, low byte then high byte
constexpr uint16_t kRegTimerControl = 19;
constexpr int kInputs = 2;
constexpr int kCounters = 3;

constexpr uint16_t InputPort(uint16_t base, int input) {
    return uint16_t(base + kRegInput0 + input);
}
constexpr uint16_t CounterPort(uint16_t base, int counter) {
    return uint16_t(base + kRegCounter0 + counter);
}

// Status byte bits.
constexpr uint8_t kPhaseBit = 0x80;
constexpr uint8_t kSamplingBit = 0x08;
// Start buttons 1..4 (index 1..4; 0 unused), active low.
constexpr uint8_t kButtonBit[5] = {0, 0x40, 0x20, 0x01, 0x04};

// Control byte: bit 0 is set while the driver samples; bit 5 switches the inputs to the
// calibration sources, bit 6 then chooses point 1 (0 V) over point 2 (the reference);
// without bit 5, bit 6 selects pair C/D.
constexpr uint8_t kCtlDriver = 0x01;
constexpr uint8_t kCtlCalibration = 0x20;
constexpr uint8_t kCtlHigh = 0x40;
constexpr uint8_t kCtlDirectAB = 0x00, kCtlDirectCD = kCtlHigh, kCtlDriverAB = kCtlDriver,
                  kCtlDriverCD = kCtlDriver | kCtlHigh, kCtlPoint1 = kCtlCalibration | kCtlHigh,
                  kCtlPoint2 = kCtlCalibration;

// ---- the 8254 timer -------------------------------------------------------------------------

// Control word: counter in bits 7-6 (3: read-back), access in bits 5-4 (0: latch), mode in
// bits 3-1, binary counting (bit 0 clear).
constexpr uint8_t kTimerReadBack = 3;
constexpr uint8_t kTimerLatch = 0;
constexpr uint8_t kTimerLowByte = 1;
constexpr uint8_t kTimerHighByte = 2;
constexpr uint8_t kTimerLowHigh = 3;
constexpr uint8_t kTimerRateGenerator = 2;
constexpr uint8_t kTimerSquareWave = 3;
constexpr double kTimerClockHz = 250000.0;

constexpr uint8_t TimerControlWord(int counter, uint8_t access, uint8_t mode) {
    return uint8_t(counter << 6 | access << 4 | mode << 1);
}
constexpr int TimerWordCounter(uint8_t word) {
    return word >> 6;
}
constexpr uint8_t TimerWordAccess(uint8_t word) {
    return (word >> 4) & 3;
}
constexpr uint8_t TimerWordMode(uint8_t word) {
    const uint8_t mode = (word >> 1) & 7;
    return mode > 5 ? uint8_t(mode - 4) : mode;  // modes 6 and 7 are 2 and 3
}

// The sampling clock: counter 2 as a square wave (bit 3 of the status byte follows it through
// a divider by 4) with one of two reloads; counters 0 and 1 as rate generators reloaded with
// 0 (65536).
constexpr uint16_t kReload32Hz = 7812;
constexpr uint16_t kReload25Hz = 10000;
constexpr int kSamplingCounter = 2;

// Programs the timer as vdacq's start-up and vdtsr's installation do: control byte 0, the
// three control words, counters 0 and 1 reloaded with 0, counter 2 with `reload`. vdtsr
// lets the board settle between the writes: pause(ms) gets 40 x delayFactor after the
// control byte and delayFactor after most writes; an empty pause waits nowhere.
inline void ProgramBoard(machine::TPort& port, uint16_t base, uint16_t reload,
                         uint8_t delayFactor = 0, const std::function<void(unsigned)>& pause = {}) {
    const unsigned d = delayFactor;
    auto wait = [&](unsigned ms) {
        if (pause) pause(ms);
    };
    const uint16_t timer = uint16_t(base + kRegTimerControl);
    port.Out(uint16_t(base + kRegControl), 0);
    wait(d * 40);
    port.Out(timer, TimerControlWord(0, kTimerLowHigh, kTimerRateGenerator));
    wait(d);
    port.Out(timer, TimerControlWord(1, kTimerLowHigh, kTimerRateGenerator));
    wait(d);
    port.Out(timer, TimerControlWord(kSamplingCounter, kTimerLowHigh, kTimerSquareWave));
    wait(d);
    port.Out(CounterPort(base, 0), 0);
    wait(d);
    port.Out(CounterPort(base, 0), 0);
    port.Out(CounterPort(base, 1), 0);
    wait(d);
    port.Out(CounterPort(base, 1), 0);
    wait(d);
    port.Out(CounterPort(base, kSamplingCounter), uint8_t(reload & 0xFF));
    wait(d);
    port.Out(CounterPort(base, kSamplingCounter), uint8_t(reload >> 8));
}

// ---- the resident driver's data segment -----------------------------------------------------

// Byte offsets in the segment; bufadr publishes them in this order: block 1, block 2, the
// common activity flag, the active-pair flag.
constexpr uint16_t kOffActivePair = 90;
constexpr uint16_t kOffActivity = 92;
constexpr uint16_t kOffBlock1 = 642;
constexpr uint16_t kOffBlock2 = 906;
// Words of a buffer block, relative to its address.
constexpr int kRingWords = 128;  // words 0..127 hold ring positions 1..128
constexpr int kIndexWord = 128;
constexpr int kStartMaskWord = 129;
constexpr int kLastSampleWord = 130;
constexpr int kBlockWords = 131;
constexpr uint32_t kBlockBytes = 2 * kBlockWords;
// The start mask of a block the installation prepares: button 1.
constexpr uint16_t kStartMaskAtInstall = kButtonBit[1];
constexpr uint16_t kDataParagraphs = (kOffBlock2 + kBlockBytes + 15) / 16;

// Byte offset of a word of block 1 or 2 in the segment.
constexpr uint16_t BlockWordOffset(int block, int word) {
    return uint16_t((block == 1 ? kOffBlock1 : kOffBlock2) + 2 * word);
}

}  // namespace vd::board
