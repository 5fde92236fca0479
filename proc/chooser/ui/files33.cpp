// TForm17: the chromatogram chooser.
#include "files33.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

TForm17::TForm17(ProcState& state)
    : vcl::TForm("Form17", rtl::W("Выбор хроматограмм")), st_(state) {
    SetClientWidth(297);
    SetClientHeight(255);
    SetBorderFixed(true);
    SetStaysOnTop(true);
    SetKeyPreview(true);
    DirList = new vcl::TDirectoryListBox(this, "DirList");
    DirList->SetBounds(4, 28, 140, 170);
}

}  // namespace vd::proc
