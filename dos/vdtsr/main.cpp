// vdtsr: programs the ADC board, publishes its buffers in C:\bufadr and stays resident,
// sampling the board on every timer tick until the PC is restarted.
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <thread>

#include "dos/vdtsr/tsr.h"
#include "platform/board/board.h"
#include "platform/machine/machine.h"
#include "platform/rtl/cmdline.h"
#include "platform/rtl/rtl.h"

using namespace vd;

namespace {

void Pause(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Flushes each line, so that it shows before the long wait in Install.
void Say(const std::string& cp866, std::FILE* to = stdout) {
    std::string s = tsr::ForTerminal(cp866) + "\n";
    std::fwrite(s.data(), 1, s.size(), to);
    std::fflush(to);
}

// Works in two stages that share the segment's memory, not objects: the first driver prepares the
// buffers and is gone before the resident part builds its own on the same segment. Returns 0 when
// resident, 1 when already installed, 2 when preparation fails and 3 when the resident part does
// not start.
int Install() {
    auto pc = machine::Pc::OpenFromEnv();
    // Claimed before memory or board is touched, so a second start leaves the running driver's
    // board alone.
    if (!pc->ClaimResidency()) {
        Say(rtl::Utf8ToCp866("Драйвер уже установлен, повторная установка отменена"), stderr);
        return 1;
    }
    // Stays 0 until a segment is loaded, which tells the handler below whether there is one to
    // free.
    uint16_t segment = 0;
    try {
        segment = pc->LoadSegment(tsr::kDataParagraphs);
        board::BoardPorts ports(*pc);
        tsr::Driver driver(pc->Memory(), segment, ports.Port());
        driver.Prepare();
        rtl::fs::path workDir = rtl::CurrentDir();
        tsr::Settings st = tsr::ReadSettings(workDir / "space");
        board::ProgramBoard(ports.Port(), board::kBase, tsr::ReloadFor(st.lastPersLine),
                            st.delayFactor, Pause);
        for (const std::string& line : tsr::ScreenLines(segment)) Say(line);
        tsr::WriteBufAdr(rtl::BufAdrPath(), segment);
        // The factor counts steps of 1024 ms: 2 waits 2048 ms.
        Pause(unsigned(st.delayFactor) * 1024);
        // Clears the activity flag, so Tick returns at once until a program sets it.
        driver.Arm();
    } catch (const std::exception& e) {
        // Nothing is hooked yet: the driver simply does not stay.
        if (segment) pc->FreeSegment(segment, tsr::kDataParagraphs);
        pc->ReleaseResidency();
        std::fprintf(stderr, "vdtsr: %s\n", e.what());
        return 2;
    }
    bool up = machine::StayResident(
        *pc, segment, [&](const std::atomic<bool>& stop, const std::function<void()>& ready) {
            board::BoardPorts ports(*pc);
            machine::TimerInterrupt timer(pc->Memory());
            tsr::Driver driver(pc->Memory(), segment, ports.Port());
            // Hooked before the timer starts, and ready() is called only once it runs.
            driver.Hook(timer);
            timer.Start();
            ready();
            while (!stop.load()) Pause(20);
            // The timer's handler points at the local driver, so ticks must end before it is
            // destroyed.
            timer.Stop();
        });
    if (!up) {
        pc->FreeSegment(segment, tsr::kDataParagraphs);
        std::fprintf(stderr, "vdtsr: the resident part did not start\n");
        return 3;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!rtl::OptionsKnown(argc, argv, {}, false,
                           "usage: vdtsr   (installs the resident driver; no options)"))
        return rtl::ExitUnknownOption;
    std::setlocale(LC_ALL, "");
    try {
        return Install();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vdtsr: %s\n", e.what());
        return 2;
    }
}
