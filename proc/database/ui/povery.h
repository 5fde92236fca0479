// TForm8: verification of the chromatograph by method Y.
#pragma once
#include "verify_window.h"

namespace vd::proc {

class TForm8 : public VerifyWindow {
public:
    explicit TForm8(ProcState& state);
    vcl::TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;

protected:
    void ShowValues(const Verification& v) override;
};

}  // namespace vd::proc
