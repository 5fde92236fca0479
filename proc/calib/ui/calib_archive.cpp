// TForm5: the calibration archive window.
#include "calib_archive.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

TForm5::TForm5(ProcState& state) : vcl::TForm("Form5", rtl::W("Архив градуировок")), st_(state) {}

void TForm5::FormActivate() {
    // The caption names the active calibration file, at most 41 characters of it.
    SetCaption(rtl::W("Архив градуировок. Активный файл ") +
               st_.files.CalibFileName.str().substr(0, 41));
}

}  // namespace vd::proc
