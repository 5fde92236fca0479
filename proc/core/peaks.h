// Peak marking: automatic detection by slope tests, classification into groups of
// unresolved peaks, apexes, and the marking archive "pics" of earlier runs.
#pragma once
#include <filesystem>
#include <span>
#include <string>

#include "proc/core/conditions.h"
#include "proc/core/state.h"

namespace vd::proc {

// The archive of markings: WorkDir/space/pics.
std::filesystem::path ArchivePath(const ProgramFiles& files);

// Archive times are hundredths of a second.
int64_t PointToArchiveTime(const Chromatogram& c, int point);
int64_t ArchiveTimeToPoint(const Chromatogram& c, double time);

// What marking leaves to its caller. The engine writes neither the method nor the view: the
// caller sets the method's FilterTimeMs to FilterTimeMs, resets the names of peaks 1..Located
// where the view asks for it (see NamesForgotten), and shows CombineNotice() in an
// information box when Notice is set.
struct Marking {
    bool Notice = false;
    int16_t FilterTimeMs = 0;
    int Located = 0;  // the most peaks whose apexes were located
};

// Marks the freshly loaded chromatogram from the source MarkingMode names, then locates the
// apexes. The caller identifies the peaks and redraws.
Marking MarkPeaks(ProcState& st);
std::string CombineNotice();

// Finds the peaks of y[1..n] by the slope tests of the method and classifies them into
// groups. Returns the filter time the method holds afterwards: its own, or where that is 0
// and a peak's end was reached, the converter's own time constant.
int16_t DetectPeaks(std::span<const int16_t> y, int n, const HeaderFields& h,
                    const ProcessingMethod& m, PeakTable& pk);
void ClassifyGroups(PeakTable& pk);
// Keeps the boundaries on y[1..n] and puts each apex on the extreme between them (the
// lowest point of a negative peak).
void LocateApexes(std::span<const int16_t> y, int n, PeakTable& pk);
// Locating the apexes on the plain view outside any command starts the names afresh.
inline bool NamesForgotten(const ViewStateRecord& v) {
    return v.ViewState < ViewProcessed && v.ClickMode == EditIdle;
}
void ForgetNames(PeakTable& pk, int upTo);

// Takes the archive section of the open chromatogram's conditions into the peak table
// (Count 0 when there is none). Heights of the archive go to Area for CombineMarking.
void ReadArchiveMarking(ProcState& st);
// Puts the current marking first in the archive, replacing the section of the same
// conditions.
void WriteArchiveMarking(const ProcState& st);
// Keeps the marking up to its first peak that does not lie on the signal (a damaged file, or
// a marking of another decimation, would index outside it).
void KeepFittingPeaks(const Chromatogram& c, PeakTable& pk);
// Keeps the archive's peak list but places each peak on the nearest detected one. Returns
// true when the user should check the result (archive peaks left over, or apexes out of
// order). The groups of the result are closed (see CloseGroups).
Marking CombineMarking(ProcState& st);

}  // namespace vd::proc
