// What the chooser hands over when it closes: one file or a series of the selected files.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "proc/core/state.h"

namespace vd::proc {

// Fills BatchNames from the selected names in list order (each cut to 16 characters, at most
// MaxBatch of them) and sets BatchSize: the number selected, or 1 when none is selected but
// a current file is set. Returns BatchSize; 0 means nothing is to be opened.
int ChooseBatch(ProgramFiles& files, const std::vector<std::string>& selected);

}  // namespace vd::proc
