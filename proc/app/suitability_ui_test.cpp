// The suitability view of the peak grid, reached from the menu "Дополнительно" by its
// shortcut over a processed sample chromatogram, and back to the peak table.
#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/app/ui_testing.h"
#include "proc/app/vd6main.h"

namespace vd::proc {
namespace {

using rtl::W;
using test::OpenedSample;

class SuitabilityView : public OpenedSample {
protected:
    std::string Cell(int col, int row) const { return form->StringGrid1->Cell(col, row); }
    std::string Trimmed(int col, int row) const {
        return std::string(rtl::TrimOf(Cell(col, row), " "));
    }
    std::vector<std::vector<std::string>> Cells() const {
        std::vector<std::vector<std::string>> all;
        for (int r = 0; r < form->StringGrid1->RowCount(); ++r) {
            auto& row = all.emplace_back();
            for (int c = 0; c < GridColumns; ++c) row.push_back(Cell(c, r));
        }
        return all;
    }
};

TEST_F(SuitabilityView, ShownOverTheProcessedTableAndBack) {
    const std::string title = form->StaticText1->Caption();
    form->SendKey('U', vcl::ssCtrl);
    EXPECT_FALSE(form->SuitabilityShown()) << "nothing processed yet";
    EXPECT_EQ(form->StaticText1->Caption(), title);

    p.st->DeadTimeMin = 0.5;
    form->SendChar('\r');
    ASSERT_EQ(p.st->view.ViewState, ViewProcessed);
    ASSERT_TRUE(rtl::Exists(work.Site() / "suit.txt"));
    const auto table = Cells();
    const int peaks = p.st->peaks.Count;
    ASSERT_GT(peaks, 1);

    form->SendKey('U', vcl::ssCtrl);
    ASSERT_TRUE(form->SuitabilityShown());
    EXPECT_EQ(form->StaticText1->Caption(), W("Пригодность системы"));
    EXPECT_EQ(form->Label5->Caption(), W("Время удерживания несорбируемого, мин 0.500"));
    EXPECT_FALSE(form->SpeedButton23->Visible());
    EXPECT_EQ(form->StringGrid1->RowCount(), peaks + 1);
    EXPECT_EQ(Cell(3, 0), "k'");
    EXPECT_EQ(Trimmed(5, 1), "-") << "the first peak has no resolution";
    for (int r = 1; r <= peaks; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Cell(8, r), table[r][8]) << "the names of the peak table";
        const double t = rtl::ValReal(table[r][1]);
        EXPECT_NEAR(rtl::ValReal(Cell(3, r)), (t - 0.5) / 0.5, 0.011);
    }
    // The reports go on reading the peak table under the view.
    const auto rows = form->GridDataRows();
    ASSERT_EQ(rows.size(), std::size_t(peaks));
    for (int c = 0; c < GridColumns; ++c) EXPECT_EQ(rows[0][c], table[1][c]);
    EXPECT_EQ(form->PeakGridCell(4, 1), table[1][4]);
    // A click on a name cell offers no substances here.
    form->StringGrid1->ClickCell(8, 1);
    EXPECT_FALSE(form->ComboBox1->Visible());

    form->SendKey('U', vcl::ssCtrl);
    EXPECT_FALSE(form->SuitabilityShown());
    EXPECT_EQ(form->StaticText1->Caption(), W("Таблица пиков хроматограммы"));
    EXPECT_TRUE(form->SpeedButton23->Visible());
    EXPECT_EQ(Cells(), table);
    form->StringGrid1->ClickCell(8, 1);
    EXPECT_TRUE(form->ComboBox1->Visible()) << "names can be chosen again";

    // Opening a file closes the view with the table: nothing of the last run comes back.
    form->SendKey('U', vcl::ssCtrl);
    ASSERT_TRUE(form->SuitabilityShown());
    ASSERT_TRUE(AcceptChooserSelection(*p.st, form->Ui()));
    EXPECT_FALSE(form->SuitabilityShown());
    EXPECT_TRUE(form->GridDataRows().empty() || form->GridDataRows()[0][8].empty());
    form->SendKey('U', vcl::ssCtrl);
    EXPECT_FALSE(form->SuitabilityShown()) << "not processed yet";
}

}  // namespace
}  // namespace vd::proc
