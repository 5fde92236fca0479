/*
 * Tests the batch runner from the parsing of single lines up to starting a real process. The
 * BootRun fixture passes whole batch texts to RunBatchFile with a launcher that only records its
 * calls, so those tests start no program. The remaining tests use real files, links and a shell
 * script to check how programs are found and run. Batch runs and some tests change the process's
 * current folder, so a DirGuard is held wherever that happens.
 */
#include "tools/vdboot/bootrunner.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::boot {
namespace {

// The cases sit on both sides of each rule: "rem vdtsr.exe" against "remark.exe", "cd\dos" against
// "cdrom.exe". A name with a path stays a Program with an empty stem, while "set" and "mode" do
// get a stem, because the parser does not know which programs exist.
TEST(BootLine, WhatEachLineAsks) {
    struct Case {
        const char* line;
        CommandKind kind;
        const char* argument;
        const char* stem;
        std::vector<std::string> args;
    } cases[] = {
        {"", CommandKind::Blank, "", "", {}},
        {"   \t", CommandKind::Blank, "", "", {}},
        {"rem vdtsr.exe", CommandKind::Remark, "", "", {}},
        {"REM", CommandKind::Remark, "", "", {}},
        {"@rem quiet", CommandKind::Remark, "", "", {}},
        {"remark.exe", CommandKind::Program, "", "remark", {}},
        {"cd /home/lab/vd6", CommandKind::ChangeFolder, "/home/lab/vd6", "", {}},
        {"CD C:\\", CommandKind::ChangeFolder, "C:\\", "", {}},
        {"cd\\dos", CommandKind::ChangeFolder, "\\dos", "", {}},
        {"cd..", CommandKind::ChangeFolder, "..", "", {}},
        {"cd", CommandKind::ChangeFolder, "", "", {}},
        {"cdrom.exe", CommandKind::Program, "", "cdrom", {}},
        {"vdtsr.exe", CommandKind::Program, "", "vdtsr", {}},
        {"  VDTSR.EXE  ", CommandKind::Program, "", "vdtsr", {}},
        {"vdboard status", CommandKind::Program, "", "vdboard", {"status"}},
        {"mode con cp select=866", CommandKind::Program, "", "mode", {"con", "cp", "select=866"}},
        {"@echo off", CommandKind::Program, "", "echo", {"off"}},
        {"c:\\dos\\smartdrv.exe", CommandKind::Program, "", "", {}},
        {"../bin/vdtsr", CommandKind::Program, "", "", {}},
        {"set PATH=c:\\dos", CommandKind::Program, "", "set", {"PATH=c:\\dos"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        BootCommand cmd = ParseLine(c.line);
        EXPECT_EQ(cmd.kind, c.kind);
        EXPECT_EQ(cmd.argument, c.argument);
        EXPECT_EQ(cmd.stem, c.stem);
        EXPECT_EQ(cmd.args, c.args);
    }
}

class BootRun : public ::testing::Test {
protected:
    // The mixed case of "Dos" and the lower case of "work/space" let the tests name them in
    // another case and still expect to reach them.
    BootRun() {
        fs::create_directories(c / "Dos");
        fs::create_directories(dir / "work" / "space");
    }
    // Runs the batch text; the launcher records each start with the folder it started in.
    std::string Boot(const std::string& text) {
        test::WriteBytes(c / "autoexec.bat", text);
        std::ostringstream notes;
        RunBatchFile(
            c / "autoexec.bat", c,
            [&](const std::string& stem,
                const std::vector<std::string>& args) -> std::optional<int> {
                // Two stems are known: "vdtsr" succeeds and "fails" returns 3. Any other gets the
                // answer for a program that does not exist.
                if (stem != "vdtsr" && stem != "fails") return std::nullopt;
                // An entry reads like "vdtsr@<folder> a b", so one comparison covers the program,
                // its folder, its arguments and the order of starts.
                std::string s = stem + "@" + rtl::CurrentDir().string();
                for (const auto& a : args) s += " " + a;
                started.push_back(s);
                return stem == "fails" ? 3 : 0;
            },
            notes);
        return notes.str();
    }
    test::TempDir dir;
    // Built from dir, which therefore has to be declared before it.
    fs::path c = dir / "c";
    std::vector<std::string> started;
    // Declared last, so it is destroyed first, while the temporary folder still exists.
    rtl::DirGuard back{};
};

TEST_F(BootRun, TheLinesSetupWritesStartTheDriverInTheWorkingFolder) {
    const fs::path work = dir / "work";
    std::string notes = Boot("@echo off\r\nrem the driver\r\n\r\ncd " + work.string() +
                             "\r\nvdtsr.exe\r\ncd C:\\\r\nmode con cp select=866\r\nwin\r\n");
    EXPECT_EQ(started, std::vector<std::string>{"vdtsr@" + work.string()});
    EXPECT_EQ(notes,
              "vdboot: line 1: not a program of this system, skipped: @echo off\n"
              "vdboot: line 7: not a program of this system, skipped: mode con cp select=866\n"
              "vdboot: line 8: not a program of this system, skipped: win\n");
    EXPECT_EQ(rtl::CurrentDir(), c);
}

TEST_F(BootRun, FoldersByDriveRootRelativeAndWithoutCase) {
    // The failed "cd nowhere" must leave the folder at the root that "cd .." reached, so the next
    // vdtsr starts there. The bare "cd" near the end must not move away from work/space, and
    // "vdtsr.com" must give the same stem as "vdtsr.exe".
    std::string notes = Boot(
        "cd \\DOS\r\nvdtsr.exe a b\r\ncd ..\r\ncd nowhere\r\nvdtsr\r\n"
        "cd " +
        (dir / "WORK" / "Space").string() +
        "\r\nfails.exe\r\n"
        "cd\r\nvdtsr.com\r\n");
    EXPECT_EQ(started, (std::vector<std::string>{"vdtsr@" + (c / "Dos").string() + " a b",
                                                 "vdtsr@" + c.string(),
                                                 "fails@" + (dir / "work" / "space").string(),
                                                 "vdtsr@" + (dir / "work" / "space").string()}));
    EXPECT_EQ(notes,
              "vdboot: line 4: no such folder, skipped: cd nowhere\n"
              "vdboot: line 7: fails.exe ended with code 3: fails.exe\n");
}

TEST_F(BootRun, MissingOrGarbageBatchFile) {
    // No batch file has been written yet, so reading fails before the empty launcher could be
    // called.
    EXPECT_THROW(RunBatchFile(c / "autoexec.bat", c, nullptr, std::cerr), rtl::InOutError);
    std::string garbage;
    // 131 is odd, so the sequence passes through all 256 byte values before it repeats, zero and
    // line ends among them, and is the same on each run.
    for (int i = 0; i < 5000; ++i) garbage += char((i * 131 + 7) % 256);
    std::string notes = Boot(garbage);
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(notes.empty());
}

TEST(BootPrograms, FoundBesideTheRunnerAndRunInTheCurrentFolder) {
    test::TempDir bin;
    // The script records its folder and arguments and exits with 4, so a single run shows that all
    // three pass through RunProgram.
    test::WriteBytes(bin / "tool", "#!/bin/sh\npwd > out.txt\necho \"$@\" >> out.txt\nexit 4\n");
    // Gives "tool" the execute permission that "plain" lacks, which is the reason ProgramBeside
    // must refuse the latter.
    fs::permissions(bin / "tool", fs::perms::owner_all);
    test::WriteBytes(bin / "plain", "not executable");
    EXPECT_EQ(ProgramBeside(bin.path(), "tool"), bin / "tool");
    EXPECT_EQ(ProgramBeside(bin.path(), "plain"), std::nullopt);
    EXPECT_EQ(ProgramBeside(bin.path(), "missing"), std::nullopt);
    test::TempDir work;
    rtl::DirGuard back;
    rtl::ChDir(work.path());
    EXPECT_EQ(RunProgram(bin / "tool", {"x", "y"}), 4);
    EXPECT_EQ(test::ReadBytes(work / "out.txt"), work.path().string() + "\nx y\n");
}

// Programs are started only from vdboot's own folder: a bare name (found through PATH) never
// makes it the current one.
TEST(BootOwnFolder, FromTheLinkOrAPathButNeverABareName) {
    test::TempDir d;
    fs::create_directories(d / "bin");
    test::WriteBytes(d / "bin" / "vdboot", "");
    fs::create_symlink(d / "bin" / "vdboot", d / "exe");
    const fs::path canon = fs::canonical(d / "bin");
    // The link's target is used as written, so the expected folder is not the canonical one; the
    // argv[0] cases below do expect canon.
    EXPECT_EQ(OwnFolder(d / "exe", "vdboot"), d / "bin");
    const fs::path none = d / "no-exe";
    EXPECT_EQ(OwnFolder(none, (d / "bin" / ".." / "bin" / "vdboot").string()), canon);
    const rtl::DirGuard back;
    // The current folder now really holds a vdboot, so the bare name below must be refused for its
    // form and not because the file is absent.
    fs::current_path(d / "bin");
    EXPECT_EQ(OwnFolder(none, "./vdboot"), canon);
    EXPECT_THROW(OwnFolder(none, "vdboot"), std::runtime_error);
    EXPECT_THROW(OwnFolder(none, ""), std::runtime_error);
    // This one has a slash but names no file, so it passes the first test in OwnFolder and fails
    // the second.
    EXPECT_THROW(OwnFolder(none, "./gone/vdboot"), std::runtime_error);
}

}  // namespace
}  // namespace vd::boot
