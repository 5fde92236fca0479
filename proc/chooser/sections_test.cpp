// The chooser's folder operations in a scratch folder, and the texts of its questions.
#include "proc/chooser/sections.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

using rtl::W;

TEST(ChooserTexts, DeleteQuestionCountsFilesInRussian) {
    struct Case {
        int k;
        const char* suffix;
    };
    const Case cases[] = {
        {1, " файл ?"},    {21, " файл ?"},   {2, " файла ?"},   {3, " файла ?"},
        {4, " файла ?"},   {22, " файла ?"},  {23, " файла ?"},  {24, " файла ?"},
        {5, " файлов ?"},  {11, " файлов ?"}, {12, " файлов ?"}, {20, " файлов ?"},
        {25, " файлов ?"}, {31, " файлов ?"}, {32, " файлов ?"}, {100, " файлов ?"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FileCountSuffix(c.k), W(c.suffix)) << c.k;
        EXPECT_EQ(DeleteFilesQuestion(c.k), W("Удалить ") + std::to_string(c.k) + W(c.suffix));
    }
    EXPECT_EQ(DeleteSectionQuestion("oil"), W("Удалить раздел oil и все его содержимое ?"));
    EXPECT_EQ(SectionExistsText("oil"), W("Раздел oil уже есть."));
    EXPECT_EQ(FileExistsText("H1a.hrm"), W("Файл H1a.hrm уже есть."));
    EXPECT_EQ(MoveRenameQuestion("H3a.hrm", "H3an.hrm"),
              W("Файл H3a.hrm уже есть. Переменовать в H3an.hrm ?"));
}

TEST(ChooserNames, TypedNamesStayInTheirFolder) {
    const struct {
        const char* name;
        bool plain;
    } cases[] = {{"H1a.hrm", true},    {"oil", true},   {"Новый раздел", true}, {"a.b.c", true},
                 {"", false},          {".", false},    {"..", false},          {"../x", false},
                 {"a/b", false},       {"/etc", false}, {"a\\b", false},        {"x..hrm", false},
                 {"H1\na.hrm", false}, {"a\rb", false}};
    for (const auto& c : cases) EXPECT_EQ(IsPlainName(W(c.name)), c.plain) << c.name;

    const struct {
        const char* name;
        const char* withN;
    } renames[] = {{"H3a.hrm", "H3an.hrm"},
                   {"a.b.hrm", "an.b.hrm"},
                   {"noext", "noextn"},
                   {"H123456a.hrm", "H123456an.hrm"}};
    for (const auto& r : renames) EXPECT_EQ(NameWithN(r.name), r.withN);
}

class Sections : public ::testing::Test {
protected:
    void Put(const fs::path& p, const std::string& content = "x") {
        fs::create_directories(p.parent_path());
        rtl::WriteAll(p, content);
    }
    test::TempDir tmp;
    fs::path data = tmp / "data";
    void SetUp() override { fs::create_directories(data); }
};

TEST_F(Sections, CreateSectionOnceAndRefuseNamesOutside) {
    EXPECT_TRUE(CreateSection(data, "oil"));
    EXPECT_TRUE(fs::is_directory(data / "oil"));
    // The file system keeps names with their case; "OIL" is the same section.
    EXPECT_FALSE(CreateSection(data, "oil"));
    EXPECT_FALSE(CreateSection(data, "OIL"));
    for (const char* bad : {"../escape", "..", "a/b", "/tmp/x"})
        EXPECT_THROW(CreateSection(data, bad), rtl::InOutError) << bad;
    EXPECT_FALSE(fs::exists(tmp / "escape"));
    // A Russian name is kept on disk as the host writes it.
    EXPECT_TRUE(CreateSection(data, W("Новый раздел")));
    EXPECT_TRUE(fs::is_directory(data / "Новый раздел"));
    // A file where the folder would go.
    Put(data / "plain");
    EXPECT_THROW(CreateSection(data, "plain"), rtl::InOutError);
}

TEST_F(Sections, DeleteSectionErasesItsFilesAndTheFolder) {
    Put(data / "oil" / "H1a.hrm");
    Put(data / "oil" / "notes");
    Put(data / "keep.hrm");
    DeleteSection(data, "oil");
    EXPECT_FALSE(fs::exists(data / "oil"));
    EXPECT_TRUE(fs::exists(data / "keep.hrm"));
}

TEST_F(Sections, DeleteSectionStopsAtWhatItMustNotErase) {
    // A sub-folder: the files go, the folder and what is below it stay.
    Put(data / "gas" / "H1a.hrm");
    Put(data / "gas" / "deep" / "H2a.hrm");
    EXPECT_THROW(DeleteSection(data, "gas"), rtl::InOutError);
    EXPECT_FALSE(fs::exists(data / "gas" / "H1a.hrm"));
    EXPECT_TRUE(fs::exists(data / "gas" / "deep" / "H2a.hrm"));

    // A link to a folder elsewhere: nothing behind it is touched.
    Put(tmp / "elsewhere" / "H9a.hrm");
    fs::create_directory_symlink(tmp / "elsewhere", data / "link");
    EXPECT_THROW(DeleteSection(data, "link"), rtl::InOutError);
    EXPECT_TRUE(fs::exists(tmp / "elsewhere" / "H9a.hrm"));

    // Names that leave the folder, or name the folder itself, erase nothing.
    Put(data / "keep.hrm");
    for (const char* bad : {"..", ".", "/", "", "../data"})
        EXPECT_THROW(DeleteSection(data, bad), rtl::InOutError) << bad;
    EXPECT_TRUE(fs::exists(data / "keep.hrm"));
    EXPECT_THROW(DeleteSection(data, "missing"), rtl::InOutError);

    // A Russian section, found without regard to case; a file whose name cp1251 cannot
    // spell is one the chooser never showed, so it stays and so does the section.
    Put(data / "Нефть" / "Проба.hrm");
    Put(data / "Нефть" / "日本.hrm");
    EXPECT_THROW(DeleteSection(data, W("НЕФТЬ")), rtl::InOutError);
    EXPECT_FALSE(fs::exists(data / "Нефть" / "Проба.hrm"));
    EXPECT_TRUE(fs::exists(data / "Нефть" / "日本.hrm"));
}

TEST_F(Sections, DeleteFilesErasesOnlyTheNamedOnes) {
    Put(data / "H1a.hrm");
    Put(data / "H2a.hrm");
    Put(data / "H3a.hrm");
    DeleteFiles(data, {"H1a.hrm", "h3A.HRM"});
    EXPECT_EQ(rtl::ListFolder(data), std::vector<std::string>{"H2a.hrm"});
    // The first failure stops the rest; what was erased stays erased.
    Put(data / "H4a.hrm");
    EXPECT_THROW(DeleteFiles(data, {"H4a.hrm", "gone.hrm", "H2a.hrm"}), rtl::InOutError);
    EXPECT_EQ(rtl::ListFolder(data), std::vector<std::string>{"H2a.hrm"});
    Put(tmp / "outside.hrm");
    EXPECT_THROW(DeleteFiles(data, {"../outside.hrm"}), rtl::InOutError);
    EXPECT_TRUE(fs::exists(tmp / "outside.hrm"));
}

// Erased, renamed and moved chromatograms leave the log of changes agreeing with the folder:
// nothing is flagged as changed outside the programs.
TEST_F(Sections, ErasedRenamedAndMovedFilesAreLogged) {
    const fs::path log = tmp / "audit.log";
    rtl::SetAuditTrail(rtl::AuditTrail{"vdproc", log, "lab"});
    for (const char* name : {"H1a.hrm", "H2a.hrm", "H3a.hrm"})
        rtl::ReplaceFileAtomically(data / name, name, rtl::Durability::Flush);
    DeleteFiles(data, {"H1a.hrm"});
    ASSERT_TRUE(RenameFile(data, "H2a.hrm", "H9a.hrm"));
    MoveFile(data, "H3a.hrm", tmp.path(), "H3a.hrm");
    rtl::SetAuditTrail(std::nullopt);

    const rtl::AuditLog l = rtl::ReadAuditLog(log);
    ASSERT_EQ(l.Records.size(), 8u);
    const struct {
        fs::path file;
        const char* kind;
        const char* before;  // content, or "" for none
        const char* after;
    } expected[] = {{data / "H1a.hrm", "removed", "H1a.hrm", ""},
                    {data / "H2a.hrm", "moved", "H2a.hrm", ""},
                    {data / "H9a.hrm", "moved", "", "H2a.hrm"},
                    {data / "H3a.hrm", "moved", "H3a.hrm", ""},
                    {tmp / "H3a.hrm", "moved", "", "H3a.hrm"}};
    auto hash = [](std::string_view content) {
        return content.empty() ? std::string(rtl::NoFileHash) : rtl::Sha256Hex(content);
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const rtl::AuditRecord& r = l.Records[3 + i];
        EXPECT_EQ(r.File, rtl::AuditPathOf(expected[i].file)) << i;
        EXPECT_EQ(r.Kind, expected[i].kind) << i;
        EXPECT_EQ(r.Before, hash(expected[i].before)) << i;
        EXPECT_EQ(r.After, hash(expected[i].after)) << i;
    }
    EXPECT_EQ(rtl::ReviewAuditLog(log).FlaggedFiles, 0);
}

TEST_F(Sections, RenameNeverReplacesAFile) {
    Put(data / "H1a.hrm", "one");
    Put(data / "H2a.hrm", "two");
    EXPECT_FALSE(RenameFile(data, "H1a.hrm", "H2a.hrm"));
    EXPECT_FALSE(RenameFile(data, "H1a.hrm", "h2a.HRM"));
    EXPECT_EQ(rtl::ReadAll(data / "H2a.hrm"), "two");
    EXPECT_TRUE(RenameFile(data, "H1a.hrm", W("Проба.hrm")));
    EXPECT_EQ(rtl::ReadAll(data / "Проба.hrm"), "one");
    EXPECT_TRUE(RenameFile(data, W("Проба.hrm"), "Probe.hrm"));
    EXPECT_EQ(rtl::ReadAll(data / "Probe.hrm"), "one");
    EXPECT_FALSE(fs::exists(data / "H1a.hrm"));
    EXPECT_THROW(RenameFile(data, "Probe.hrm", "../Probe.hrm"), rtl::InOutError);
    EXPECT_THROW(RenameFile(data, "gone.hrm", "new.hrm"), rtl::InOutError);
    EXPECT_TRUE(fs::exists(data / "Probe.hrm"));
    EXPECT_FALSE(fs::exists(tmp / "Probe.hrm"));
}

TEST_F(Sections, MoveOffersTheNameWithNAndNeverReplaces) {
    Put(data / "oil" / "H3a.hrm", "moving");
    Put(data / "gas" / "h3a.hrm", "staying");
    bool clash = false;
    EXPECT_EQ(MoveTargetName(data / "gas", "H3a.hrm", clash), "H3an.hrm");
    EXPECT_TRUE(clash);
    EXPECT_EQ(MoveTargetName(data / "gas", "H4a.hrm", clash), "H4a.hrm");
    EXPECT_FALSE(clash);

    // The taken name is refused by the move itself: neither file changes.
    EXPECT_THROW(MoveFile(data / "oil", "H3a.hrm", data / "gas", "h3a.hrm"), rtl::InOutError);
    EXPECT_EQ(rtl::ReadAll(data / "oil" / "H3a.hrm"), "moving");
    EXPECT_EQ(rtl::ReadAll(data / "gas" / "h3a.hrm"), "staying");

    MoveFile(data / "oil", "H3a.hrm", data / "gas", "H3an.hrm");
    EXPECT_FALSE(fs::exists(data / "oil" / "H3a.hrm"));
    EXPECT_EQ(rtl::ReadAll(data / "gas" / "H3an.hrm"), "moving");
    EXPECT_EQ(rtl::ReadAll(data / "gas" / "h3a.hrm"), "staying");

    // The name with "n" taken too: the file stays.
    Put(data / "oil" / "H3a.hrm", "again");
    EXPECT_THROW(MoveFile(data / "oil", "H3a.hrm", data / "gas", "H3an.hrm"), rtl::InOutError);
    EXPECT_EQ(rtl::ReadAll(data / "oil" / "H3a.hrm"), "again");
    EXPECT_THROW(MoveFile(data / "oil", "H3a.hrm", data / "gas", "../H3a.hrm"), rtl::InOutError);
    EXPECT_THROW(MoveFile(data / "oil", "gone.hrm", data / "gas", "gone.hrm"), rtl::InOutError);
}

TEST_F(Sections, DestinationBrowsingStartsAtTheDataFolder) {
    fs::create_directories(tmp / "prog" / "data" / "oil");
    fs::create_directories(tmp / "PROG" / "DATA" / "gas");
    fs::create_directories(tmp / "plain" / "oil");
    const std::string t = tmp.path().string();
    EXPECT_EQ(MoveBrowseFolder(t + "/prog/data/oil"), tmp / "prog" / "data");
    EXPECT_EQ(MoveBrowseFolder(t + "/PROG/DATA/gas"), tmp / "PROG" / "DATA");
    EXPECT_EQ(MoveBrowseFolder(t + "/plain/oil"), std::nullopt);
    // "data" inside a longer name that is no folder: the drive's root is taken instead.
    fs::create_directories(tmp / "lab" / "database" / "x");
    EXPECT_EQ(MoveBrowseFolder(t + "/lab/database/x"), std::nullopt);
}

}  // namespace
}  // namespace vd::proc
