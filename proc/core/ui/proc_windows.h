// The windows of the processing program, as the main window reaches them. The program's entry
// creates them in order and fills this in; windows of later subsystems are known here only as
// forms, so the core does not depend on the subsystems above it.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "platform/vcl/forms.h"

namespace vd::common {
class TForm2;
}

namespace vd::proc {

class TForm3;
class TForm4;
class TForm15;

struct ProcWindows {
    common::TForm2* Form2 = nullptr;  // help
    TForm3* Form3 = nullptr;          // processing parameters
    TForm4* Form4 = nullptr;          // passport
    vcl::TForm* Form5 = nullptr;      // calibration archive
    vcl::TForm* Form6 = nullptr;      // calibration graphs
    vcl::TForm* Form7 = nullptr;      // verification X
    vcl::TForm* Form8 = nullptr;      // verification Y
    vcl::TForm* Form9 = nullptr;      // results database
    vcl::TForm* Form10 = nullptr;     // HTML protocol settings
    vcl::TForm* Form11 = nullptr;     // media and limits
    vcl::TForm* Form12 = nullptr;     // selective sums
    vcl::TForm* Form13 = nullptr;     // chromatogram modeling
    vcl::TForm* Form14 = nullptr;     // pictures
    TForm15* Form15 = nullptr;        // group modeling
    vcl::TForm* Form16 = nullptr;     // spreadsheet protocol settings
    vcl::TForm* Form17 = nullptr;     // chooser
    vcl::TForm* Form18 = nullptr;     // log of changes
    // The folder the chooser's folder list shows; the data folder kept at exit when a
    // chromatogram is open.
    std::function<std::filesystem::path()> ChooserFolder;
    // The chooser's hand-over: the main window opens, overlays or subtracts what was chosen.
    std::function<void()> AcceptSelection;
    // The open chromatogram opened again, so that changed parameters take effect.
    std::function<void()> Reopen;
};

}  // namespace vd::proc
