/*
 * Copies the 1-based peak table into a zero-based list of start, end and kind records and passes
 * it to the formats writer.
 */
#include "proc/core/hrm_file.h"

#include <vector>

namespace vd::proc {

void SaveMarking(const fs::path& path, const PeakTable& peaks, double vZoom, int16_t filterTimeMs) {
    std::vector<MarkRecord> marks(peaks.Count);
    for (int i = 1; i <= peaks.Count; ++i)
        marks[i - 1] = {peaks.Start[i], peaks.End[i],
                        static_cast<uint16_t>(static_cast<unsigned char>(peaks.Kind[i]))};
    formats::SaveMarking(path, marks, vZoom, filterTimeMs);
}

}  // namespace vd::proc
