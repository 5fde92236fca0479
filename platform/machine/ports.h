// x86 I/O ports as the programs see them: TPort over a bus that is either the simulated
// machine (a table of devices per port) or the real ports of the PC (ioperm).
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace vd::machine {

// A failure of the machine layer itself (no permission for real ports, no shared memory,
// a driver already resident, ...). The text is UTF-8, ready for a terminal.
class MachineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Something that answers port accesses: the simulated board, a test double.
// Called from the tick thread too, so implementations must not allocate or block.
class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual uint8_t In(uint16_t port) = 0;
    virtual void Out(uint16_t port, uint8_t value) = 0;
};

class PortBus {
public:
    virtual ~PortBus() = default;
    virtual uint8_t In(uint16_t port) = 0;
    virtual void Out(uint16_t port, uint8_t value) = 0;
};

// The simulated machine's bus. A port nobody registered reads 0xFF (an empty ISA bus) and
// ignores writes. Registration is not thread-safe: register before the tick starts.
class SimBus : public PortBus {
public:
    SimBus();
    ~SimBus() override;
    // Routes ports first .. first + count - 1 to dev (which outlives its registration).
    void Register(uint16_t first, uint16_t count, PortDevice* dev);
    void Unregister(uint16_t first, uint16_t count);
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;

private:
    std::unique_ptr<PortDevice*[]> table_;
};

// Real port instructions (x86 Linux only). Open() asks ioperm for the range and throws
// MachineError with the reason when it is refused (not root, other processor).
class HwBus : public PortBus {
public:
    static std::unique_ptr<HwBus> Open(uint16_t first, uint16_t count);
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;

private:
    HwBus(uint16_t first, uint16_t count) : first_(first), count_(count) {}
    uint16_t first_, count_;
};

enum class PortBackend { Sim, Hw };
// VD_PORTS: "sim" or unset -> Sim, "hw" -> Hw; anything else throws MachineError.
PortBackend BackendFromEnv();

// The port object of the programs: one byte out, one byte in.
class TPort {
public:
    explicit TPort(PortBus& bus) : bus_(&bus) {}
    void Out(uint16_t port, uint8_t value) { bus_->Out(port, value); }
    uint8_t In(uint16_t port) { return bus_->In(port); }
    PortBus& Bus() { return *bus_; }

private:
    PortBus* bus_;
};

}  // namespace vd::machine
