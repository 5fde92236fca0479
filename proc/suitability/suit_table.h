// The suitability table of a processed chromatogram: "suit.txt" in the working folder,
// written at the end of every processing run, and the peak grid's view of it.
#pragma once
#include <string>
#include <vector>

#include "proc/core/state.h"
#include "proc/reports/tables.h"

namespace vd::proc {

// Columns (from 1): number 1-3, t min 4-11 (8:2), w0.5 s 12-21 (10:2), k' 22-31 (10:3),
// plates 32-41 (whole), Rs 42-51, T 52-61, As 62-71 (10:2), four spaces, the name from 76.
// A value that cannot be had is "-" at the end of its field. Lines 1-5: the chromatogram,
// the dead time, dashes, the column header, dashes.
std::vector<std::string> SuitabilityLines(const ProcState& st);
// Rewrites "suit.txt"; returns its lines.
std::vector<std::string> WriteSuitabilityTable(const ProcState& st);

// "Пригодность системы" from "suit.txt" (white, no calibration entry): the row cuts at the
// columns above into grid columns 0-8, the values without their leading blanks, the status in
// column 9 as the other table views have it. The dead time line is the caption.
PeakGrid SuitabilityGrid(const ProgramFiles& files);

}  // namespace vd::proc
