// The log of changes as a person reaches it from the main window: the records of the working
// folder, the filter by file, and a chromatogram changed by hand picked out.
#include "proc/core/ui/audit_window.h"

#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/app/ui_testing.h"

namespace vd::proc {
namespace {

using rtl::W;

class AuditWindow : public test::OpenedSample {
protected:
    void SetUp() override {
        test::OpenedSample::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        window = &p.app.CreateForm<TForm18>(*p.st);
        p.windows.Form18 = window;
        rtl::SetAuditTrail(rtl::AuditTrail{"vdproc", work.Site() / "audit.log", "lab"});
    }
    void TearDown() override {
        rtl::SetAuditTrail(std::nullopt);
        if (window) window->Hide();
        test::OpenedSample::TearDown();
    }
    TForm18* window = nullptr;
};

TEST_F(AuditWindow, OpensFromTheMenuListsNewestFirstAndFlagsAFileChangedByHand) {
    const fs::path chrom = work.Site() / "data" / "samples" / "H5a.hrm";
    ASSERT_EQ(ProcessingRun(*p.st, form->Ui()).Outcome, RunOutcome::Processed);
    StoreRunNote(*p.st, W("проба"));
    const std::size_t records = rtl::ReadAuditLog(work.Site() / "audit.log").Records.size();
    ASSERT_GE(records, 3u);

    vcl::TMenuItem* item = form->MainMenu1->Find("N22");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Caption(), W("Журнал изменений"));
    item->Click();
    ASSERT_TRUE(window->Visible());
    window->SimulateActivate();
    EXPECT_EQ(window->ListBox1->ItemCount(), int(records));
    EXPECT_NE(window->ListBox1->Item(0).find("passport"), std::string::npos);
    EXPECT_EQ(window->Label1->Caption(), W("Все файлы совпадают с журналом."));

    // Bytes of the chromatogram changed behind the programs' back.
    std::string bytes = rtl::ReadAll(chrom);
    bytes[200] ^= 0x55;
    rtl::WriteAll(chrom, bytes);
    window->Reload();
    EXPECT_EQ(window->Label1->Caption(), W("Изменено вне системы или удалено файлов: 1"));
    EXPECT_EQ(window->ListBox1->Item(0).rfind("* ", 0), 0u);

    // The filter: the chromatogram's own records only, the last of them flagged.
    int chosen = -1;
    for (int i = 1; i < window->ComboBox1->ItemCount(); ++i)
        if (window->ComboBox1->Item(i).find("H5a.hrm") != std::string::npos) chosen = i;
    ASSERT_GT(chosen, 0);
    window->ComboBox1->Choose(chosen);
    ASSERT_EQ(window->ListBox1->ItemCount(), 2 + 1);  // marking, passport, the flag line
    EXPECT_NE(window->ListBox1->Item(1).find("marking"), std::string::npos);
    EXPECT_EQ(window->ListBox1->Item(2).rfind(W("Изменён вне системы: "), 0), 0u);
    // A reload keeps the file chosen.
    window->SimulateDeactivate();
    window->SimulateActivate();
    EXPECT_EQ(window->ComboBox1->ItemIndex(), chosen);

    window->SendKey(vcl::VK_ESCAPE);
    EXPECT_FALSE(window->Visible());
}

}  // namespace
}  // namespace vd::proc
