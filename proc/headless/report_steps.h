// The reports a headless run makes after its table, as the buttons of the main window do.
#pragma once
#include <iosfwd>

#include "proc/headless/headless.h"

namespace vd::proc {

// Writes every report the command line asks for and prints the path of each on out.
// series: the run ended with a series' summary, which the grid then shows.
// frames starts the drawing toolkit, which the printer needs; extras make the printouts and
// the interchange file.
void RunReportSteps(const HeadlessArgs& args, ProcState& st, const RunResult& run, bool series,
                    std::ostream& out, const FrameSource& frames, const HeadlessExtras& extras);

}  // namespace vd::proc
