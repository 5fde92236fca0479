// The settings files: layouts as read and written, bad and short files, stored methods.
#include "acq/settings.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::acq {
namespace {

using rtl::W;
using test::ReadBytes;
using test::WriteBytes;

// Ends each line with CR LF, the last one included: {"64", "32"} becomes "64\r\n32\r\n". A file
// built this way is short by whole lines, never by a cut last line.
std::string Crlf(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// Gives every test its own copy of the site, so tests may damage files freely. The settings
// functions find their files through st.WorkDir, which SetUp points at the copy; nothing is read
// until the test asks for it. space is built from site, so site has to stay declared before it.
class Settings : public ::testing::Test {
protected:
    test::ScratchSite site;
    AcqState st;
    fs::path space = site.Site() / "space";
    void SetUp() override { st.WorkDir = site.Site(); }
    // Builds a pers without its board line: 5 lines (reference voltage and four channel numbers),
    // 8 numbers 0, 0.5 ... 3.5, then "10", "1" and two gains, 17 in all. The numbers and the two
    // gains all differ, so a value read from the wrong line shows up.
    std::string Pers17() {
        std::string s;
        for (const char* l : {" 0.100", "1", "2", "3", "4"}) s += std::string(l) + "\r\n";
        for (int i = 0; i < 8; ++i) s += rtl::ExpStr(0.5 * i, 23) + "\r\n";
        s += "10\r\n1\r\n" + rtl::ExpStr(-6.1e-6, 23) + "\r\n" + rtl::ExpStr(-6.2e-6, 23) + "\r\n";
        return s;
    }
};

TEST(BoardVersion, FromTheSecondCharacterOfPersLine18) {
    // Only the second character decides, in either case for F: F gives 3; 4, a Latin M or a
    // Cyrillic one gives 1; anything else gives 2. A line too short to have a second character
    // also gives 2, and "F5" shows that an F in first place does not count.
    const struct {
        std::string line;
        uint16_t version;
    } cases[] = {{"5F", 3}, {"5f", 3}, {"x4", 1}, {"AM", 1}, {W("AМ"), 1},
                 {"5Q", 2}, {"5", 2},  {"", 2},   {"F5", 2}};
    for (const auto& c : cases) EXPECT_EQ(BoardVersionOf(c.line), c.version) << c.line;
}

TEST_F(Settings, SitePersHasTheBoardsFactoryGainsAndVersion3) {
    ReadSettings(st);
    EXPECT_DOUBLE_EQ(st.Site.RefVoltage, 0.1);
    EXPECT_EQ(st.Site.ChannelNumber[3], 4);
    // The gain is -0.4 / 65536, about -6.1035e-6, and is the same for both entries.
    EXPECT_DOUBLE_EQ(st.Site.RefGain[0], -0.4 / 65536);
    EXPECT_DOUBLE_EQ(st.Site.RefGain[1], -0.4 / 65536);
    EXPECT_EQ(st.Site.BoardVersion, 3);
    EXPECT_EQ(st.Site.RateSelect, 0);
}

TEST_F(Settings, PersOf17LinesLeavesVersion0AndReadsNoRegadc) {
    WriteBytes(space / "pers", Pers17());
    // With regadc gone, an attempt to read it would throw, so the next read succeeds only if 17
    // lines really skip it.
    fs::remove(space / "regadc");
    // A marker: 7 must survive the read, which shows that RateSelect is left alone rather than
    // reset to 0.
    st.Site.RateSelect = 7;
    ReadSettings(st);
    EXPECT_EQ(st.Site.BoardVersion, 0);
    EXPECT_EQ(st.Site.RateSelect, 7);
    // The last of the eight numbers, i = 7 or 3.5, lands in ZeroTerm[3].
    EXPECT_DOUBLE_EQ(st.Site.ZeroTerm[3], 0.5 * 7);
    EXPECT_DOUBLE_EQ(st.Site.RefGain[1], -6.2e-6);
    // The 18th line alone turns the same pers into one that depends on regadc, which is still
    // removed at this point.
    WriteBytes(space / "pers", Pers17() + "5F\r\n");
    EXPECT_THROW(ReadSettings(st), rtl::InOutError);  // now regadc is needed
    WriteBytes(space / "regadc", "5\r\n");
    ReadSettings(st);
    EXPECT_EQ(st.Site.RateSelect, 5);
}

TEST_F(Settings, MissingOrShortFilesAreTheRunTimesError) {
    const struct {
        const char* file;
        std::string content;  // empty: the file is removed
    } cases[] = {
        {"pers", ""},    {"pers", Crlf({" 0.100", "1", "2"})}, {"regim.dat", Crlf({"1", "2", "3"})},
        {"rsv.dat", ""}, {"startbit", Crlf({"64", "32"})},     {"uslow.dat", Crlf({"?"})}};
    for (const auto& c : cases) {
        // Each case breaks one file in a site of its own, so the error can come from no earlier
        // case.
        test::ScratchSite fresh;
        AcqState s;
        s.WorkDir = fresh.Site();
        const fs::path p = fresh.Site() / "space" / c.file;
        if (c.content.empty())
            fs::remove(p);
        else
            WriteBytes(p, c.content);
        // pers is read by ReadSettings and the other files by LoadConditionsFiles; the lambda
        // picks the reader that meets the broken file.
        auto read = [&] {
            if (std::string(c.file) == "pers")
                ReadSettings(s);
            else
                LoadConditionsFiles(s);
        };
        EXPECT_THROW(read(), rtl::InOutError) << c.file;
    }
}

// A broken installation names the first broken file in reading order: the lines of regim.dat
// and of a stored method are taken in turn with the list items they point at, and what was
// read before the break stays in the channel.
TEST_F(Settings, TheFirstBrokenFileInReadingOrderIsNamed) {
    const std::vector<std::string> regim = rtl::ReadLines(space / "regim.dat");
    const std::string method = W("Природный газ");
    std::vector<std::string> stored = rtl::ReadLines(space / "metn");
    stored.erase(stored.begin());  // from the head of the first method on
    // regim.dat holds rows in pairs, A then B. Three lines end inside row 2, so regim.dat is
    // named; five lines reach row 3 of A, whose item is looked up in the removed gas before the
    // missing sixth line is noticed. A method has one line per row here: two lines stop before row
    // 3 and name metn, three reach it and name gas.
    const struct {
        bool method;
        std::size_t lines;  // of regim.dat, or of the method after its head
        const char* named;
    } cases[] = {{false, 3, "regim.dat"}, {false, 5, "gas"}, {true, 2, "metn"}, {true, 3, "gas"}};
    for (const auto& c : cases) {
        test::ScratchSite fresh;
        AcqState s;
        s.WorkDir = fresh.Site();
        const fs::path sp = fresh.Site() / "space";
        if (c.method) {
            // Has to run while gas still exists: this call stands outside the try, and a missing
            // list file would throw here instead of in the method load under test.
            LoadConditionsFiles(s);
            std::string cut = "#" + method + "\r\n";
            for (std::size_t i = 0; i < c.lines; ++i) cut += stored[i] + "\r\n";
            WriteBytes(sp / "metn", cut);
        } else {
            rtl::WriteLines(sp / "regim.dat", {regim.begin(), regim.begin() + c.lines});
        }
        fs::remove(sp / "gas");
        try {
            c.method ? LoadConditionsMethod(s, 1, method) : LoadConditionsFiles(s);
            // Reached only when the load did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.named;
        } catch (const rtl::InOutError& e) {
            EXPECT_EQ(fs::path(e.FileName()).filename(), c.named) << e.what();
        }
        // The 2 comes from the first line taken, ahead of the break in all four cases.
        EXPECT_EQ(s.Channel[c.method ? 1 : 0].Regime[1], 2) << c.named;
    }
}

TEST_F(Settings, ConditionsReadAndWrittenBackByteForByte) {
    const char* files[] = {"uslow.dat", "regim.dat", "regimc.dat", "rsv.dat", "startbit"};
    std::vector<std::string> before;
    // The bytes are kept before the load, so the comparison at the end covers reading and writing
    // together.
    for (const char* f : files) before.push_back(ReadBytes(space / f));
    LoadConditionsFiles(st);
    EXPECT_EQ(st.RowLabel[2].str(), W("Диапазон усилителя"));
    EXPECT_EQ(st.Cells[0].Row[RowMethod], W("Природный газ"));
    EXPECT_EQ(st.Cells[0].Row[RowDetector], W("ПИД (пламенно-ионизационный)"));  // detect line 2
    EXPECT_EQ(st.Cells[0].Row[6], "150");
    EXPECT_EQ(st.Cells[0].Row[RowDuration], "  10.0");
    EXPECT_EQ(st.Cells[2].Row[RowPolarity], "  +");
    EXPECT_EQ(st.Cells[2].Row[RowStartButton], "3");
    EXPECT_EQ(st.Cells[3].Row[RowDataFolder], "kanal_d");
    SaveConditions(st);
    for (std::size_t i = 0; i < std::size(files); ++i)
        EXPECT_CP1251_EQ(before[i], ReadBytes(space / files[i]));
}

TEST_F(Settings, RegimeValuesAsUnsignedImagesAndNonNumbers) {
    LoadConditionsFiles(st);
    std::vector<std::string> l = rtl::ReadLines(space / "regim.dat");
    // The line index is 2 * (row - 1) + channel: row 6 of A is 2 * 5 + 0 = 10, and B follows at
    // 11. 65535 is the unsigned image of the 16-bit value -1 and is written back in the same form.
    l[10] = "65535";  // row 6 of A
    l[11] = "abc";    // row 6 of B
    rtl::WriteLines(space / "regim.dat", l);
    // The state already holds the values of the first load, so the -1 and the 0 below must come
    // from this one. Text that is no number does not survive a save: "abc" comes back as "0".
    LoadConditionsFiles(st);
    EXPECT_EQ(st.Channel[0].Regime[6], -1);
    EXPECT_EQ(st.Channel[1].Regime[6], 0);
    SaveConditions(st);
    EXPECT_EQ(rtl::ReadLines(space / "regim.dat")[10], "65535");
    EXPECT_EQ(rtl::ReadLines(space / "regim.dat")[11], "0");
}

TEST_F(Settings, CalibrationRewritesPersKeepingTheOldOne) {
    ReadSettings(st);
    const std::string old = ReadBytes(space / "pers");
    // The new gains are put in Calibration, not in Site.RefGain; the rewrite takes them from
    // there, and reading the file brings them back as RefGain.
    st.Calibration.Gain[0] = -6.11e-6;
    st.Calibration.Gain[1] = -6.09e-6;
    st.Site.ZeroTerm[0] = st.Site.ZeroTerm[2] = 1.25e-4;
    for (int round = 0; round < 2; ++round) {  // the first time without a pers.bak
        EXPECT_EQ(fs::exists(space / "pers.bak"), round == 1);
        WritePers(st);
        const std::vector<std::string> l = rtl::ReadLines(space / "pers");
        ASSERT_EQ(l.size(), 18u);
        EXPECT_EQ(l[0], " 0.100");
        EXPECT_EQ(l[4], "4");
        // ZeroTerm[0] stands at index 9, after five head lines and four more numbers. The text is
        // 23 characters wide, and its first place holds a blank or the minus sign, as the gain at
        // index 15 shows.
        EXPECT_EQ(l[9], " 1.25000000000000E-0004");
        EXPECT_EQ(l[13], "10");
        EXPECT_EQ(l[14], "1");
        EXPECT_EQ(l[15], "-6.11000000000000E-0006");
        EXPECT_EQ(l[17], "5F");
    }
    EXPECT_NE(ReadBytes(space / "pers.bak"), old);  // the second rewrite kept the first
    // A fresh state proves that the values come from the file and not from what st still holds in
    // memory.
    AcqState again;
    again.WorkDir = site.Site();
    ReadSettings(again);
    EXPECT_DOUBLE_EQ(again.Site.RefGain[0], -6.11e-6);
    EXPECT_EQ(again.Site.BoardVersion, 3);
}

TEST_F(Settings, MethodStoredLoadedAndDeleted) {
    LoadConditionsFiles(st);
    const std::string metn = ReadBytes(space / "metn");
    // "?" is not accepted as a method name: the call returns without an error and metn keeps its
    // bytes.
    SaveConditionsMethod(st, 0, "?");
    EXPECT_EQ(ReadBytes(space / "metn"), metn);
    st.Cells[1].Row[RowGas] = W("новый газ");  // not in "gas": stored as its count + 1
    st.Channel[1].ChannelFactor = 2.5;
    st.Channel[1].Duration = 300;
    st.Channel[1].Polarity = 1;
    SaveConditionsMethod(st, 1, W("Проверка"));
    // metn ends with a lone "#", and a save appends right behind it. The added part therefore
    // starts with the bare name, which completes the "#name" head, and ends with the "#" that
    // waits for the next method.
    const std::string added = ReadBytes(space / "metn").substr(metn.size());
    std::string expected = W("Проверка") + "\r\n";
    // Rows 1 to 12 in order. The third is the gas: the list has 4 items, so the unknown text is
    // stored as 4 + 1 = 5.
    const char* rows[12] = {"    1", "0",  "    5", "    2", "    1", "100",
                            "150",   "30", "0",     "0",     "100",   "    2"};
    for (const char* r : rows) expected += std::string(r) + "\r\n";
    for (int i = 0; i < 4; ++i) expected += "    2\r\n";
    expected += "  2.5\r\n300\r\n1\r\n1\r\n1\r\n1\r\n1\r\n#";
    EXPECT_CP1251_EQ(expected, added);
    EXPECT_EQ(MethodNames(st).size(), 4u);  // two, the new one and the trailing "#"

    // Loaded into another channel than the one it was saved from, so the values can only have come
    // through the file.
    LoadConditionsMethod(st, 3, W("Проверка"));
    EXPECT_EQ(st.Channel[3].Regime[3], 5);
    EXPECT_EQ(st.Cells[3].Row[RowGas], "");  // line 5 of "gas" does not exist
    EXPECT_EQ(st.Cells[3].Row[6], "100");
    EXPECT_EQ(st.Channel[3].Duration, 300);
    EXPECT_EQ(st.Cells[3].Row[RowDuration], "  5.0");
    EXPECT_EQ(st.Cells[3].Row[RowPolarity], "  -");
    EXPECT_DOUBLE_EQ(st.Channel[3].ChannelFactor, 2.5);

    // Deleting the last method restores metn to the byte, while metn.bak holds the file as it was
    // just before the deletion.
    DeleteMethod(st, W("Проверка"));
    EXPECT_CP1251_EQ(metn, ReadBytes(space / "metn"));
    EXPECT_EQ(ReadBytes(space / "metn.bak"), metn + added);
    DeleteMethod(st, W("Природный газ"));
    const std::string left = ReadBytes(space / "metn");
    // A stored method takes 24 lines: its head, 12 rows, 4 numbers, the factor, the duration and 5
    // more. The closing "#" must stay, because the next save builds its head on it.
    EXPECT_EQ(rtl::ReadLines(space / "metn").size(),
              rtl::ReadLines(space / "metn.bak").size() - 24);
    EXPECT_EQ(left.substr(left.size() - 3), "\r\n#");
}

// A rewrite that cannot be written (its temporary name taken by a folder) fails with the run
// time's error and leaves the old file and its backup as they were.
TEST_F(Settings, FailedRewriteLeavesTheOldFile) {
    ReadSettings(st);
    // Marker texts: a backup replaced before the rewrite failed would show up as a copy of the
    // current file.
    WriteBytes(space / "pers.bak", "old bak");
    WriteBytes(space / "metn.bak", "old metn bak");
    const std::string pers = ReadBytes(space / "pers");
    const std::string metn = ReadBytes(space / "metn");
    for (const char* file : {"pers", "metn"})  // read-only: their rewrites are refused
        fs::permissions(space / file,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    // A changed gain makes the new pers differ from the old one, so a rewrite that went through
    // despite the error could not look like an untouched file.
    st.Calibration.Gain[0] = -7e-6;
    EXPECT_THROW(WritePers(st), rtl::InOutError);
    EXPECT_THROW(DeleteMethod(st, W("Природный газ")), rtl::InOutError);
    EXPECT_EQ(ReadBytes(space / "pers"), pers);
    EXPECT_EQ(ReadBytes(space / "pers.bak"), "old bak");
    EXPECT_EQ(ReadBytes(space / "metn"), metn);
    EXPECT_EQ(ReadBytes(space / "metn.bak"), "old metn bak");
}

TEST_F(Settings, TypedListItemIsAppendedEvenWhenItIsThere) {
    // The count is taken before the append; the returned number must be one past it, although the
    // same text already stands at 2.
    const int n = int(ReadList(st, 3).size());
    EXPECT_EQ(AppendListItem(st, 3, W("азот")), n + 1);
    EXPECT_EQ(ListItem(st, 3, n + 1), W("азот"));
    EXPECT_EQ(ListPosition(st, 3, W("азот")), 2);  // the first of the two
    // The append has to finish the open line first, or the two items would run together as
    // "twothree".
    WriteBytes(space / "sm", "one\r\ntwo");        // no line end after the last item
    EXPECT_EQ(AppendListItem(st, 12, "three"), 3);
    EXPECT_EQ(ReadBytes(space / "sm"), "one\r\ntwo\r\nthree\r\n");
    // Here the half line end must neither stay in the item as "two\r" nor add an empty item
    // between the two.
    WriteBytes(space / "sm", "one\r\ntwo\r");  // cut between the CR and the LF
    EXPECT_EQ(AppendListItem(st, 12, "three"), 3);
    EXPECT_EQ(ReadList(st, 12), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(Settings, GarbageFilesReadAsDefinedValuesOrTheRunTimesError) {
    std::string binary;
    // 7919 is odd, so its multiples modulo 256 pass through all 256 byte values, among them NUL,
    // CR and LF, and repeat about 19 times in 5000 bytes.
    for (int i = 0; i < 5000; ++i) binary += char((i * 7919) & 0xFF);
    // The NUL string needs the count constructor, since a literal would end at its first NUL. The
    // 300000 characters without a line end press on the length limits checked below.
    const std::string inputs[] = {binary, std::string(300000, 'x'), std::string(100, '\0'),
                                  "\r\n\r\n\r\n", "#\r\n#\r\n#"};
    for (const char* file : {"pers", "regim.dat", "rsv.dat", "uslow.dat", "startbit", "metn"}) {
        for (const std::string& in : inputs) {
            test::ScratchSite fresh;
            AcqState s;
            s.WorkDir = fresh.Site();
            WriteBytes(fresh.Site() / "space" / file, in);
            // Only InOutError is accepted; another exception leaves the test body and fails it.
            // After a throw the remaining reads are skipped, yet the length limits must still hold
            // for whatever the state then contains.
            try {
                ReadSettings(s);
                LoadConditionsFiles(s);
                for (const std::string& n : MethodNames(s)) LoadConditionsMethod(s, 0, n);
            } catch (const rtl::InOutError&) {
                // a short file: the run time's error, nothing else
            }
            EXPECT_LE(s.Channel[0].ConditionsMethodName.size(), 32u);
            EXPECT_LE(s.Channel[0].RunNote.size(), 80u);
            EXPECT_LE(s.Channel[3].DataFolder.size(), 8u);
        }
    }
}

TEST_F(Settings, DataFolders) {
    // Temporaries a killed run left in "space" and a data folder go when the settings are read.
    const fs::path leftovers[] = {space / ".vdtmp-killed00",
                                  site.Site() / "data" / "kanal_a" / ".vdtmp-killed01"};
    for (const fs::path& p : leftovers) {
        WriteBytes(p, "half");
        // The files are dated an hour back, so the clean-up meets them as old ones and not as
        // files just being written.
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    LoadConditionsFiles(st);
    for (const fs::path& p : leftovers) EXPECT_FALSE(fs::exists(p)) << p;
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(DataFolderExists(st, c));
    st.Channel[2].DataFolder = "nowhere";
    EXPECT_FALSE(DataFolderExists(st, 2));
    // A folder of "rsv.dat" is an entry of DATA: runs never go out of the site.
    for (const char* outside : {"../../..", "..", "/tmp", "a/../.."}) {
        st.Channel[2].DataFolder = outside;
        EXPECT_FALSE(DataFolderExists(st, 2)) << outside;
        EXPECT_THROW(ChannelFolder(st, 2), rtl::InOutError) << outside;
    }
    // "." stays inside and means DATA itself, so it is allowed, unlike "..", even though the list
    // of names below offers both.
    st.Channel[2].DataFolder = ".";
    EXPECT_EQ(ChannelFolder(st, 2), DataDir(st));
    const std::vector<std::string> names = DataFolderNames(st);
    EXPECT_EQ(names[0], ".");
    EXPECT_EQ(names[1], "..");
    EXPECT_NE(std::find(names.begin(), names.end(), "kanal_c"), names.end());
}

}  // namespace
}  // namespace vd::acq
