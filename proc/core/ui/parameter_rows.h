// The rows of the processing parameters grid: what each shows, which offer a choice, and how
// a typed text or a chosen item changes the parameters. No window here.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "proc/core/state.h"

namespace vd::proc {

inline constexpr int kParameterRows = 13;
// The dead time of the suitability table: kept in "suit.dat", not in the method.
inline constexpr int kDeadTimeRow = 12;
inline constexpr int kChoiceSlots = 8;

struct ParameterRow {
    std::string Caption;  // cp1251; empty on a row hidden by the current choices
    std::string Value;
};

// The grid as ShowParameters fills it. A filter time below one raw sample is raised to it
// first, so the record changes as it is shown.
std::array<ParameterRow, kParameterRows> ShowParameterRows(ProcState& st);

// Rows 2, 3, 7 and 10 are chosen from a list; the list has 8 slots, the unused ones empty.
bool IsChoiceRow(int row);
std::vector<std::string> ChoiceItems(int row);
// The chosen item's index goes into the row's field; the method is then unnamed ("?").
void ApplyChoice(ProcState& st, int row, int index);

// Text typed into a value cell takes effect at once (malformed numbers read as 0); the method
// is then unnamed. Row 9 is "amount/divisor". The dead time row leaves the method as it is.
void ApplyCellText(ProcState& st, int row, std::string_view text);

// The method name of a chosen method file: what follows the folder "space" (or the file's
// name when it lies elsewhere), at most 12 characters, cut before its first ".".
std::string MethodNameOfPath(std::string_view path);

}  // namespace vd::proc
