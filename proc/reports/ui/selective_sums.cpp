// TForm12: the selective sums window.
#include "selective_sums.h"

#include "platform/rtl/rtl.h"

namespace vd::proc {

using rtl::W;

TForm12::TForm12(ProcState& state) : vcl::TForm("Form12", W("Выборочные суммы")), st_(state) {
    StringGrid1 = new vcl::TStringGrid(this, "StringGrid1");
    // One extra column and one extra row hold the headings, so cell (k, d) is sum k of row d with
    // no shift.
    StringGrid1->SetColCount(SelectiveSums + 1);
    StringGrid1->SetRowCount(MaskRows + 1);
    StringGrid1->SetFixedCols(1);
    StringGrid1->SetFixedRows(1);
    StringGrid1->SetDefaultColWidth(32);
    StringGrid1->SetOptions(vcl::goDefault | vcl::goEditing);
    StringGrid1->SetCell(0, 0, W("№ п."));
    for (int k = 1; k <= SelectiveSums; ++k) StringGrid1->SetCell(k, 0, "EC" + rtl::Str(k));
    for (int d = 1; d <= MaskRows; ++d) StringGrid1->SetCell(0, d, rtl::Str(d, 3));
    StringGrid1->SetBounds(0, 0, 7 * 33 + 20, 300);
    SetClientWidth(StringGrid1->Width());
    SetClientHeight(300);
}

// Reads the mask anew at each activation, so the grid starts from the file and not from what it
// showed before.
void TForm12::FormActivate() {
    const SelectiveMask m = ReadMask(WorkDirPath(st_.files));
    for (int d = 1; d <= MaskRows; ++d) {
        // Copy counts characters from 1: the row "011000" puts "1" into columns 2 and 3 and "0"
        // into the others.
        for (int k = 1; k <= SelectiveSums; ++k)
            StringGrid1->SetCell(k, d, std::string(rtl::Copy(m[d], k, 1)));
    }
    st_.view.SavedHelpTopic = st_.view.HelpTopic;
    st_.view.HelpTopic = 27;
}

SelectiveMask TForm12::GridMask() const {
    // The rows are built by appending and must start out empty.
    SelectiveMask m;
    for (int d = 1; d <= MaskRows; ++d) {
        // Each sum keeps its character position: an emptied cell must not move the ones after it.
        for (int k = 1; k <= SelectiveSums; ++k) m[d] += StringGrid1->Cell(k, d) == "1" ? '1' : '0';
    }
    return m;
}

// Writes the grid back without asking, whether or not it was edited.
void TForm12::FormDeactivate() {
    WriteMask(WorkDirPath(st_.files), GridMask());
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
}

}  // namespace vd::proc
