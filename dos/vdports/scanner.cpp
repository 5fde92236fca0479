/*
 * Draws one page of 256 ports at a time, coloured by a fresh read of each, and lets keys turn the
 * page, store a snapshot or leave. RunScanner drives the loop: it reloads the snapshot, reads and
 * draws the page, then passes the next key to OnKey, whose Step tells it what to do. LoadSnapshot
 * must run before ReadPage, because the colours depend on the table and flag it fills.
 */
#include "dos/vdports/scanner.h"

#include <cstdio>

#include "platform/rtl/rtl.h"

namespace vd::dos {

std::string HexAddress(uint16_t p) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    // Digits come out lowest first, so each goes to the front. Testing at the end lets 0 still
    // give one digit.
    do {
        s.insert(s.begin(), digits[p & 15]);
        p >>= 4;
    } while (p);
    return s;
}

std::string KeyLine() {
    return rtl::Utf8ToCp866("F2 - запись    Esc - выход");
}

std::string NoSnapshotLine() {
    return rtl::Utf8ToCp866("       Нет записи старых данных");
}

void PortScanner::LoadSnapshot(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    // Set on every load, so a file that has disappeared ends the comparison although table_ keeps
    // its old bytes.
    hasSnapshot_ = f != nullptr;
    if (!f) return;
    // A short file fills the table as far as it goes; the rest keeps what it held.
    unsigned char buf[kSnapshotBytes];
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    // The table counts from 1: file byte 0 lands in table_[1], where SnapshotOf looks for 0x200
    // (0x200 - 0x1FF = 1).
    for (std::size_t k = 1; k <= n; ++k) table_[k] = buf[k - 1];
}

void PortScanner::SaveSnapshot(const std::filesystem::path& file) {
    unsigned char buf[kSnapshotBytes];
    for (int k = 1; k <= kSnapshotBytes; ++k) buf[k - 1] = port_->In(uint16_t(kFirstPort - 1 + k));
    // A full disk must neither cut the old snapshot nor pass for a stored one.
    rtl::ReplaceFileAtomically(file,
                               std::string_view(reinterpret_cast<const char*>(buf), sizeof buf),
                               rtl::Durability::Flush);
    pageStart_ = kFirstPort;
}

std::vector<PortCell> PortScanner::ReadPage() {
    std::vector<PortCell> cells;
    cells.reserve(256);
    for (int i = 0; i < 256; ++i) {
        PortCell c;
        c.port = uint16_t(pageStart_ + i);
        // Sixteen columns of sixteen rows: i = 147 (0x93) gives column 9 * 5 + 1 = 46 and row 3 +
        // 1 = 4.
        c.column = (i / 16) * 5 + 1;
        c.row = i % 16 + 1;
        // One read serves both colour tests, since a second could return another value.
        const uint8_t v = port_->In(c.port);
        c.colour = v == 0xFF ? kColourFree : kColourBusy;
        if (hasSnapshot_ && SnapshotOf(c.port) != v) c.colour = kColourChanged;
        c.text = HexAddress(c.port);
        cells.push_back(std::move(c));
    }
    return cells;
}

Step PortScanner::OnKey(Key key) {
    if (key.extended && key.code == kExtPgUp) {
        if (pageStart_ > kFirstPort) pageStart_ = uint16_t(pageStart_ - 256);
        return Step::Draw;
    }
    if (key.extended && key.code == kExtF2) return Step::Snapshot;
    if (!key.extended && key.code == kKeyEsc) return Step::Quit;
    // Every other key turns forward and wraps from 0x300 to 0x200.
    pageStart_ = pageStart_ >= kLastPage ? kFirstPort : uint16_t(pageStart_ + 256);
    return Step::Draw;
}

void RunScanner(PortScanner& scanner, DosScreen& screen, const std::filesystem::path& file) {
    std::string notice;  // a failed snapshot, shown until the next key
    for (;;) {
        screen.ClrScr();
        scanner.LoadSnapshot(file);
        for (const PortCell& c : scanner.ReadPage()) {
            screen.TextColor(c.colour);
            screen.GotoXY(c.column, c.row);
            screen.Write(c.text);
        }
        screen.GotoXY(1, kKeyLineRow);
        screen.TextColor(kColourKeys);
        screen.WriteLn(KeyLine());
        if (!scanner.HasSnapshot()) screen.WriteLn(NoSnapshotLine());
        if (!notice.empty()) screen.WriteLn(notice);
        notice.clear();
        switch (scanner.OnKey(screen.ReadKey())) {
            case Step::Quit:
                return;
            case Step::Snapshot:
                try {
                    scanner.SaveSnapshot(file);
                } catch (const rtl::InOutError& e) {
                    notice = rtl::Utf8ToCp866(std::string("Запись не удалась: ") + e.what());
                }
                break;
            case Step::Draw:
                break;
        }
    }
}

}  // namespace vd::dos
