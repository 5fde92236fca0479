// vdproc --import FILE.cdf [FOLDER]: an interchange file becomes a chromatogram of a section.
#pragma once
#include <iosfwd>

#include "proc/headless/headless.h"

namespace vd::proc {

// Imports args.Import into args.ImportFolder, or into the section last chosen (the settings
// of the working folder, the current folder); prints the new file's path on out. A refused
// file is told on err (ExitDeclined).
int ImportCommand(const HeadlessArgs& args, std::ostream& out, std::ostream& err);

}  // namespace vd::proc
