// Entering a processed chromatogram into the active calibration: its conditions line and one
// data line per chosen peak appended as the file's last table.
#pragma once
#include <string>
#include <vector>

#include "proc/core/state.h"

namespace vd::proc {

// The peak table grid's texts of one row: area (column 5), concentration (7), name (8) and
// status (9). A row is entered when its status is empty.
struct CalibEntryRow {
    std::string Area;
    std::string Conc;
    std::string Name;
    std::string Status;
};

enum class EntryOutcome : uint8_t {
    Appended,
    Unterminated,  // the file does not end with its "#" line: nothing was written
};

// Appends the table for rows 1..PeakTable.Count (rows[r - 1]; rows the grid does not have are
// not entered) with the times of the open chromatogram's apexes. A file that does not exist
// yet starts as the empty calibration "#". The whole file is replaced at once.
EntryOutcome AppendToCalibration(const ProgramFiles& files, const Chromatogram& chrom,
                                 const PeakTable& peaks, const std::vector<CalibEntryRow>& rows);

// The refusal shown for Unterminated (cp1251).
std::string UnterminatedCalibText(const ProgramFiles& files);

}  // namespace vd::proc
