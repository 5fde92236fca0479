// The log of changes after a working session: every change of the user's files, in order,
// with hashes that chain from one record of a file to the next.
#include <gtest/gtest.h>

#include <map>

#include "platform/rtl/audit.h"
#include "proc/core/method.h"
#include "proc/run/run.h"
#include "proc/run/run_testing.h"

namespace vd::proc {
namespace {

using runtest::RunSite;

// Switches the audit trail on for its own lifetime. The destructor also runs when a failed ASSERT
// leaves the test early, so later tests are not logged by mistake.
struct Trail {
    explicit Trail(const fs::path& log) { rtl::SetAuditTrail(rtl::AuditTrail{"vdproc", log, "lab"}); }
    ~Trail() { rtl::SetAuditTrail(std::nullopt); }
};

// Stands in for the user and the screen: it agrees to each question and supplies a plain picture
// of the same size as the paint box.
class Session : public RunUi {
public:
    void Info(const std::string&) override {}
    bool Confirm(const std::string&) override { return true; }
    PaintBoxGeometry PaintBox() override { return {800, 592, 36}; }
    pictures::Bitmap CapturePicture(ProcState& st) override {
        return CropFrame(pictures::Bitmap(800, 592, 0x336699), st.view);
    }
    void Step(UiStep step, ProcState& st) override {
        // Leaving the editor is answered by setting the view state directly, since there is no
        // window to do it.
        if (step == UiStep::LeaveEditor) st.view.ViewState = ViewShown;
    }
};

TEST(AuditTrail, ARunAPassportEditAnInversionAndAMethodSaveAreRecordedInOrder) {
    RunSite site;
    const fs::path chrom = site.Data() / "H1a.hrm";
    runtest::WriteChromatogram(chrom, runtest::StandardPeaks(), "проба 1");
    site.StandardCalibration("H1a.hrm");
    auto st = std::make_unique<ProcState>();
    Session ui;
    StartUpConfiguration(*st, site.Work());
    st->files.DataDir = site.Data().string();
    st->files.ChromFileName = "H1a.hrm";
    st->files.BatchSize = 1;
    // The batch names are filled from index 1.
    st->files.BatchNames[1] = "H1a.hrm";
    ASSERT_TRUE(AcceptChooserSelection(*st, ui));

    const fs::path log = site.Work() / "audit.log";
    // The hashes are taken before the trail is switched on, so that the first record of each file
    // can be checked against its earlier content.
    std::map<std::string, std::string> start;
    for (const fs::path& p : {chrom, site.Space() / "pics", site.Space() / "m1.trp"})
        start[rtl::AuditPathOf(p)] = rtl::Sha256OfFile(p);
    {
        // The block ends the trail before the log is read and checked.
        Trail trail(log);
        ASSERT_EQ(ProcessingRun(*st, ui).Outcome, RunOutcome::Processed);
        StoreRunNote(*st, rtl::W("проба 2"));
        ASSERT_TRUE(InvertChromatogram(*st, ui));
        ASSERT_TRUE(SaveMethod(*st, [](const std::string&) { return true; }));
    }

    const rtl::AuditLog l = rtl::ReadAuditLog(log);
    EXPECT_EQ(l.Damaged, 0);
    const struct {
        const char* kind;
        fs::path file;
    } expected[] = {
        {"marking", chrom},
        {"marking", site.Space() / "pics"},
        {"passport", chrom},
        {"inversion", chrom},
        {"method", site.Space() / "m1.trp"},
    };
    // A fatal check, because the loop below uses the record number as an index into expected.
    ASSERT_EQ(l.Records.size(), std::size(expected));
    // Holds the latest known hash of each file. The chromatogram has three records, for marking,
    // passport and inversion, and the Before of each must equal the After of the one preceding it.
    std::map<std::string, std::string> last = start;
    for (std::size_t i = 0; i < l.Records.size(); ++i) {
        const rtl::AuditRecord& r = l.Records[i];
        const std::string file = rtl::AuditPathOf(expected[i].file);
        EXPECT_EQ(r.Kind, expected[i].kind) << i;
        EXPECT_EQ(r.File, file) << i;
        EXPECT_EQ(r.Program, "vdproc");
        EXPECT_EQ(r.User, "lab");
        EXPECT_EQ(r.Before, last[file]) << i;
        EXPECT_NE(r.After, r.Before) << i;
        last[file] = r.After;
    }
    // The last hash recorded must match the file on disk, which shows that no change followed
    // without a record.
    for (const auto& [file, hash] : last) EXPECT_EQ(rtl::Sha256OfFile(file), hash) << file;
    EXPECT_EQ(rtl::ReviewAuditLog(log).FlaggedFiles, 0);
}

}  // namespace
}  // namespace vd::proc
