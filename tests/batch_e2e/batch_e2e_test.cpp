// The results of vdproc for other programs and the reprocessing of an archive, run as a user
// runs them on a scratch copy of the sample site.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/audit.h"
#include "platform/rtl/files.h"
#include "proc/core/hrm_file.h"
#include "tests/support/testsupport.h"
#include "tools/gensamples/archive.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Outcome Shell(const std::string& cmd, const fs::path& errFile) {
    Outcome r;
    FILE* p = ::popen((cmd + " 2>" + Quote(errFile.string())).c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = test::ReadBytes(errFile);
    return r;
}

// vdproc in the current folder, the site's working folder.
Outcome Vdproc(const std::vector<std::string>& args) {
    std::string cmd = Quote((fs::path(VD_BUILD_BIN_DIR) / "vdproc").string());
    for (const std::string& a : args) cmd += " " + Quote(a);
    return Shell(cmd, fs::current_path() / ".." / "stderr.txt");
}

// The checker's verdict on a results file; its complaint is the failure message.
Outcome Check(const std::string& mode, const fs::path& results, const std::string& against) {
    const std::string cmd = "python3 " + Quote(VD_CHECK_RESULTS) + " " + mode + " " +
                            Quote(results.string()) + " " + Quote(against);
    return Shell(cmd, fs::current_path() / ".." / "check.txt");
}

fs::path Saved(const std::string& text, const std::string& name) {
    const fs::path p = fs::current_path() / ".." / name;
    test::WriteBytes(p, text);
    return p;
}

TEST(Results, JsonHoldsTheNumbersOfTheTableAndNullWhereItShowsADash) {
    test::ScratchSite site;
    // H5a: five named peaks; H1a: a group and unnamed peaks, whose asymmetry and
    // concentration the table shows as "-"
    for (const char* file : {"data/samples/H5a.hrm", "data/samples/H1a.hrm"}) {
        SCOPED_TRACE(file);
        const Outcome r = Vdproc({"--process", file, "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Outcome c = Check("run", Saved(r.out, "run.json"), "tabl.txt");
        EXPECT_EQ(c.status, 0) << c.err;
        EXPECT_NE(r.out.find("\"file\": \"" + std::string(file) + "\""), std::string::npos);
    }
    const Outcome series = Vdproc({"--process", "data/samples/H1a.hrm", "data/samples/H2b.hrm",
                                   "data/samples/H3a.hrm", "--json"});
    ASSERT_EQ(series.status, 0) << series.err;
    const Outcome c = Check("series", Saved(series.out, "series.json"), "tabsum.txt");
    EXPECT_EQ(c.status, 0) << c.err;
}

TEST(Results, CsvHasAHeaderAndOneRowPerPeak) {
    test::ScratchSite site;
    const Outcome r = Vdproc({"--process", "data/samples/H1a.hrm", "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < r.out.size();) {
        const std::size_t end = r.out.find('\n', at);
        lines.push_back(r.out.substr(at, end - at));
        at = end == std::string::npos ? r.out.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), 1 + rtl::ReadLines("tabl.txt").size() - 4);
    EXPECT_EQ(lines[0], "file,n,t,t_rel,h,b,k_asym,area,area_pct,conc,name,status,error");
    // peak 3 of H1a is an unnamed member of a group: no asymmetry, no concentration
    EXPECT_EQ(lines[3].rfind("data/samples/H1a.hrm,3,", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find(",,?,Расчет,"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find(",5.058333333333334,,"), std::string::npos) << lines[3];
}

std::map<std::string, std::string> Bytes(const std::vector<fs::path>& files) {
    std::map<std::string, std::string> m;
    for (const fs::path& f : files) m[f.string()] = fs::exists(f) ? test::ReadBytes(f) : "";
    return m;
}

// 200 generated chromatograms and a damaged one: the same results document with one run at
// a time and with eight; the damaged file reported and in the results as failed; every other
// file marked; the site's own tables and settings untouched; nothing left in the temporary
// folder.
TEST(Batch, AnArchiveGivesTheSameResultsWhateverTheNumberOfJobs) {
    test::ScratchSite site;
    const fs::path pristine = site.Root() / "pristine";
    const auto tables = gensamples::ReadSampleTables(fs::path(VD_GENSAMPLES_DIR) / "tables");
    const std::vector<fs::path> files = gensamples::WriteArchive(tables, pristine, 200);
    const std::string chrom = test::ReadBytes(pristine / files[0]);
    test::WriteBytes(pristine / "set04" / "S9999a.hrm", chrom.substr(0, 150));
    fs::create_directories(pristine / "set04" / "notes.hrm");  // a folder is no chromatogram

    const fs::path tmp = site.Root() / "tmp";
    fs::create_directories(tmp);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const std::vector<fs::path> shared = {"tabl.txt",       "arc.txt",        "pasp.txt",
                                          "space/stt.dat",  "space/grad.dat", "space/pics",
                                          "space/files.dat"};
    const auto before = Bytes(shared);

    std::map<std::string, Outcome> runs;
    for (const std::string jobs : {"1", "8"}) {
        SCOPED_TRACE(jobs);
        fs::remove_all("archive");
        fs::copy(pristine, "archive", fs::copy_options::recursive);
        const Outcome r = Vdproc({"--batch", "archive", "--jobs", jobs, "--json"});
        EXPECT_EQ(r.status, 1) << r.err;  // the worst failure: "Файл пустой"
        EXPECT_NE(r.err.find("vdproc --batch: archive/set04/S9999a.hrm: Файл пустой\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("200 processed, 1 failed, 0 left\n"), std::string::npos) << r.err;
        for (const fs::path& f : files)
            EXPECT_FALSE(proc::ReadHrmFile(fs::path("archive") / f).Marks.empty()) << f;
        EXPECT_TRUE(fs::is_empty(tmp));
        // The site's log holds the archive's chromatograms, never the runs' private copies.
        bool archiveMarked = false;
        for (const rtl::AuditRecord& rec : rtl::ReadAuditLog("audit.log").Records) {
            EXPECT_FALSE(rec.File.starts_with(rtl::AuditPathOf(tmp))) << rec.File;
            archiveMarked |= rec.Kind == "marking" && rec.File.find("/archive/set") != std::string::npos;
        }
        EXPECT_TRUE(archiveMarked);
        runs[jobs] = r;
    }
    oldTmp ? ::setenv("TMPDIR", savedTmp.c_str(), 1) : ::unsetenv("TMPDIR");
    EXPECT_EQ(runs["1"].out, runs["8"].out);
    EXPECT_EQ(Bytes(shared), before);
    const Outcome c = Check("batch", Saved(runs["8"].out, "batch.json"), "1");
    ASSERT_EQ(c.status, 0) << c.err;

    // The same archive as CSV: one row per peak and one for the failed file.
    fs::remove_all("archive");
    fs::copy(pristine, "archive", fs::copy_options::recursive);
    const Outcome csv = Vdproc({"--batch", "archive", "--csv"});
    EXPECT_EQ(csv.status, 1) << csv.err;
    std::size_t rows = 0;
    for (char ch : csv.out) rows += ch == '\n';
    EXPECT_EQ(std::to_string(rows) + "\n", c.out);
    EXPECT_NE(csv.out.find("\narchive/set04/S9999a.hrm,,,,,,,,,,,,Файл пустой\n"),
              std::string::npos);
}

}  // namespace
}  // namespace vd
