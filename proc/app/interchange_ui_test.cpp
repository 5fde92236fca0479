// "Импорт AIA" and "Экспорт AIA" of the menu "Файл", driven as a person does: the menu item,
// the file dialog, the box.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/app/ui_testing.h"
#include "proc/app/vd6main.h"
#include "proc/interchange/aia_file.h"

namespace vd::proc {
namespace {

using rtl::W;
using test::OpenedSample;

class InterchangeMenu : public OpenedSample {
protected:
    vcl::TMenuItem& Item(const char* name) {
        vcl::TMenuItem* item = form->MainMenu1->Find(name);
        EXPECT_NE(item, nullptr) << name;
        return *item;
    }
    fs::path Samples() const { return work.Site() / "data" / "samples"; }
    // Gives the text in UTF-8, so it is compared with plain literals, without W(). It is empty if
    // nothing has been asked yet.
    std::string LastBox() const {
        return p.answers.Asked().empty() ? "" : p.answers.Asked().back().textUtf8;
    }
    vd::test::TempDir out;
};

TEST_F(InterchangeMenu, ExportThenImportOpensTheNewChromatogramWithTheSamePeaks) {
    EXPECT_EQ(Item("AiaExport1").Caption(), W("Экспорт AIA"));
    EXPECT_EQ(Item("AiaImport1").Caption(), W("Импорт AIA"));
    form->SendChar('\r');
    ASSERT_EQ(p.st->view.ViewState, ViewProcessed);
    // A copy, because the import further down replaces the table in the state.
    const PeakTable before = p.st->peaks;
    ASSERT_GT(before.Count, 0);

    const fs::path cdf = out.path() / "H5a.cdf";
    // Answers are queued before the click, in the order the command asks: the path for the save
    // dialog, then OK for the closing box.
    p.answers.PushFiles({cdf});
    p.answers.Push(vcl::mrOk);
    Item("AiaExport1").Click();
    ASSERT_EQ(p.answers.Asked().size(), 2u);
    EXPECT_EQ(p.answers.Asked()[0].kind, vcl::BoxKind::SaveFile);
    // This is the name the dialog offered, made from "H5a.hrm", not the path queued above.
    EXPECT_EQ(p.answers.Asked()[0].file.FileName, "H5a.cdf");
    EXPECT_EQ(LastBox(), "Файл обмена записан: " + cdf.string() + ".");
    const AiaReadResult written = ReadAiaFile(cdf);
    ASSERT_TRUE(written.Run);
    EXPECT_EQ(written.Run->Peaks.size(), std::size_t(before.Count));

    // No OK is queued this time: a successful import shows only its dialog, so the count goes from
    // 2 to 3.
    p.answers.PushFiles({cdf});
    Item("AiaImport1").Click();
    ASSERT_EQ(p.answers.Asked().size(), 3u);
    EXPECT_EQ(p.answers.Asked()[2].kind, vcl::BoxKind::OpenFile);
    const std::string name = p.st->files.ChromFileName.str();
    // The import must take a new name and leave the original sample's file in place.
    EXPECT_NE(name, "H5a.hrm");
    EXPECT_TRUE(fs::exists(Samples() / name));
    // Opened as a chosen file: shown, marked, ready for Enter.
    EXPECT_EQ(p.st->view.ViewState, ViewShown);
    EXPECT_NE(form->Caption().find(name), std::string::npos);
    // Enter processes the imported chromatogram, so its peaks are found afresh and must match the
    // first run in apex and area.
    form->SendChar('\r');
    ASSERT_EQ(p.st->view.ViewState, ViewProcessed);
    ASSERT_EQ(p.st->peaks.Count, before.Count);
    for (int i = 1; i <= before.Count; ++i) {
        EXPECT_EQ(p.st->peaks.Apex[i], before.Apex[i]);
        EXPECT_DOUBLE_EQ(p.st->peaks.Area[i], before.Area[i]);
    }
}

TEST_F(InterchangeMenu, RefusedFileIsToldAndNothingChanges) {
    const fs::path bad = out.path() / "broken.cdf";
    // Begins like a real netCDF file, with "CDF" and a version byte, so the refusal has to come
    // from what follows.
    rtl::WriteAll(bad, "CDF\x01 not really");
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Samples())) names.push_back(e.path().filename());
        // Directory iteration has no fixed order; sorting makes the two listings comparable.
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = files();
    p.answers.PushFiles({bad});
    p.answers.Push(vcl::mrOk);
    Item("AiaImport1").Click();
    // The open dialog and the box with the refusal.
    ASSERT_EQ(p.answers.Asked().size(), 2u);
    EXPECT_EQ(p.answers.Asked()[1].kind, vcl::BoxKind::Information);
    EXPECT_EQ(LastBox(), "Файл broken.cdf не принят: это не файл netCDF или он поврежден.");
    EXPECT_EQ(p.st->files.ChromFileName.str(), "H5a.hrm");
    EXPECT_EQ(files(), before);

    // A cancelled dialog does nothing at all.
    p.answers.PushFiles({});
    Item("AiaImport1").Click();
    // One more than before: the dialog itself, with no box after it.
    EXPECT_EQ(p.answers.Asked().size(), 3u);
    EXPECT_EQ(files(), before);
}

}  // namespace
}  // namespace vd::proc
