// vdports: shows the I/O ports 0x200 .. 0x3FF coloured by what they read, to find a free
// address range for the ADC board, and their changes against the snapshot "freep.dat".
#include <clocale>
#include <cstdio>
#include <memory>

#include "dos/vdports/dosscreen.h"
#include "dos/vdports/scanner.h"
#include "platform/board/board.h"
#include "platform/machine/machine.h"
#include "platform/rtl/cmdline.h"
#include "platform/rtl/rtl.h"

using namespace vd;

int main(int argc, char** argv) {
    if (!rtl::OptionsKnown(argc, argv, {}, false, "usage: vdports   (no options)"))
        return rtl::ExitUnknownOption;
    std::setlocale(LC_ALL, "");
    try {
        // The simulated PC answers with its board at 0x280; the real one needs the whole
        // range granted.
        std::unique_ptr<machine::Pc> pc;
        std::unique_ptr<board::BoardPorts> simPorts;
        std::unique_ptr<machine::HwBus> hw;
        std::unique_ptr<machine::TPort> hwPort;
        machine::TPort* port = nullptr;
        if (machine::BackendFromEnv() == machine::PortBackend::Hw) {
            hw = machine::HwBus::Open(dos::kFirstPort, dos::kSnapshotBytes);
            hwPort = std::make_unique<machine::TPort>(*hw);
            port = hwPort.get();
        } else {
            pc = machine::Pc::OpenFromEnv();
            simPorts = std::make_unique<board::BoardPorts>(*pc);
            port = &simPorts->Port();
        }
        dos::PortScanner scanner(*port);
        dos::DosScreen screen;
        dos::RunScanner(scanner, screen, rtl::Resolve(rtl::CurrentDir() / "freep.dat"));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vdports: %s\n", e.what());
        return 1;
    }
}
