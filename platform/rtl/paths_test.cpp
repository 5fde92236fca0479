/*
 * Runs the path functions against real folders and files made in a temporary folder, with most
 * checks laid out as tables of input and expected result. W turns a UTF-8 literal into the cp1251
 * text that masks and typed names are made of, while expected host names stay in UTF-8. State of
 * the process that a test changes, the current folder or VD_DRIVE_C, is put back by DirGuard or by
 * the DriveCFolder fixture. Some tests build on their own earlier steps, since the first DriveC()
 * call creates files that later lines rename or overwrite.
 */
#include "paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "codepage.h"
#include "files.h"
#include "tests/support/testsupport.h"

namespace vd::rtl {
namespace {

using test::TempDir;
using test::WriteBytes;

TEST(Masks, MatchWithoutCase) {
    const struct {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"H5a.hrm", "*.HRM", true},
        {"H5A.HRM", "*.hrm", true},
        {"H5a.hrmx", "*.hrm", false},
        {"README", "*.*", true},
        {"a.b.c", "*.*", true},
        {"", "*.*", true},
        {"H12B.HRM", "H??B.*", true},
        {"H1B.HRM", "H??B.*", false},
        {"metod", "metod.*", true},
        {"x.grd", "*", true},
        {"abc", "a*c*", true},
        {"abd", "a*c", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
    // Cyrillic names fold too.
    EXPECT_TRUE(MatchMask(W("Проба.TXT"), W("ПРО*.txt")));
    // The mask is one character short: '?' takes the first letter and the next three match, then
    // the fifth letter of the name meets the point.
    EXPECT_FALSE(MatchMask(W("Проба.txt"), W("?РОБ.txt")));
}

TEST(HostNames, Cp1251NamesBecomeUtf8AndBack) {
    const struct {
        const char* utf8;  // as the host names it
    } cases[] = {{"H5a.hrm"}, {"Нефть"}, {"Газ 2024/Проба №1.hrm"}, {"Ёлка ёж"}, {"Ґ є ї"},
                 {""}};
    // Both directions are checked for one name, so a loss in either conversion shows; the empty
    // name converts to itself.
    for (const auto& c : cases) {
        const std::string cp = W(c.utf8);
        EXPECT_EQ(HostPathOf(cp).native(), c.utf8);
        EXPECT_EQ(Cp1251NameOf(c.utf8), cp) << c.utf8;
    }
    // Names cp1251 cannot spell have no cp1251 name, rather than a '?' standing for another.
    for (const char* bad : {"日本.hrm", "aÿ", "Ð", "Ω.txt", "?.hrmâ"}) {
        // The literal '?' in the last name is spellable; it is the accented letter after it that
        // makes the conversion back differ from the input.
        EXPECT_FALSE(TryCp1251NameOf(bad)) << bad;
        EXPECT_THROW(Cp1251NameOf(bad), InOutError) << bad;
    }
}

TEST(CaseInsensitivePaths, RussianNamesOnTheHost) {
    TempDir t;
    std::filesystem::create_directories(t / "data" / "Нефть");
    WriteBytes(t / "data" / "Нефть" / "Проба.HRM", "1");
    WriteBytes(t / "data" / "Нефть" / "яблоко.hrm", "2");
    WriteBytes(t / "data" / "Нефть" / "Ёж.hrm", "3");
    WriteBytes(t / "data" / "Нефть" / "b.hrm", "4");
    WriteBytes(t / "data" / "Нефть" / "?.hrm", "5");
    // Were the missing character replaced by '?', this file would pass for the real "?.hrm" beside
    // it and the listing below would show that name twice.
    WriteBytes(t / "data" / "Нефть" / "日.hrm", "6");  // no cp1251 name
    const struct {
        const char* cp1251Path;
        const char* found;  // host path below t, "" when none
    } cases[] = {
        {"DATA/НЕФТЬ/проба.hrm", "data/Нефть/Проба.HRM"},
        {"data/нефть/ЯБЛОКО.HRM", "data/Нефть/яблоко.hrm"},
        {"data/нефть/ёж.hrm", "data/Нефть/Ёж.hrm"},
        {"data/Нефть/?.hrm", "data/Нефть/?.hrm"},
        {"data/НЕФТ/проба.hrm", ""},
    };
    // The temporary folder's own part of the path is given exactly; only the components below it
    // need the search without case.
    for (const auto& c : cases) {
        const auto f = FindPath(t / HostPathOf(W(c.cp1251Path)));
        if (*c.found)
            EXPECT_EQ(f, t / c.found) << c.cp1251Path;
        else
            EXPECT_FALSE(f) << c.cp1251Path;
    }
    using V = std::vector<std::string>;
    // The order is that of the upper-cased cp1251 bytes: '?' is 3F, B is 42, Ё is A8, П is CF and
    // Я is DF, so Ё comes before П and not after Е as in the alphabet.
    EXPECT_EQ(ListFolder(t / "DATA" / "НЕФТЬ", "*.hrm"),
              (V{"?.hrm", "b.hrm", "Ёж.hrm", "Проба.HRM", "яблоко.hrm"}));
    EXPECT_EQ(ListFolder(t / "data" / "Нефть", W("П*.*")), V{"Проба.HRM"});
    // Each '?' stands for one cp1251 byte, so six of them fit the six letters of this name; in
    // UTF-8 the same letters take twelve bytes.
    EXPECT_EQ(ListFolder(t / "data" / "Нефть", W("??????.HRM")), V{"яблоко.hrm"});
    EXPECT_EQ(ListFolder(t / "data", W("НЕФ*"), false, true), V{"Нефть"});
}

TEST(CaseInsensitivePaths, FindEveryComponentAndPreferTheExactName) {
    TempDir t;
    std::filesystem::create_directories(t / "Space" / "Data");
    WriteBytes(t / "Space" / "Data" / "H5a.HRM", "x");
    WriteBytes(t / "Space" / "Метод.trp", "m");
    // These two names can only exist side by side on a file system that tells case apart.
    WriteBytes(t / "both", "lower");
    WriteBytes(t / "BOTH", "upper");

    EXPECT_EQ(FindPath(t / "space" / "data" / "h5a.hrm"), t / "Space" / "Data" / "H5a.HRM");
    EXPECT_EQ(FindPath(t / "SPACE" / HostPathOf(W("МЕТОД.TRP"))), t / "Space" / "Метод.trp");
    EXPECT_EQ(FindPath(t / "space" / "мЕТОД.trp"), t / "Space" / "Метод.trp");
    EXPECT_EQ(FindPath(t / "BOTH"), t / "BOTH");  // the exact name first
    // Both entries fold to the same name, so the unfolded bytes decide: 'B' (42) sorts before 'b'
    // (62), whatever order the folder is read in.
    EXPECT_EQ(FindPath(t / "Both"), t / "BOTH");  // of two, the first without case
    EXPECT_FALSE(FindPath(t / "space" / "nodir" / "h5a.hrm"));
    EXPECT_FALSE(FindPath(""));
    EXPECT_TRUE(Exists(t / "SPACE" / "DATA"));
    EXPECT_FALSE(Exists(t / "SPACE" / "new.txt"));
    // The case-insensitive folder plus the new name; a wholly missing path stays as given.
    EXPECT_EQ(Resolve(t / "SPACE" / "new.txt"), t / "Space" / "new.txt");
    EXPECT_EQ(Resolve(t / "x" / "y"), t / "x" / "y");

    // The guard notes the current folder when it is built, so it has to stand before ChDir.
    // Declared after t, it is also destroyed first, and the process leaves the temporary folder
    // before t goes.
    DirGuard g;
    ChDir(t.path());
    // A relative path is searched from the current folder, and the result stays relative, with no
    // "./" put in front.
    EXPECT_EQ(FindPath("space/DATA/h5a.hrm"), std::filesystem::path("Space/Data/H5a.HRM"));
}

TEST(CaseInsensitivePaths, FolderListingWithMaskSortedWithoutCase) {
    TempDir t;
    for (const char* n : {"b.HRM", "A.hrm", "c.txt", "a2.HRM", "noext"}) WriteBytes(t / n, "");
    std::filesystem::create_directories(t / "Sub.hrm");
    using V = std::vector<std::string>;
    // The point (2E) sorts before the digit 2 (32), which puts "A.hrm" ahead of "a2.HRM".
    EXPECT_EQ(ListFolder(t.path(), "*.hrm"), (V{"A.hrm", "a2.HRM", "b.HRM"}));
    // "noext" counts although it has no point; the folder Sub.hrm does not, as folders are off by
    // default.
    EXPECT_EQ(ListFolder(t.path(), "*.*").size(), 5u);
    EXPECT_EQ(ListFolder(t.path(), "*.HRM", false, true), (V{"Sub.hrm"}));
    EXPECT_EQ(ListFolder(t.path(), "*.HRM", true, true),
              (V{"A.hrm", "a2.HRM", "b.HRM", "Sub.hrm"}));
    // A missing folder gives an empty list, while one that exists but cannot be read throws.
    EXPECT_TRUE(ListFolder(t / "missing").empty());
    EXPECT_EQ(ListFolder(t / "SUB.HRM"), V{});  // found without case, empty
}

// Points VD_DRIVE_C at a folder "c" that does not exist yet inside a temporary folder, so that
// DriveC() has to create it and the user's own drive stays out of the tests.
class DriveCFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied, because the pointer from getenv may not outlive the setenv that
        // follows.
        if (const char* old = std::getenv("VD_DRIVE_C")) old_ = old;
        ::setenv("VD_DRIVE_C", (t_ / "c").c_str(), 1);
    }
    void TearDown() override {
        if (old_)
            ::setenv("VD_DRIVE_C", old_->c_str(), 1);
        else
            ::unsetenv("VD_DRIVE_C");
    }
    TempDir t_;
    // Empty when the variable was not set at all, which TearDown must tell from a variable set to
    // an empty text.
    std::optional<std::string> old_;
};

// Names from settings files are held to what a name typed into the chooser must be: one entry
// of its folder, shown on one line. A refusal names what was read, control bytes escaped.
TEST(SettingsNames, OnlyPlainNamesAreEntriesOfTheirFolder) {
    const struct {
        // A std::string with a given length, so that the row with a NUL inside keeps all its 8
        // bytes; a plain literal would end at "cal".
        std::string name;
        bool plain;
    } cases[] = {{"uvs1.grd", true},
                 {"a.b.c", true},
                 {"", false},
                 {".", false},
                 {"..", false},
                 {"../../..", false},
                 {"/etc/passwd", false},
                 {"a\\b", false},
                 {"x..grd", false},
                 {std::string("cal\0.grd", 8), false},
                 {"H1\na.hrm", false},
                 {"tab\tname", false}};
    test::TempDir t;
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlainName(c.name), c.plain) << c.name;
        if (c.plain) {
            EXPECT_EQ(EntryOf(t.path(), c.name), t / c.name);
            continue;
        }
        // Caught by hand rather than with EXPECT_THROW, so that the code and the message can be
        // looked at too.
        try {
            EntryOf(t.path(), c.name);
            ADD_FAILURE() << c.name << " taken";
        } catch (const InOutError& e) {
            EXPECT_EQ(e.Code(), InOutError::BadName) << c.name;
            // A line feed in the name is shown as the four characters \x0A, so the message stays
            // on one line.
            EXPECT_EQ(std::string(e.what()).find_first_of("\n\t"), std::string::npos);
        }
    }
    EXPECT_TRUE(IsCleanPath("/home/lab/data/samples"));
    EXPECT_FALSE(IsCleanPath(std::string("/home/lab\0/etc", 14)));

    // A name no list line can show is left out of listings, as a name cp1251 cannot spell.
    test::WriteBytes(t / "H1\na.hrm", "x");
    test::WriteBytes(t / "H2a.hrm", "x");
    EXPECT_EQ(ListFolder(t.path(), "*.HRM"), std::vector<std::string>{"H2a.hrm"});
}

TEST_F(DriveCFolder, FixedLocationsLiveBelowIt) {
    const auto c = t_ / "c";
    EXPECT_EQ(DriveC(), c);
    EXPECT_TRUE(std::filesystem::is_directory(c));  // created on first use
    EXPECT_EQ(VdDocDir(), c / "vddoc");
    EXPECT_EQ(BufAdrPath(), c / "bufadr");
    EXPECT_EQ(AutoexecPath(), c / "autoexec.bat");
    // The batch file is there to rename because the first DriveC() call above made it; the drive
    // is no longer empty, so later calls add no second one.
    std::filesystem::rename(c / "autoexec.bat", c / "AUTOEXEC.BAT");
    EXPECT_EQ(AutoexecPath(), c / "AUTOEXEC.BAT");  // an existing name without case

    // Only the letter C is mapped to the drive folder: "d:\data" merely has its separator turned.
    // "C:" and "c:\" leave nothing after the drive and give the folder itself.
    const struct {
        const char* dos;
        std::filesystem::path host;
    } cases[] = {
        {"c:\\vddoc", c / "vddoc"},
        {"C:\\bufadr", c / "bufadr"},
        {"c:\\autoexec.bat", c / "autoexec.bat"},
        {"C:", c},
        {"c:\\", c},
        {"c:\\vddoc\\prot.htm", c / "vddoc" / "prot.htm"},
        {"space\\metod", "space/metod"},
        {"d:\\data", "d:/data"},
    };
    for (const auto& k : cases) EXPECT_EQ(HostPath(k.dos), k.host) << k.dos;
}

// A drive C: that is missing or an empty folder starts with a start-up batch file; one in use
// keeps what it has, also without a batch file.
TEST_F(DriveCFolder, ANewDriveGetsAStartUpBatchFile) {
    const auto c = t_ / "c";
    const auto batch = c / "autoexec.bat";
    const struct {
        const char* what;
        // Runs after the drive folder has been removed, and so sets the whole state that DriveC()
        // meets.
        std::function<void()> before;
        bool made;
    } cases[] = {
        {"missing", [] {}, true},
        {"empty", [&] { std::filesystem::create_directories(c); }, true},
        {"in use", [&] { std::filesystem::create_directories(c / "vddoc"); }, false},
    };
    for (const auto& k : cases) {
        std::filesystem::remove_all(c);
        k.before();
        EXPECT_EQ(DriveC(), c) << k.what;
        ASSERT_EQ(std::filesystem::exists(batch), k.made) << k.what;
        if (!k.made) continue;
        const std::string text = ReadAll(batch);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << k.what;
        // The file now differs from the start-up text, so a second write by DriveC() would show.
        WriteBytes(batch, "mode con\r\n");
        DriveC();
        EXPECT_EQ(ReadAll(batch), "mode con\r\n") << "an existing file is kept";
    }
}

TEST_F(DriveCFolder, DefaultIsBelowHome) {
    ::unsetenv("VD_DRIVE_C");
    // HOME is not covered by the fixture, so the test keeps a copy itself; VD_DRIVE_C, unset
    // above, is put back by TearDown.
    const char* home = std::getenv("HOME");
    std::optional<std::string> oldHome;
    if (home) oldHome = home;
    ::setenv("HOME", t_.path().c_str(), 1);
    EXPECT_EQ(DriveC(), t_ / ".local" / "share" / "vedalit" / "c");
    EXPECT_TRUE(std::filesystem::is_directory(t_ / ".local" / "share" / "vedalit" / "c"));
    if (oldHome) ::setenv("HOME", oldHome->c_str(), 1);
}

TEST(WorkingFolder, GuardMakesItCurrentAgain) {
    TempDir t;
    const auto before = CurrentDir();
    {
        DirGuard g;
        ChDir(t.path());
        // The system reports the current folder with symbolic links resolved, so the expected path
        // must be resolved as well.
        EXPECT_EQ(CurrentDir(), std::filesystem::canonical(t.path()));
        // A failed change leaves the current folder as it was, and the guard still returns to the
        // first one.
        EXPECT_THROW(ChDir(t / "missing"), InOutError);
    }
    EXPECT_EQ(CurrentDir(), before);
}

// The cut is at the last separator of either kind: "a\b/c" gives "a\b" and "c", and a path ending
// in a separator has an empty name.
TEST(PathCuts, FolderAndNameAtEitherSeparator) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"c:\\vddoc\\prot.htm", "c:\\vddoc", "prot.htm"},
        {"/work/site/space/metod", "/work/site/space", "metod"},
        {"H5a.hrm", "", "H5a.hrm"},
        {"data/", "data", ""},
        {"a\\b/c", "a\\b", "c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(NameOf(c.path), c.name) << c.path;
    }
}

}  // namespace
}  // namespace vd::rtl
