// The passport copy: an edited copy of the open chromatogram written as a new file of its
// section, with the header rebuilt from the passport's value texts.
#pragma once
#include <string>

#include "proc/core/lists.h"
#include "proc/core/state.h"

namespace vd::proc {

struct PassportCopyResult {
    bool Written = false;
    std::string Name;     // the new file's name in DataDir
    std::string Message;  // cp1251 text for an information box when nothing was written
};

// Writes "H" + (largest number of the section + 1) + "a.hrm" in DataDir from ChromFileName,
// the value texts of the 17 passport rows (as PassportValues gives them, then edited) and the
// passport fields of st.chrom. The copy keeps the source's marks and modification time,
// takes the run note of row 14 and the current filter time as its tail word, and keeps only
// the minutes of row 12 when they are fewer than the chromatogram has. st.chrom.RunNote and
// ChannelFactor take the rows' values; ChromFileName stays.
// A non-positive channel factor in row 13 is stored as factor 1; a negative duration copies
// every sample.
PassportCopyResult SavePassportCopy(ProcState& st, const PassportTexts& values);

}  // namespace vd::proc
