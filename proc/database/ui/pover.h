// TForm7: verification of the chromatograph by method X.
#pragma once
#include "verify_window.h"

namespace vd::proc {

class TForm7 : public VerifyWindow {
public:
    explicit TForm7(ProcState& state);
    vcl::TLabel *Label1, *Label2, *Label3, *Label4, *Label5;

protected:
    void ShowValues(const Verification& v) override;
};

}  // namespace vd::proc
