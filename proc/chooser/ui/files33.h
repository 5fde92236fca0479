// TForm17: the chromatogram chooser.
#pragma once
#include <filesystem>

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "proc/core/state.h"

namespace vd::proc {

class TForm17 : public vcl::TForm {
public:
    explicit TForm17(ProcState& state);

    // The folder the folder list shows (empty until the list has been given one).
    std::filesystem::path ShownFolder() const { return DirList->Directory(); }

    vcl::TDirectoryListBox* DirList;

protected:
    ProcState& st_;
};

}  // namespace vd::proc
