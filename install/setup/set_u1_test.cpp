/*
 * Checks setup from its plain functions up to the whole window. The first tests call the clock,
 * delay and batch file functions directly, with tables of inputs and expected results. The window
 * tests then run FormCreate and a button against a scratch site with its own drive C:, and compare
 * the files, the current folder and the message boxes afterwards. A test that expects a box queues
 * its answer before the action that opens it. FormCreate comes first in each window test, since
 * the buttons rely on the folder it records.
 */
#include "install/setup/set_u1.h"

#include <gtest/gtest.h>

#include "install/setup/installer.h"
#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::setup {
namespace {

using rtl::W;
namespace fs = std::filesystem;

// Worked values: 200 gives 34 * 0.1 + 7 = 10.4, so 10; 150 gives 50 * 4 / 66 + 3 = 6.03, so 6; 1
// gives -29 * 2 / 70 + 1 = 0.17, so 0. The ties are 171 at 7.5 and 181 at 8.5, and both round to
// 8. 2646 reaches 255 exactly, while 2656 would be 256 and is capped.
TEST(SetupDelayFactor, BandsOfTheClockWithHalvesToEvenWithinTheByte) {
    struct Case {
        const char* edit2;
        uint16_t mhz, factor;
    } cases[] = {
        {"150", 150, 6}, {"200", 200, 10},       {"100", 100, 3},   {"66", 66, 2},
        {"0", 150, 6},   {"", 150, 6},           {"abc", 150, 6},   {"171", 171, 8},
        {"181", 181, 8}, {"166", 166, 7},        {"167", 167, 7},   {"30", 30, 1},
        {"1", 1, 0},     {"65535", 65535, 255},  {"65536", 65535, 255}, {"70000", 65535, 255},
        {"-5", 150, 6},  {"2636", 2636, 254},    {"2646", 2646, 255},   {"2656", 2656, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit2);
        EXPECT_EQ(ClockMHz(c.edit2), c.mhz);
        // The factor is taken from the cleaned clock, as Button1Click does through WriteSettings;
        // "abc" therefore gives the factor of 150, not of 0.
        EXPECT_EQ(DelayFactor(ClockMHz(c.edit2)), c.factor);
    }
}

TEST(SetupBatchFile, DriverLinesGoBeforeTheFirstModeConOrAtTheEnd) {
    const std::vector<std::string> three = {"cd /w", "vdtsr.exe", "cd C:\\"};
    // Builds the expected result: the lines before the insertion point, the driver's three, then
    // the rest. Both lists are taken by value, so head can be extended in place.
    auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), three.begin(), three.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        const char* what;
        std::vector<std::string> in, out;
    } cases[] = {
        {"third line first with mode con",
         {"@echo off", "path c:\\dos", "mode con codepage prepare", "mode con cp select=866"},
         with({"@echo off", "path c:\\dos"},
              {"mode con codepage prepare", "mode con cp select=866"})},
        {"no mode con",
         {"@echo off", "MODE CON cp select=866"},
         with({"@echo off", "MODE CON cp select=866"}, {})},
        {"empty batch file", {}, three},
        {"mode con on the first line", {"  mode con"}, with({}, {"  mode con"})},
    };
    // The table pins the search rule: the first match wins, upper case does not match, and "mode
    // con" may stand anywhere in its line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InsertDriverLines(c.in, "/w"), c.out);
    }
    // The 83-character limit applies to the folder alone; the "cd " in front is not counted.
    std::string longDir(90, 'x');
    EXPECT_EQ(InsertDriverLines({}, longDir)[0], "cd " + std::string(83, 'x'));
}

// Byte for byte survival is promised for the backup. The edited file has its line ends made
// uniform: a lone LF becomes CR LF, and a last line without an end gains one.
TEST(SetupBatchFile, EveryByteOfTheOldFileSurvivesTheEdit) {
    test::TempDir d;
    const std::string longLine(100000, 'x');  // beyond any line limit of a text reader
    // The stray bytes include a zero, so that string is built with an explicit length of 5;
    // without it the text would stop at the zero.
    struct Case {
        const char* what;
        std::string old, edited;
    } cases[] = {
        {"LF line ends and no end on the last line", "a\nmode con\nb",
         "a\r\ncd /w\r\nvdtsr.exe\r\ncd C:\\\r\nmode con\r\nb\r\n"},
        {"an overlong line and stray bytes", longLine + "\r\n" + std::string("\x1A\x00\xFF\r\n", 5),
         longLine + "\r\n" + std::string("\x1A\x00\xFF\r\n", 5) +
             "cd /w\r\nvdtsr.exe\r\ncd C:\\\r\n"},
        {"empty file", "", "cd /w\r\nvdtsr.exe\r\ncd C:\\\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteBytes(d / "autoexec.bat", c.old);
        EditAutoexec(d / "autoexec.bat", "/w");
        EXPECT_EQ(test::ReadBytes(d / "autoexec.bak"), c.old);
        EXPECT_EQ(test::ReadBytes(d / "autoexec.bat"), c.edited);
        // Exactly the batch file and its backup: the atomic replacements must leave no temporary
        // file behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(d.path()), fs::directory_iterator()), 2);
    }
}

// 2 << 20 is 2 MiB, twice the limit. The size is checked before the backup is written, so an
// earlier "autoexec.bak" must survive as well.
TEST(SetupBatchFile, AnOversizedFileIsAnErrorAndStaysAsItWas) {
    test::TempDir d;
    const std::string big(2 << 20, 'b');
    test::WriteBytes(d / "autoexec.bat", big);
    test::WriteBytes(d / "autoexec.bak", "previous copy");
    EXPECT_THROW(EditAutoexec(d / "autoexec.bat", "/w"), rtl::InOutError);
    EXPECT_EQ(test::ReadBytes(d / "autoexec.bat"), big);
    EXPECT_EQ(test::ReadBytes(d / "autoexec.bak"), "previous copy");
}

// Gives each test a fresh scratch site and scripted answers in place of a user at the message
// boxes.
class SetupWindow : public ::testing::Test {
protected:
    void WriteAutoexec(std::string_view bytes) {
        test::WriteBytes(site.DriveC() / "autoexec.bat", bytes);
    }
    std::string Space(const char* name) { return test::ReadBytes(site.Site() / "space" / name); }
    // A settings file's bytes, or a mark for its absence.
    std::string SpaceOrNone(const char* name) {
        // Lets a test compare before and after even when the file did not exist at first: a file
        // that newly appears then counts as a change.
        return fs::exists(site.Site() / "space" / name) ? Space(name) : "<none>";
    }
    test::ScratchSite site;
    vcl::ScriptedAnswers answers;
};

TEST_F(SetupWindow, CreationShowsTheWorkingFolderAndTheRecordedComputer) {
    // W puts the text into the code page the program's files use, so the bytes on disk are what
    // ReadComput expects.
    test::WriteBytes(site.Site() / "space" / "comput.dat", W("Pentium III и выше\r\n450\r\n"));
    TForm1 form;
    form.FormCreate();
    EXPECT_EQ(form.Edit1->Text(), site.Site().string());
    EXPECT_EQ(form.ComboBox1->Text(), W("Pentium III и выше"));
    EXPECT_EQ(form.Edit2->Text(), "450");
    EXPECT_EQ(form.ComboBox1->ItemCount(), 5);
    EXPECT_EQ(form.ComboBox1->Item(4), W("Pentium III и выше"));
    EXPECT_EQ(form.Caption(), W("Установка программы Ведалит-6"));
}

TEST_F(SetupWindow, GarbageComputerFileIsReadAsFarAsItMakesSense) {
    std::string garbage(100000, '\0');
    // 97 is odd, so every run of 256 bytes holds each byte value once, line ends and zero
    // included, and the content is the same on each run.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 97 + 13) % 256);
    test::WriteBytes(site.Site() / "space" / "comput.dat", garbage);
    TForm1 form;
    form.FormCreate();
    EXPECT_LE(form.ComboBox1->Text().size(), 32u);
    EXPECT_EQ(form.Edit2->Text(), "0");  // no number: 150 when installing
}

TEST_F(SetupWindow, InstallEditsTheBatchFileWritesTheSettingsAndAsksForARestart) {
    const std::string old = "@echo off\r\nkeyb ru\r\nmode con cp select=866\r\nwin\r\n";
    WriteAutoexec(old);
    TForm1 form;
    form.FormCreate();
    form.Show();
    // Longer than the 32 characters "comput.dat" keeps, so the recorded type must come out cut.
    form.ComboBox1->SetText(W("Очень быстрый компьютер с длинным названием"));
    form.Edit2->SetText("200");
    // Queued before the click, because the box opens while the click is still being handled.
    answers.Push(vcl::mrOk);
    form.Button1->Click();

    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].kind, vcl::BoxKind::Warning);
    EXPECT_EQ(answers.Asked()[0].textUtf8, "Теперь перезагрузите компьютер");
    EXPECT_FALSE(form.Visible());
    // FormCreate had moved to "space" and the installation to drive C:, so this shows the guard
    // brought the folder back.
    EXPECT_EQ(rtl::CurrentDir(), site.Site());
    EXPECT_EQ(test::ReadBytes(site.DriveC() / "autoexec.bak"), old);
    EXPECT_CP1251_EQ("@echo off\r\nkeyb ru\r\ncd " + site.Site().string() +
                         "\r\nvdtsr.exe\r\ncd C:\\\r\nmode con cp select=866\r\nwin\r\n",
                     test::ReadBytes(site.DriveC() / "autoexec.bat"));
    EXPECT_CP1251_EQ(W("Очень быстрый компьютер с длинны\r\n200\r\n"), Space("comput.dat"));
    // The factor for 200 MHz: 10.4 rounded to 10.
    EXPECT_EQ(Space("timer.dat"), "10\r\n");
}

// Setup does not look for its own lines, so a second run adds them again. The backup is
// overwritten too: afterwards it holds the result of the first run, not the original text.
TEST_F(SetupWindow, InstallingTwiceInsertsTheLinesTwiceAndKeepsThePreviousText) {
    WriteAutoexec("win\r\n");
    for (int run = 0; run < 2; ++run) {
        // The second form takes the current folder as its working folder, which is right only
        // because the first installation restored it.
        TForm1 form;
        form.FormCreate();
        answers.Push(vcl::mrOk);
        form.Button1Click();
    }
    std::string lines = "cd " + site.Site().string() + "\r\nvdtsr.exe\r\ncd C:\\\r\n";
    EXPECT_EQ(test::ReadBytes(site.DriveC() / "autoexec.bat"), "win\r\n" + lines + lines);
    EXPECT_EQ(test::ReadBytes(site.DriveC() / "autoexec.bak"), "win\r\n" + lines);
    // 150 lies in the middle band: 50 * 4 / 66 + 3 = 6.03, which rounds to 6.
    EXPECT_EQ(Space("timer.dat"), "6\r\n");  // the site's 150 MHz
}

// With drive C: empty, a batch file is there to edit by the time of installation. Its starting
// content is not fixed here; the test only requires that the driver's lines end it and that the
// backup holds what stood before them.
TEST_F(SetupWindow, OnAFreshDriveCTheLinesGoIntoItsNewBatchFile) {
    ASSERT_TRUE(fs::is_empty(site.DriveC()));
    TForm1 form;
    form.FormCreate();
    answers.Push(vcl::mrOk);
    form.Button1->Click();
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].textUtf8, "Теперь перезагрузите компьютер");
    const std::string batch = test::ReadBytes(site.DriveC() / "autoexec.bat");
    const std::string lines = "cd " + site.Site().string() + "\r\nvdtsr.exe\r\ncd C:\\\r\n";
    // The min keeps the start position from wrapping below zero when the file is shorter than the
    // expected lines, so the comparison fails instead of substr throwing.
    EXPECT_EQ(batch.substr(batch.size() - std::min(batch.size(), lines.size())), lines);
    EXPECT_EQ(test::ReadBytes(site.DriveC() / "autoexec.bak") + lines, batch);
}

// The batch file is edited before the settings are written, so its error must leave both settings
// files untouched, although a new clock was entered.
TEST_F(SetupWindow, MissingBatchFileIsTheFileErrorAndWritesNoSettings) {
    fs::create_directories(site.DriveC() / "vddoc");  // a drive C: in use, without the file
    const std::string comput = Space("comput.dat");
    const std::string timer = SpaceOrNone("timer.dat");
    TForm1 form;
    form.FormCreate();
    form.Edit2->SetText("200");
    answers.Push(vcl::mrOk);
    // Goes through the button's Click, and the handler's exception arrives as an error box instead
    // of leaving the test.
    form.Button1->Click();
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].kind, vcl::BoxKind::Error);
    EXPECT_EQ(answers.Asked()[0].textUtf8, "Открытие файла " +
                                               (site.DriveC() / "autoexec.bat").string() +
                                               ": Нет такого файла или папки");
    EXPECT_EQ(Space("comput.dat"), comput);
    EXPECT_EQ(SpaceOrNone("timer.dat"), timer);
    EXPECT_FALSE(fs::exists(site.DriveC() / "autoexec.bat"));
    EXPECT_FALSE(fs::exists(site.DriveC() / "autoexec.bak"));
    // The guard restores the folder during the throw as well.
    EXPECT_EQ(rtl::CurrentDir(), site.Site());
}

TEST_F(SetupWindow, CancelReturnsToTheWorkingFolderAndChangesNothing) {
    WriteAutoexec("win\r\n");
    const std::string timer = SpaceOrNone("timer.dat");
    TForm1 form;
    form.FormCreate();
    form.Show();
    // Confirms that the folder really was changed, so the check after the click proves that Cancel
    // moved it back.
    EXPECT_EQ(rtl::CurrentDir(), site.Site() / "space");
    form.Button2->Click();
    EXPECT_EQ(rtl::CurrentDir(), site.Site());
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(test::ReadBytes(site.DriveC() / "autoexec.bat"), "win\r\n");
    EXPECT_FALSE(fs::exists(site.DriveC() / "autoexec.bak"));
    EXPECT_EQ(SpaceOrNone("timer.dat"), timer);
}

TEST_F(SetupWindow, MissingComputerFileIsReportedAtCreation) {
    fs::remove(site.Site() / "space" / "comput.dat");
    TForm1 form;
    answers.Push(vcl::mrOk);
    // FormCreate is called directly here, so Guard stands in for the place where its exception is
    // turned into an error box.
    vcl::Guard([&] { form.FormCreate(); });
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].kind, vcl::BoxKind::Error);
    // Only the file name is looked for, since the message also contains other text.
    EXPECT_NE(answers.Asked()[0].textUtf8.find("comput.dat"), std::string::npos);
}

}  // namespace
}  // namespace vd::setup
