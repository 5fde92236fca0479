// vdboard: the stand-in for the hardware. Sets up the simulated ADC board of this PC, holds
// and lets go the chromatograph's start buttons, plays scripted signals on the inputs, shows
// the state of board and driver, and restarts the simulated PC.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/board/board.h"
#include "platform/board/protocol.h"
#include "platform/machine/machine.h"
#include "platform/rtl/cmdline.h"
#include "platform/rtl/rtl.h"

using namespace vd;

namespace {

const char* const kUsage =
    "usage: vdboard COMMAND\n"
    "  init              a present board: buttons released, idle inputs (0 mV), timer "
    "unprogrammed\n"
    "  absent            no board in the slot: every board port reads 0xFF\n"
    "  press N           hold start button N (1..4); a channel's signal starts from its press\n"
    "  release N         let start button N go\n"
    "  signal CH FILE    play the script FILE on channel CH (A..D); FILE 'off' removes it\n"
    "  offset CH MV      the board's own input offset on channel CH, MV mV (+-100)\n"
    "  inputs closed     short the measuring inputs (zero calibration): they read 0 mV\n"
    "                    plus the offset; 'inputs open' connects the chromatograph again\n"
    "  status            the board, its inputs now, and the resident driver\n"
    "  reboot            restart the simulated PC: the resident driver ends, conventional\n"
    "                    memory is cleared, the board's timer is reset\n"
    "\n"
    "Script (one item per line; '#' or ';' starts a comment):\n"
    "  T H W             a peak: retention T s after the start, height H mV, width W s\n"
    "                    (full width at half height, Gaussian); also 'peak T H W'\n"
    "  baseline B [D]    baseline B mV, drifting D mV per minute after the start\n"
    "  noise N           noise of N mV RMS\n"
    "  button N          the start button whose press starts this channel's signal\n"
    "                    (default: A 1, B 2, C 3, D 4)\n"
    "At most 64 peaks per channel. The simulated PC is named by VD_PC, else by VD_DRIVE_C.\n";

// Exit code 2 marks a missing or unknown command; errors thrown while running one end with 1 in
// main.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// The range is checked before the value is narrowed to int. Text that is not a number is refused
// with the same message.
int Button(const char* s) {
    auto n = rtl::TryValInt(s);
    if (!n || *n < 1 || *n > 4) throw std::invalid_argument("start button must be 1 .. 4");
    return int(*n);
}

// Gives 0 to 3, so "c" and "C" both give 2. The length test refuses "AB" and the empty string; the
// cast is there because toupper is undefined for negative char values.
int Channel(const char* s) {
    if (std::strlen(s) == 1) {
        char c = char(std::toupper(static_cast<unsigned char>(s[0])));
        if (c >= 'A' && c <= 'D') return c - 'A';
    }
    throw std::invalid_argument(std::string("channel must be A, B, C or D, not \"") + s + "\"");
}

// Read failures leave here as invalid_argument, the type the signal command catches to add the
// file name.
std::string ReadScript(const char* file) {
    constexpr std::size_t kLimit = 1 << 20;
    std::string text;
    try {
        // Through rtl: a FIFO or device given as the script is refused, not waited on.
        rtl::RecordFile in(file);
        unsigned char buf[rtl::RecordFile::RecordBytes];
        while (const std::size_t n = in.ReadRecord(buf)) {
            text.append(reinterpret_cast<const char*>(buf), n);
            // Tested after each record, so a huge file is given up soon after the limit; exactly 1
            // MiB still passes.
            if (text.size() > kLimit)
                throw std::invalid_argument(std::string(file) + ": over 1 MiB");
            // A short record is the last one, so no further read is made.
            if (n < sizeof buf) break;
        }
    } catch (const rtl::InOutError& e) {
        throw std::invalid_argument(std::string("cannot read ") + e.what());
    }
    return text;
}

// Only the low byte is shown: 0x1FF prints as 0xFF.
std::string Hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X", v & 0xFF);
    return b;
}

// The board lines all come from the one snapshot s; the driver lines are read from the simulated
// memory afterwards.
void Status(machine::Pc& pc, board::SimBoard& b) {
    board::BoardStatus s = b.Status();
    std::printf("PC %s\n", pc.Name().c_str());
    std::printf("board at 0x%X: %s\n", unsigned(board::kBase),
                s.absent ? "absent (every port reads 0xFF)" : "present");
    std::printf("control byte %s\n", Hex2(s.control).c_str());
    for (int i = 0; i < board::kCounters; ++i) {
        // Mode 0xFF marks a counter not yet programmed. In the other branch a reload of 0 is shown
        // as 65536, the full count of a 16-bit counter.
        if (s.mode[i] == 0xFF)
            std::printf("counter %d: not programmed\n", i);
        else
            std::printf("counter %d: mode %d, reload %u\n", i, s.mode[i],
                        s.reload[i] ? unsigned(s.reload[i]) : 65536u);
    }
    if (s.samplingHz > 0)
        std::printf("sampling bit 3: %s Hz\n", rtl::Str(s.samplingHz, 0, 4).c_str());
    else
        std::printf("sampling bit 3: held high (counter 2 not running)\n");
    std::printf("start buttons:");
    // Buttons are indexed from 1, unlike the channels below, which run from 0.
    for (int n = 1; n <= 4; ++n) std::printf(" %d %s", n, s.pressed[n] ? "held" : "free");
    std::printf("\n");
    // The strings made in this call live until printf returns, so their c_str pointers hold long
    // enough.
    for (int c = 0; c < 4; ++c)
        std::printf("channel %c: %s mV%s, offset %s mV\n", 'A' + c,
                    rtl::Str(s.millivolts[c], 0, 4).c_str(),
                    s.hasSignal[c]
                        ? (", script of " + std::to_string(s.peaks[c]) + " peaks").c_str()
                        : ", idle",
                    rtl::Str(s.offsetMv[c], 0, 3).c_str());
    std::printf("measuring inputs: %s\n", s.inputsClosed ? "closed" : "open");
    int32_t pid = pc.ResidentPid();
    uint16_t seg = pc.State().residentSegment.load();
    // Both are needed: without a process or a data segment there are no driver variables to read
    // below.
    if (!pid || !seg) {
        std::printf("resident driver: none\n");
        return;
    }
    machine::MemoryView m = pc.Memory();
    uint32_t ds = machine::Linear(seg, 0);
    // The tick count is two 16-bit words, low word first: 0x0010 and 0x0001 make 0x10010, that is
    // 65552 ticks.
    uint32_t ticks = m.ReadWord(machine::kBiosTickCount) |
                     (uint32_t(m.ReadWord(machine::kBiosTickCount + 2)) << 16);
    std::printf("resident driver: process %d, data segment %u, %u ticks\n", pid, seg, ticks);
    std::printf("activity flag %u, active pair %u\n", m.ReadWord(ds + board::kOffActivity),
                m.ReadWord(ds + board::kOffActivePair));
    // BlockWordOffset is given block numbers 1 and 2, not 0 and 1.
    for (int blk = 1; blk <= 2; ++blk) {
        std::printf("block %d: index %u, start mask %u, last sample %u\n", blk,
                    m.ReadWord(ds + board::BlockWordOffset(blk, board::kIndexWord)),
                    m.ReadWord(ds + board::BlockWordOffset(blk, board::kStartMaskWord)),
                    m.ReadWord(ds + board::BlockWordOffset(blk, board::kLastSampleWord)));
    }
}

// Help and unknown options are answered before the simulated PC is opened, so they work without
// one. Each command checks its argument count before it touches argv[2] or changes the board.
int Run(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string cmd = argv[1];
    // n counts what follows the command; the program name and the command make up the other 2.
    // "press 2" has argc 3, which fits n = 1.
    auto args = [&](int n) {
        if (argc != n + 2)
            throw std::invalid_argument(cmd + " takes " + std::to_string(n) + " argument" +
                                        (n == 1 ? "" : "s"));
    };
    if (cmd == "help" || cmd == "--help" || cmd == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A mistyped option has its own exit code, apart from the 2 of an unknown command.
    if (!cmd.empty() && cmd.front() == '-') {
        std::fprintf(stderr, "vdboard: unknown option %s\n", cmd.c_str());
        std::fputs(kUsage, stderr);
        return rtl::ExitUnknownOption;
    }
    // pc is declared before the board that is built on it, so it is destroyed after it.
    auto pc = machine::Pc::OpenFromEnv();
    board::SimBoard b(*pc);
    if (cmd == "init") {
        args(0);
        b.Init();
    } else if (cmd == "absent") {
        args(0);
        b.SetAbsent(true);
    } else if (cmd == "press") {
        args(1);
        b.Press(Button(argv[2]));
    } else if (cmd == "release") {
        args(1);
        b.Release(Button(argv[2]));
    } else if (cmd == "signal") {
        args(2);
        int ch = Channel(argv[2]);
        // Only the exact word "off" removes the signal; "OFF" is taken as a file name. A script
        // really named off can be given as ./off.
        if (std::string(argv[3]) == "off") {
            b.ClearSignal(ch);
        } else {
            board::SignalScript s;
            try {
                // The script is read and parsed in full before SetSignal, so a faulty one leaves
                // the channel's present signal in place.
                s = board::ParseSignalScript(ReadScript(argv[3]));
            } catch (const std::invalid_argument& e) {
                throw std::invalid_argument(std::string(argv[3]) + ": " + e.what());
            }
            b.SetSignal(ch, s);
            std::printf("channel %c: %zu peaks\n", 'A' + ch, s.peaks.size());
        }
    } else if (cmd == "offset") {
        args(2);
        const int ch = Channel(argv[2]);
        const auto mv = rtl::TryValReal(argv[3]);
        // Only the form of the number is checked here, not its range.
        if (!mv) throw std::invalid_argument(std::string("\"") + argv[3] + "\" is not a number");
        b.SetOffset(ch, *mv);
    } else if (cmd == "inputs") {
        args(1);
        const std::string how = argv[2];
        // Needed because the comparison below would take any word other than "closed" as open.
        if (how != "closed" && how != "open")
            throw std::invalid_argument("inputs takes 'closed' or 'open'");
        b.SetInputsClosed(how == "closed");
    } else if (cmd == "status") {
        args(0);
        Status(*pc, b);
    } else if (cmd == "reboot") {
        args(0);
        // Restart returns the process of the driver it ended, or 0 if there was none, which
        // selects the message. The board's own reset is a separate call after it.
        int32_t pid = pc->Restart();
        b.ResetLine();
        if (pid)
            std::printf("resident driver (process %d) ended; conventional memory cleared\n", pid);
        else
            std::printf("no resident driver; conventional memory cleared\n");
    } else {
        std::fprintf(stderr, "vdboard: unknown command \"%s\"\n", cmd.c_str());
        return Usage();
    }
    return 0;
}

}  // namespace

// Catches everything derived from std::exception, so bad arguments and failed file access end with
// one line on stderr and exit code 1.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vdboard: %s\n", e.what());
        return 1;
    }
}
