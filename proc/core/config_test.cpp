/*
 * Runs the reading, writing and start-up of the configuration against scratch folders and checks
 * both the resulting state and the bytes left on disk. Each case first lays out a working folder
 * with its settings files, then calls the code on a fresh state. Whether the documents folder
 * exists decides between a first run and a later one, so tests of a later run create it before the
 * start. The round-trip tests read, write and read again, to show that a second pass alters
 * nothing.
 */
#include "proc/core/config.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "platform/rtl/rtl.h"
#include "proc/core/core_testing.h"

namespace vd::proc {
namespace {

using coretest::CrLf;
using coretest::ReadBytes;
using coretest::ScratchDir;
using coretest::WriteBytes;

// The lines of "treat.dat" by position, which is all that gives them meaning: index 0 is the
// filter time, 4 the smallest peak, 9 the reference substance, 10 the data folder, 12 the carried
// value, 13 the method name, 17 the chromatogram. The reals keep their exact spelling, leading
// blank and four-digit exponent included, because the shutdown test compares the written file byte
// for byte.
const std::vector<std::string> TreatLines = {"300",
                                             "300",
                                             " 5.00000000000000E+0000",
                                             "1",
                                             " 2.50000000000000E-0001",
                                             "1",
                                             "2",
                                             "1",
                                             " 2.50000000000000E+0000",
                                             "",
                                             "/old/data",
                                             "3",
                                             "7",
                                             "met1",
                                             "1",
                                             "1",
                                             " 1.00000000000000E+0001",
                                             "H9b.hrm",
                                             "1"};

// A working folder with the configuration of an installation: "space" spelled in capitals,
// as an installation copied from elsewhere may have it.
struct Site {
    ScratchDir dir;
    ScratchDir driveC;
    fs::path space() const { return dir / "SPACE"; }
    // The values are chosen to be changed by reading: a part name over 8 characters, picture
    // formats in the reverse of the written order, a blank channel between used ones and a method
    // name over 12 characters.
    Site() {
        fs::create_directories(space());
        fs::create_directories(dir / "doc");
        WriteBytes(space() / "PART", CrLf({"ggg12345678"}));
        WriteBytes(space() / "pictfms", CrLf({"gifbmp"}));
        WriteBytes(space() / "metod", CrLf({"m1.trp", "m2.trp", "", "averyverylongname.trp"}));
        // The substance is put into a copy at index 9, so the shared lines stay as they are and
        // the tests that compare the file make the same replacement.
        std::vector<std::string> treat = TreatLines;
        treat[9] = rtl::W("Бензол");
        WriteBytes(space() / "treat.dat", CrLf(treat));
        WriteBytes(space() / "files.dat", CrLf({"/some/section", "H3a.hrm"}));
        // The length is given because the text holds a zero byte; without it the string would end
        // after "GIF89a" and the copy test would miss bytes lost behind a zero.
        WriteBytes(dir / "doc" / "LAB3.GIF", std::string("GIF89a\0\1\2 picture", 18));
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* v = std::getenv("VD_DRIVE_C")) oldDriveC = v;
        setenv("VD_DRIVE_C", driveC.path().c_str(), 1);
    }
    // The destructor body runs before the members are destroyed, so the variable stops naming
    // driveC while that member still exists.
    ~Site() {
        if (oldDriveC)
            setenv("VD_DRIVE_C", oldDriveC->c_str(), 1);
        else
            unsetenv("VD_DRIVE_C");
    }
    // Empty means the variable was not set, which is restored by unsetting it; a variable set to
    // an empty text is kept apart from that.
    std::optional<std::string> oldDriveC;
};

// The names are found anywhere in the line and in lower case only: "x gif y jpg" gives both
// formats, "BMP" gives none. Writing uses the fixed order bmp, jpg, gif, so "gifbmp" comes back as
// "bmpgif".
TEST(Config, PictureFormatsAnyOrderWrittenBmpFirst) {
    struct Case {
        const char* line;
        bool bmp, jpg, gif;
        const char* written;
    } cases[] = {{"gifbmp", true, false, true, "bmpgif"},
                 {"jpg", false, true, false, "jpg"},
                 {"bmpjpggif", true, true, true, "bmpjpggif"},
                 {"", false, false, false, ""},
                 {"BMP", false, false, false, ""},
                 {"x gif y jpg", false, true, true, "jpggif"}};
    for (const Case& c : cases) {
        PictureFormats f = ParsePictFormats(c.line);
        EXPECT_EQ(f.Bmp, c.bmp) << c.line;
        EXPECT_EQ(f.Jpg, c.jpg) << c.line;
        EXPECT_EQ(f.Gif, c.gif) << c.line;
        EXPECT_EQ(PictFormatsLine(f), c.written) << c.line;
    }
}

TEST(Config, StartUpReadsEveryFileInOrder) {
    Site site;
    fs::create_directories(rtl::VdDocDir());  // not a first run
    auto st = std::make_unique<ProcState>();
    EXPECT_FALSE(StartUpConfiguration(*st, site.dir.path()));

    // The working folder is held in at most 80 characters, so a long scratch path is compared by
    // its first 80.
    EXPECT_EQ(st->files.WorkDir, site.dir.path().string().substr(0, 80));
    EXPECT_EQ(st->files.CalibFileName, "ggg12345");  // cut to 8
    EXPECT_TRUE(st->pictures.Bmp);
    EXPECT_FALSE(st->pictures.Jpg);
    EXPECT_TRUE(st->pictures.Gif);
    // Channels count from 1. The blank third line must still take its place, or the fourth name
    // would move to channel 3.
    EXPECT_EQ(st->files.ChannelMethods[1], "m1.trp");
    EXPECT_EQ(st->files.ChannelMethods[3], "");
    EXPECT_EQ(st->files.ChannelMethods[4], "averyverylon");  // cut to 12
    EXPECT_EQ(st->method.FilterTimeMs, 300);
    EXPECT_DOUBLE_EQ(st->method.MinPeakMv, 0.25);
    EXPECT_EQ(st->method.RefSubstance, rtl::W("Бензол"));
    EXPECT_EQ(st->method.MethodName, "met1");
    EXPECT_EQ(st->TreatCarried, 7);
    // The name from "treat.dat" is kept apart from files.ChromFileName, which ends up with the one
    // from "files.dat".
    EXPECT_EQ(st->TreatChromName, "H9b.hrm");
    EXPECT_TRUE(st->view.ShowTemperature);
    // files.dat comes after treat.dat and decides the section and the file.
    EXPECT_EQ(st->files.DataDir, "/some/section");
    EXPECT_EQ(st->files.ChromFileName, "H3a.hrm");
    EXPECT_EQ(st->view.HelpTopic, HelpStart);
    EXPECT_EQ(st->view.ViewState, ViewNothing);
}

// A run killed in a replacement leaves a temporary in the working folder, "space" or the data
// folder; the next start takes it away, and nothing else there.
TEST(Config, StartUpRemovesTemporariesOfAKilledRun) {
    Site site;
    fs::create_directories(rtl::VdDocDir());
    fs::create_directories(site.dir / "data");
    // The data folder is known only once "files.dat" has been read, so the file must name the
    // folder holding the leftover for the sweep to reach it.
    WriteBytes(site.space() / "files.dat", CrLf({(site.dir / "data").string(), "H3a.hrm"}));
    // The leftovers are dated an hour back, so the test speaks for temporaries of that age and not
    // for one just written.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const fs::path leftovers[] = {site.dir / ".vdtmp-a1b2c3d4", site.space() / ".vdtmp-killed0",
                                  site.dir / "data" / ".vdtmp-00000000",
                                  rtl::VdDocDir() / ".vdtmp-picture0"};
    for (const fs::path& p : leftovers) {
        WriteBytes(p, "half a chromatogram");
        fs::last_write_time(p, old);
    }
    // Shares the beginning of the name but lacks the dash and the suffix, so it has to survive.
    WriteBytes(site.dir / "data" / ".vdtmp", "not one of ours");
    auto st = std::make_unique<ProcState>();
    StartUpConfiguration(*st, site.dir.path());
    for (const fs::path& p : leftovers) EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(site.dir / "data" / ".vdtmp"));
}

TEST(Config, FirstRunCreatesTheDocumentsFolderAndGoesToTheSamples) {
    Site site;
    auto st = std::make_unique<ProcState>();
    // Guards the premise: with the documents folder already there, the start would count as a
    // later run and the checks below would mean nothing.
    ASSERT_FALSE(fs::exists(rtl::VdDocDir()));
    EXPECT_TRUE(StartUpConfiguration(*st, site.dir.path()));
    EXPECT_EQ(ReadBytes(rtl::VdDocDir() / "lab3.gif"), ReadBytes(site.dir / "doc" / "LAB3.GIF"));
    EXPECT_EQ(st->files.DataDir, (site.dir.path() / "data" / "samples").string());
    EXPECT_EQ(st->files.ChromFileName, "H5a.hrm");

    // The folder made by the first start turns this one into a later run. Getting H3a.hrm from
    // "files.dat" also shows that the move to the samples was not written to disk.
    auto again = std::make_unique<ProcState>();
    EXPECT_FALSE(StartUpConfiguration(*again, site.dir.path()));
    EXPECT_EQ(again->files.ChromFileName, "H3a.hrm");
}

TEST(Config, MissingFileNamesItself) {
    for (const char* name : {"PART", "pictfms", "metod", "treat.dat", "files.dat"}) {
        // A new site for each name, so that exactly one file is missing at a time.
        Site site;
        fs::remove(site.space() / name);
        auto st = std::make_unique<ProcState>();
        try {
            ReadConfiguration(*st, site.dir.path());
            ADD_FAILURE() << name << " missing went unnoticed";
        } catch (const rtl::InOutError& e) {
            // Both names are lowered before the search, since the error may spell the file as the
            // code asks for it or as the folder has it.
            EXPECT_NE(rtl::LowerCp1251(e.FileName()).find(rtl::LowerCp1251(name)),
                      std::string::npos)
                << e.FileName();
        }
    }
}

// Names read from "metod" and "files.dat" are checked as names typed in the chooser are.
TEST(Config, NamesFromSettingsFilesStayInTheSite) {
    // One case each for a zero byte inside the folder, a path climbing out of it and a control
    // character in the file name. The first needs its length of 14, or the text would stop at
    // "/some/sect" and be an ordinary name.
    const struct {
        const char* file;
        std::vector<std::string> lines;
    } cases[] = {{"files.dat", {std::string("/some/sect\0ion", 14), "H3a.hrm"}},
                 {"files.dat", {"/some/section", "../../H3a.hrm"}},
                 {"files.dat", {"/some/section", "H3\ta.hrm"}}};
    for (const auto& c : cases) {
        Site site;
        WriteBytes(site.space() / c.file, CrLf(c.lines));
        auto st = std::make_unique<ProcState>();
        try {
            ReadConfiguration(*st, site.dir.path());
            ADD_FAILURE() << c.lines[1] << " taken";
        } catch (const rtl::InOutError& e) {
            EXPECT_EQ(e.Code(), rtl::InOutError::BadName);
            EXPECT_NE(e.FileName().find(c.file), std::string::npos) << e.FileName();
        }
    }
    Site site;
    for (const char* method : {"../../x.trp", "/etc/x.trp"})
        EXPECT_THROW(SpaceFile(site.dir.path(), method), rtl::InOutError) << method;
    // The result carries the folder as it is spelled on disk, "SPACE", and not the lower-case
    // name.
    EXPECT_EQ(SpaceFile(site.dir.path(), "m1.trp"), site.space() / "m1.trp");
}

TEST(Config, MalformedNumbersAndShortFilesReadAsZero) {
    Site site;
    // Five unreadable lines and then the end of the file: "1,5" fails for its decimal comma, and
    // the method name at index 13 lies past the end, so it reads as empty.
    WriteBytes(site.space() / "treat.dat", CrLf({"abc", "", "1,5", "x", "--3"}));
    auto st = std::make_unique<ProcState>();
    ReadConfiguration(*st, site.dir.path());
    EXPECT_EQ(st->method.FilterTimeMs, 0);
    EXPECT_EQ(st->method.RtTolerancePct, 0);
    EXPECT_EQ(st->method.MarkingMode, 0);
    EXPECT_EQ(st->method.MinPeakMv, 0);
    EXPECT_EQ(st->method.StdDivisor, 0);
    EXPECT_EQ(st->method.MethodName, "");
    EXPECT_EQ(st->method.RefPeakNo, 1);  // 0 means the first peak
    EXPECT_EQ(st->method.StdPeakNo, 1);
}

TEST(Config, ShutdownWritesEveryFileAndReadingItBackChangesNothing) {
    Site site;
    auto st = std::make_unique<ProcState>();
    ReadConfiguration(*st, site.dir.path());
    // Changed after reading, so the new folder must show up in both "treat.dat" and "files.dat".
    st->files.DataDir = "/shown/by/chooser";
    WriteConfiguration(*st, site.dir.path());

    // The existing names are rewritten, whatever their case; no second file appears.
    EXPECT_EQ(ReadBytes(site.space() / "PART"), CrLf({"ggg12345"}));
    EXPECT_FALSE(fs::exists(site.space() / "part"));
    EXPECT_EQ(ReadBytes(site.space() / "pictfms"), CrLf({"bmpgif"}));
    // The cut name is what gets written, so the first write does shorten the file; the comparison
    // of two passes below therefore starts from the written file.
    EXPECT_EQ(ReadBytes(site.space() / "metod"), CrLf({"m1.trp", "m2.trp", "", "averyverylon"}));
    std::vector<std::string> treat = TreatLines;
    treat[9] = rtl::W("Бензол");
    treat[10] = "/shown/by/chooser";
    treat[17] = "H3a.hrm";  // the chromatogram of files.dat
    EXPECT_EQ(ReadBytes(site.space() / "treat.dat"), CrLf(treat));
    EXPECT_EQ(ReadBytes(site.space() / "files.dat"), CrLf({"/shown/by/chooser", "H3a.hrm"}));

    std::string before = ReadBytes(site.space() / "treat.dat");
    auto again = std::make_unique<ProcState>();
    ReadConfiguration(*again, site.dir.path());
    WriteConfiguration(*again, site.dir.path());
    EXPECT_EQ(ReadBytes(site.space() / "treat.dat"), before);
}

TEST(Config, InstalledSiteStartsAndShutsDownUnchanged) {
    vd::test::ScratchSite site;
    const fs::path space = site.Site() / "space";
    const char* names[] = {"part", "pictfms", "metod", "treat.dat", "files.dat"};
    std::map<std::string, std::string> installed;
    // Taken before the first start, so a change made by that start would show in the final
    // comparison as well.
    for (const char* n : names) installed[n] = ReadBytes(space / n);

    // The first run on this machine makes the documents folder and starts in the samples.
    auto st = std::make_unique<ProcState>();
    EXPECT_TRUE(StartUpConfiguration(*st, site.Site()));
    EXPECT_TRUE(fs::exists(rtl::VdDocDir() / "lab3.gif"));
    EXPECT_EQ(st->files.DataDir, (site.Site() / "data" / "samples").string());
    EXPECT_EQ(st->files.ChromFileName, "H5a.hrm");

    // Later runs read what is installed and write back the same bytes.
    auto again = std::make_unique<ProcState>();
    EXPECT_FALSE(StartUpConfiguration(*again, site.Site()));
    WriteConfiguration(*again, site.Site());
    for (const char* n : names) EXPECT_CP1251_EQ(installed[n], ReadBytes(space / n)) << n;
}

}  // namespace
}  // namespace vd::proc
