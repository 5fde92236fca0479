/*
 * Routes port accesses either to registered devices or to the processor's own port instructions.
 * SimBus looks each port up in a table, while HwBus must first get its range from ioperm and then
 * answers for that range alone. BackendFromEnv only names the choice; making the bus is left to
 * its caller.
 */
#include "platform/machine/ports.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define VD_HAVE_PORT_IO 1
#endif

namespace vd::machine {

namespace {
std::string Hex(unsigned v) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    // The loop body runs once even for 0, which gives "0x0".
    do {
        s.insert(s.begin(), d[v % 16]);
        v /= 16;
    } while (v);
    return "0x" + s;
}
}  // namespace

// The trailing () sets all 65536 entries to null; with one for each 16-bit port, lookups need no
// bounds check.
SimBus::SimBus() : table_(new PortDevice*[65536]()) {}
SimBus::~SimBus() = default;

void SimBus::Register(uint16_t first, uint16_t count, PortDevice* dev) {
    // A 32-bit counter, as a 16-bit one would wrap past 0xFFFF and never end the loop; ports
    // beyond the top are dropped.
    for (uint32_t p = first; p < uint32_t(first) + count && p < 65536; ++p) table_[p] = dev;
}

void SimBus::Unregister(uint16_t first, uint16_t count) {
    Register(first, count, nullptr);
}

uint8_t SimBus::In(uint16_t port) {
    PortDevice* d = table_[port];
    return d ? d->In(port) : 0xFF;
}

void SimBus::Out(uint16_t port, uint8_t value) {
    if (PortDevice* d = table_[port]) d->Out(port, value);
}

std::unique_ptr<HwBus> HwBus::Open(uint16_t first, uint16_t count) {
    std::string range = Hex(first) + ".." + Hex(unsigned(first) + count - 1);
#ifdef VD_HAVE_PORT_IO
    if (uint32_t(first) + count > 0x400)
        throw MachineError("VD_PORTS=hw: ports " + range +
                           " lie above 0x3FF, out of ioperm's reach");
    if (::ioperm(first, count, 1) != 0) {
        // Saved before the string work below, which may change errno.
        int e = errno;
        throw MachineError("VD_PORTS=hw: no access to the real ports " + range +
                           " (ioperm: " + std::strerror(e) +
                           "); run as root (CAP_SYS_RAWIO) or use the simulated board "
                           "(VD_PORTS=sim)");
    }
    return std::unique_ptr<HwBus>(new HwBus(first, count));
#else
    throw MachineError("VD_PORTS=hw: real port instructions exist only on x86 (ports " + range +
                       "); use the simulated board (VD_PORTS=sim)");
#endif
}

uint8_t HwBus::In(uint16_t port) {
#ifdef VD_HAVE_PORT_IO
    // Outside the permitted range the instruction would fault; an empty bus reads 0xFF.
    if (port < first_ || port >= uint32_t(first_) + count_) return 0xFF;
    return ::inb(port);
#else
    return 0xFF;
#endif
}

void HwBus::Out(uint16_t port, uint8_t value) {
#ifdef VD_HAVE_PORT_IO
    // A write outside the grant is dropped, as on a port with no device.
    if (port < first_ || port >= uint32_t(first_) + count_) return;
    ::outb(value, port);
#endif
}

PortBackend BackendFromEnv() {
    const char* v = std::getenv("VD_PORTS");
    std::string_view s = v ? v : "";
    if (s.empty() || s == "sim") return PortBackend::Sim;
    if (s == "hw") return PortBackend::Hw;
    throw MachineError("VD_PORTS must be \"sim\" or \"hw\", not \"" + std::string(s) + "\"");
}

}  // namespace vd::machine
