// Peak marking: automatic detection by slope tests, classification into groups of
// unresolved peaks, apexes, and the marking archive "pics" of earlier runs.
#pragma once
#include <filesystem>
#include <string>

#include "proc/core/conditions.h"
#include "proc/core/state.h"

namespace vd::proc {

// Marking sources of ProcessingMethod.MarkingMode.
enum MarkingModes : int16_t {
    MarkAuto = 0,     // "Авто"
    MarkArchive = 1,  // "Архив"
    MarkFile = 2,     // "Файл"
    MarkCombine = 3,  // "Комбин"
};

// The archive of markings: WorkDir/space/pics.
std::filesystem::path ArchivePath(const ProgramFiles& files);

// Archive times are hundredths of a second.
int64_t PointToArchiveTime(const Chromatogram& c, int point);
int64_t ArchiveTimeToPoint(const Chromatogram& c, double time);

// Marks the freshly loaded chromatogram from the source MarkingMode names, then locates the
// apexes. The caller identifies the peaks and redraws; when this returns true it shows
// CombineNotice() in an information box.
bool MarkPeaks(ProcState& st);
std::string CombineNotice();

void DetectPeaks(ProcState& st);
void ClassifyGroups(PeakTable& pk);
void LocateApexes(ProcState& st);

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
bool CombineMarking(ProcState& st);

}  // namespace vd::proc
