// Modeling a group of unresolved peaks: each peak as a main Gaussian and a smaller satellite,
// computed into the part of the working signal beyond the chromatogram, tuned two peaks at a
// time on track bars and, once accepted, giving each peak its area.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "proc/core/state.h"

namespace vd::vcl {
class TCanvas;
}

namespace vd::proc {

// The last working-array index the model may use.
inline constexpr int ModelBufferEnd = 32767;

// Texts of the modeling (cp1251).
std::string PickFirstPeakText();  // "Укажите первый пик группы"
std::string TooManyPeaksText();  // "Больше 16 пиков в группе. Попробуйте разбить ее."
std::string ReduceFilterText();        // "Уменьшите Тф."
std::string PeakCountText(int count);  // "3 пика(ов)"
std::string PeakLabelText(int peak);   // "5 пик"

// Peaks in the chosen group.
int GroupCount(const GroupModelState& g);

// The tail direction from the "K ass" cells of the peak rows: true for the left, false for
// the right; unchanged when no cell reads as a number above 0.
bool TailFromAsymmetry(const std::vector<std::string>& cells, bool tailLeft);

enum class GroupChoice {
    Outside,  // the click was not over the plot
    NoGroup,  // no group start, or no group end after the nearest start
    TooMany,  // more than GroupModelPeaks peaks; ClickMode stays ModelChoosing
    Chosen,   // GroupFirst, GroupLast set, PairIndex 0
};

// The group whose start lies nearest to the click at column x. A click that finds no group
// leaves ClickMode waiting for another.
GroupChoice ChooseGroup(ProcState& st, int x);

// The starting model of the chosen group in the direction of TailLeft, and the offset that
// puts the first main centre 16 sigmas beyond the chromatogram.
void StartingValues(ProcState& st);
void PlaceModel(ProcState& st);

// Clears the model buffer and adds every component of the group in. False when a component
// would reach past ModelBufferEnd: the computation stopped there, the earlier components stay.
// Nothing is written below the buffer, whatever the left edge of a component.
bool ComputeGroupModel(ProcState& st);

// The sum model over the group's columns, teal in XOR: drawn twice, it is gone.
void DrawGroupModel(vcl::TCanvas& c, const ProcState& st);

// Track bars 1..12 of the window, each bound to one parameter of entry PairIndex (left
// panel) or PairIndex + 1 (right panel).
inline constexpr int GroupTrackBars = 12;
struct TrackBarRange {
    int Min = 0;
    int Max = 0;
    int Position = 0;
    int Frequency = 0;
    friend bool operator==(const TrackBarRange&, const TrackBarRange&) = default;
};
// The range the bar gets from its entry's values as they stand.
TrackBarRange TrackBarRangeOf(const GroupModelState& g, int bar);
// The bar's parameter set to a position of its range.
void SetTrackBarParameter(GroupModelState& g, int bar, int position);

// The pair of the panels one peak to the left or right, as far as the group allows.
void PreviousPair(GroupModelState& g);
void NextPair(GroupModelState& g);

// Acceptance: every peak of the group gets the area of its model and is drawn alone in
// alternating grey and green; the table's total follows. The caller redoes identification
// and the tables.
void AcceptGroupAreas(vcl::TCanvas& c, ProcState& st);

}  // namespace vd::proc
