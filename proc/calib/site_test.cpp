// The installed sample site: the calibration file as it ships, and the calibration mixture
// chromatogram quantified from it.
#include <gtest/gtest.h>

#include <memory>

#include "archive.h"
#include "identify.h"
#include "platform/rtl/rtl.h"
#include "proc/core/core_fixture.h"
#include "proc/core/baseline.h"
#include "proc/core/config.h"
#include "proc/core/loading.h"
#include "proc/core/peaks.h"
#include "quantify.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

using rtl::W;

// Loads the shipped file, shows one of its tables and saves with no edit in between. The byte
// comparison at the end then proves that neither loading nor showing alters what is written back.
TEST(InstalledSite, CalibrationFileListsItsTablesAndSavesUnchanged) {
    vd::test::ScratchSite site;
    auto s = std::make_unique<ProcState>();
    ReadConfiguration(*s, site.Site());
    ASSERT_EQ(s->files.CalibFileName.str(), "uvs1");
    const std::string before = vd::test::ReadBytes(site.Site() / "space" / "uvs1.grd");
    CalibArchive a;
    LoadArchive(a, s->files);
    ASSERT_EQ(a.Tables.size(), 2u);
    EXPECT_EQ(a.Tables[1].SmText, W("Ароматические углеводороды C6-C8"));
    EXPECT_EQ(TableListStatus(a.Tables[1]), W("Активна"));
    // Table indexes count from zero, so 1 is the second table. ShowTable fills a.Rows, which the
    // checks below read.
    ShowTable(a, s->files, 1);
    ASSERT_EQ(a.Rows.size(), 10u);
    EXPECT_EQ(a.Rows[9].Name, W("о-ксилол"));  // a "-" inside the name is no switch-off mark
    EXPECT_EQ(a.Rows[9].Status, "");
    SaveArchive(a, s->files);
    EXPECT_EQ(vd::test::ReadBytes(site.Site() / "space" / "uvs1.grd"), before);
}

// Runs the whole chain on a real chromatogram: load, mark, identify, integrate, quantify. Each
// step works on what the one before left in the state, so the order cannot be changed.
TEST(InstalledSite, CalibrationMixtureComesBackAtItsConcentrations) {
    vd::test::ScratchSite site;
    auto s = std::make_unique<ProcState>();
    ReadConfiguration(*s, site.Site());
    const auto file = site.Site() / "data" / "samples" / "H5a.hrm";
    // Set after ReadConfiguration, so that these choices stand whatever the site's own
    // configuration holds.
    s->method.MarkingMode = MarkAuto;
    s->method.IdentCriterion = 0;
    s->method.QuantMethod = 0;
    s->method.AreaMethod = 0;
    ASSERT_EQ(LoadChromatogram(file, s->method, s->chrom, s->peaks).Status, LoadStatus::Loaded);
    MarkPeaks(*s);
    ASSERT_EQ(Identify(*s), IdentOutcome::Done);
    s->view.ViewState = ViewProcessed;
    fixture::Baseline(*s);
    fixture::Areas(*s);
    Quantify(*s);

    struct Expected {
        const char* name;
        double conc;
    } expected[] = {{"гексан", 0.120},
                    {"бензол", 0.250},
                    {"толуол", 0.310},
                    {"этилбензол", 0.180},
                    {"о-ксилол", 0.150}};
    const PeakTable& p = s->peaks;
    // The peak table counts from 1, which leaves 0 free to mean "not found". The tolerance is
    // relative: 0.120 may be off by 0.0024.
    for (const Expected& e : expected) {
        int found = 0;
        for (int i = 1; i <= p.Count; ++i)
            if (p.Substance[i] == W(e.name)) found = i;
        ASSERT_GT(found, 0) << e.name;
        // The table holds the true areas; the measured ones are within about 1 %.
        EXPECT_NEAR(p.Conc[found], e.conc, e.conc * 0.02) << e.name;
    }
}

}  // namespace
}  // namespace vd::proc
