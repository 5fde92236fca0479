/*
 * Tests the scanner's layout, colours, paging and snapshot files, and the conversion of texts,
 * colours and keys, without opening a screen. The fixture puts a fake device on a simulated bus,
 * and the scanner reads it through a TPort; the expected values rely on ports without a device
 * reading 0xFF. The tests call the scanner's steps directly instead of RunScanner, so each one
 * chooses when the snapshot is loaded, when a port changes and when the page is read.
 */
#include "dos/vdports/scanner.h"

#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::dos {
namespace {

// Ports whose values the test sets; a read counts, so a port can change between two reads.
class FakePorts : public machine::PortDevice {
public:
    uint8_t In(uint16_t p) override {
        ++reads[p];
        return value[p];
    }
    void Out(uint16_t, uint8_t) override {}
    // Indexed by the whole 16-bit address, so no port number can fall outside.
    uint8_t value[0x10000] = {};
    int reads[0x10000] = {};
};

class Scanner : public ::testing::Test {
protected:
    Scanner() {
        // Twenty ports, 0x280 to 0x293, the same span the loop below fills.
        bus.Register(0x280, 20, &dev);
        // The low hex digit is the value: 0x285 reads 5 and 0x290 reads 0. Port 0x28F is then set
        // to 0xFF, to have a device port that looks free.
        for (int p = 0x280; p < 0x294; ++p) dev.value[p] = uint8_t(p & 0x0F);
        dev.value[0x28F] = 0xFF;
    }
    FakePorts dev;
    // The order of these members matters: port is built on bus, and scanner keeps a pointer to
    // port, so each must exist before the next.
    machine::SimBus bus;
    machine::TPort port{bus};
    PortScanner scanner{port};
    test::TempDir dir;
};

TEST_F(Scanner, PageLayoutAddressesAndColoursWithoutSnapshot) {
    scanner.LoadSnapshot(dir / "freep.dat");
    EXPECT_FALSE(scanner.HasSnapshot());
    auto cells = scanner.ReadPage();
    ASSERT_EQ(cells.size(), 256u);
    // The cases take the corners of the page and the edges of the device: 0x293 is its last port
    // and 0x294 the first one behind it. 0x28F belongs to the device but reads 0xFF, so it counts
    // as free.
    struct Case {
        int index, column, row;
        const char* text;
        uint8_t colour;
    } cases[] = {
        {0, 1, 1, "200", kColourFree},      {15, 1, 16, "20F", kColourFree},
        {16, 6, 1, "210", kColourFree},     {0x80, 41, 1, "280", kColourBusy},
        {0x8F, 41, 16, "28F", kColourFree}, {0x93, 46, 4, "293", kColourBusy},
        {0x94, 46, 5, "294", kColourFree},  {255, 76, 16, "2FF", kColourFree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cells[c.index].column, c.column);
        EXPECT_EQ(cells[c.index].row, c.row);
        EXPECT_EQ(cells[c.index].text, c.text);
        EXPECT_EQ(cells[c.index].colour, c.colour);
    }
    EXPECT_EQ(HexAddress(0), "0");
    EXPECT_EQ(HexAddress(0x3FF), "3FF");
}

TEST_F(Scanner, KeysTurnPagesWithinTheRange) {
    // The extended flag decides as much as the code: a plain 60, or the code of Esc with the flag
    // set, only turns the page.
    struct Case {
        uint16_t from;
        Key key;
        uint16_t to;
        Step step;
    } cases[] = {
        {0x200, {true, kExtPgUp}, 0x200, Step::Draw},
        {0x300, {true, kExtPgUp}, 0x200, Step::Draw},
        {0x200, {false, ' '}, 0x300, Step::Draw},
        {0x300, {false, 'x'}, 0x200, Step::Draw},
        {0x300, {true, 81}, 0x200, Step::Draw},
        {0x200, {false, 60}, 0x300, Step::Draw},
        {0x300, {true, kExtF2}, 0x300, Step::Snapshot},
        {0x300, {false, kKeyEsc}, 0x300, Step::Quit},
        {0x200, {true, kKeyEsc}, 0x300, Step::Draw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key.code));
        PortScanner s(port);
        // A new scanner starts at 0x200, so one ordinary key brings it to 0x300.
        if (c.from == 0x300) s.OnKey({false, ' '});
        ASSERT_EQ(s.PageStart(), c.from);
        EXPECT_EQ(s.OnKey(c.key), c.step);
        EXPECT_EQ(s.PageStart(), c.to);
    }
}

// A snapshot that cannot be stored is an error for the caller, and the old one stays whole.
TEST_F(Scanner, FailedSnapshotThrowsAndKeepsTheOldOne) {
    test::WriteBytes(dir / "freep.dat", "old");
    // The first target lies in a folder that does not exist, the second is itself a folder.
    // Neither attempt may touch the good file.
    EXPECT_THROW(scanner.SaveSnapshot(dir / "gone" / "freep.dat"), rtl::InOutError);
    std::filesystem::create_directories(dir / "taken.dat");
    EXPECT_THROW(scanner.SaveSnapshot(dir / "taken.dat"), rtl::InOutError);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.dat"));
    EXPECT_EQ(test::ReadBytes(dir / "freep.dat"), "old");
}

TEST_F(Scanner, SnapshotHoldsEveryPortAndShowsOnlyChanges) {
    // Leaves the first page, so that the return to 0x200 after saving can be seen.
    scanner.OnKey({false, ' '});
    scanner.SaveSnapshot(dir / "freep.dat");
    EXPECT_EQ(scanner.PageStart(), 0x200);
    const std::string bytes = test::ReadBytes(dir / "freep.dat");
    ASSERT_EQ(bytes.size(), 512u);
    EXPECT_EQ(uint8_t(bytes[0x280 - 0x200]), 0x00);
    EXPECT_EQ(uint8_t(bytes[0x281 - 0x200]), 0x01);
    EXPECT_EQ(uint8_t(bytes[0x200 - 0x200]), 0xFF);
    EXPECT_EQ(uint8_t(bytes[511]), 0xFF);
    // The comparison yields 1 for the device's ports and 0 elsewhere: saving reads each port once,
    // and the device sees no address outside its span.
    for (int p = 0x200; p <= 0x3FF; ++p) ASSERT_EQ(dev.reads[p], p >= 0x280 && p < 0x294);

    scanner.LoadSnapshot(dir / "freep.dat");
    ASSERT_TRUE(scanner.HasSnapshot());
    dev.value[0x285] = 0xFF;  // the board's port changes after the snapshot
    // Port 0x285 went from 5 to 0xFF, so the changed colour must win over the free one.
    for (const PortCell& c : scanner.ReadPage()) {
        SCOPED_TRACE(c.text);
        if (c.port == 0x285) {
            EXPECT_EQ(c.colour, kColourChanged);
        } else {
            EXPECT_NE(c.colour, kColourChanged);
        }
    }
}

TEST_F(Scanner, ShortSnapshotKeepsTheRestOfTheTable) {
    test::WriteBytes(dir / "freep.dat", std::string(512, '\x07'));
    scanner.LoadSnapshot(dir / "freep.dat");
    test::WriteBytes(dir / "freep.dat", std::string(3, '\xFF'));
    // Three bytes replace the entries for 0x200 to 0x202; from 0x203 on the 0x07 of the first load
    // stays.
    scanner.LoadSnapshot(dir / "freep.dat");
    EXPECT_EQ(scanner.SnapshotOf(0x202), 0xFF);
    EXPECT_EQ(scanner.SnapshotOf(0x203), 0x07);
    EXPECT_EQ(scanner.SnapshotOf(0x3FF), 0x07);

    PortScanner fresh(port);  // zero at start
    // Only the entry for 0x200 is filled; the others stay 0, which differs from the 1 that 0x281
    // reads.
    test::WriteBytes(dir / "freep.dat", std::string(1, '\xFF'));
    fresh.LoadSnapshot(dir / "freep.dat");
    auto cells = fresh.ReadPage();
    EXPECT_EQ(cells[0].colour, kColourFree);     // 0x200: 0xFF as stored
    EXPECT_EQ(cells[1].colour, kColourChanged);  // 0x201 reads 0xFF, the table holds 0
    EXPECT_EQ(cells[0x80].colour, kColourBusy);  // 0x280 reads 0, as the table
    EXPECT_EQ(cells[0x81].colour, kColourChanged);

    test::WriteBytes(dir / "freep.dat", std::string(100000, '\x01'));  // oversized
    // The load reads at most 512 bytes, so the excess never reaches the table.
    fresh.LoadSnapshot(dir / "freep.dat");
    EXPECT_EQ(fresh.SnapshotOf(0x3FF), 0x01);
    EXPECT_EQ(fresh.SnapshotOf(0x200), 0x01);
}

TEST(DosScreenText, TextsInTheTerminalsEncodingAndColours) {
    EXPECT_EQ(rtl::Cp866ToUtf8(KeyLine()), "F2 - запись    Esc - выход");
    EXPECT_EQ(rtl::Cp866ToUtf8(NoSnapshotLine()), "       Нет записи старых данных");
    // The bright colours are the upper eight of a terminal of sixteen, bold on one of eight.
    struct Case {
        uint8_t dos;
        int colours;
        short colour;
        bool bold;
    } cases[] = {{10, 256, 10, false}, {11, 16, 14, false}, {12, 256, 9, false}, {7, 256, 7, false},
                 {10, 8, 2, true},     {12, 8, 1, true},    {1, 8, 4, false}};
    // Red and blue swap their bits between the two numberings: 11 (1011) becomes 14 (1110) and 12
    // (1100) becomes 9 (1001). With eight colours, 12 becomes 1 with bold.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.dos));
        TerminalColour t = TerminalColourOf(c.dos, c.colours);
        EXPECT_EQ(t.colour, c.colour);
        EXPECT_EQ(t.bold, c.bold);
    }
    Key k;
    ASSERT_TRUE(DosKeyOf(27, k));
    // OnKey quits on Esc only when the key is not extended.
    EXPECT_FALSE(k.extended);
    EXPECT_EQ(k.code, 27);
}

}  // namespace
}  // namespace vd::dos
