// TForm6: the calibration graphs window.
#include "calib_graphs.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

TForm6::TForm6(ProcState& state)
    : vcl::TForm("Form6", rtl::W("Градуировочные графики для актуальных компонентов")),
      st_(state) {}

}  // namespace vd::proc
