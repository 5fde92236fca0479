// vdproc --model FILE.mod OUT.hrm: a model written as a chromatogram without windows, with the
// header of channel A's acquisition settings of the working folder, for training, for trying
// methods and for checking integration against known areas.
#pragma once
#include <filesystem>
#include <iosfwd>

namespace vd::proc {

// In the current folder as the working folder; boxes and errors go to err (UTF-8). Returns
// the command's exit status.
int WriteModelCommand(const std::filesystem::path& modelFile, const std::filesystem::path& out,
                      std::ostream& err);

}  // namespace vd::proc
