// The port scanner: pages of 256 port addresses from 0x200 to 0x3FF coloured by what the
// ports read, against the snapshot "freep.dat" of an earlier reading.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/vdports/dosscreen.h"
#include "platform/machine/ports.h"

namespace vd::dos {

constexpr uint16_t kFirstPort = 0x200;
constexpr uint16_t kLastPage = 0x300;
constexpr int kSnapshotBytes = 512;
constexpr uint8_t kColourFree = 10;     // reads 0xFF
constexpr uint8_t kColourBusy = 11;     // reads anything else
constexpr uint8_t kColourChanged = 12;  // differs from the snapshot
constexpr uint8_t kColourKeys = 7;
constexpr int kKeyLineRow = 18;

struct PortCell {
    int column = 0, row = 0;  // 1-based screen position
    uint16_t port = 0;
    uint8_t colour = 0;
    std::string text;  // the address in upper-case hexadecimal
};

enum class Step { Draw, Snapshot, Quit };

class PortScanner {
public:
    explicit PortScanner(machine::TPort& port) : port_(&port) {}

    uint16_t PageStart() const { return pageStart_; }
    bool HasSnapshot() const { return hasSnapshot_; }
    // Byte of the snapshot table for port p (0x200 .. 0x3FF).
    uint8_t SnapshotOf(uint16_t p) const { return table_[p - (kFirstPort - 1)]; }

    // Opens the snapshot file; when it opens, its bytes (as many as it has, up to 512)
    // replace the table's first ones and the snapshot is shown. Read errors stay silent.
    void LoadSnapshot(const std::filesystem::path& file);
    // Reads the 512 ports into a new snapshot file, replacing the old one whole; the page
    // start returns to 0x200. A failed write throws rtl::InOutError and keeps the old file.
    void SaveSnapshot(const std::filesystem::path& file);
    // Reads the page's 256 ports.
    std::vector<PortCell> ReadPage();
    // What a key does to the page; Snapshot and Quit are for the caller.
    Step OnKey(Key key);

private:
    machine::TPort* port_;
    uint16_t pageStart_ = kFirstPort;
    bool hasSnapshot_ = false;
    std::array<uint8_t, kSnapshotBytes + 1> table_{};  // 1 .. 512
};

// The hexadecimal address as shown: upper case, no leading zeros, no prefix.
std::string HexAddress(uint16_t p);

// The key line and the note without a snapshot (cp866).
std::string KeyLine();
std::string NoSnapshotLine();

// The main loop on a screen until Esc; the snapshot file is in the current folder.
void RunScanner(PortScanner& scanner, DosScreen& screen, const std::filesystem::path& file);

}  // namespace vd::dos
