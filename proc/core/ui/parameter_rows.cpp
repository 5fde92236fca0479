// The rows of the processing parameters grid.
#include "parameter_rows.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/codepage.h"
#include "platform/rtl/numtext.h"
#include "proc/core/suitability.h"

namespace vd::proc {

using rtl::W;

namespace {

// A text's position in these four arrays is the number kept in the method's MarkingMode,
// IdentCriterion, QuantMethod or AreaMethod. The grid shows by that position and ApplyChoice
// stores it, so reordering the texts would change what existing numbers mean.
const char* const kMarking[] = {"Авто", "Архив", "Файл", "Комбин"};
const char* const kCriterion[] = {"t абс", "t отн"};
const char* const kQuant[] = {"АбсГр", "ВнутрСт"};
const char* const kArea[] = {"Перпендик", "ДемокрРазд"};

template <std::size_t N>
std::string Item(const char* const (&items)[N], int i) {
    // A number outside the array gives an empty cell instead of a read past its end: MarkingMode 4
    // shows nothing, as the last text is at 3.
    return i >= 0 && i < static_cast<int>(N) ? W(items[i]) : std::string();
}

template <std::size_t N>
std::vector<std::string> Slots(const char* const (&items)[N]) {
    // The vector is sized to the slots first, so positions from N on stay empty strings. N must
    // not exceed kChoiceSlots, or the loop would write past the end.
    std::vector<std::string> out(kChoiceSlots);
    for (std::size_t i = 0; i < N; ++i) out[i] = W(items[i]);
    return out;
}

std::string UpToPoint(std::string_view s) {
    // Without a "." find returns npos, and substr then takes the whole text.
    return std::string(s.substr(0, s.find('.')));
}

}  // namespace

std::array<ParameterRow, kParameterRows> ShowParameterRows(ProcState& st) {
    ProcessingMethod& m = st.method;
    const double f = st.chrom.AdcFrequency;
    if (f > 0) {
        // One sample lasts 1000 / f ms: 6.25 Hz gives 160, and 32 Hz gives 31.25, rounded to 31.
        // The test of f above keeps a zero frequency from being divided by.
        const int64_t least = rtl::Round(1000 / f);
        if (m.FilterTimeMs < least) m.FilterTimeMs = static_cast<int16_t>(least);
    }
    const bool relative = m.IdentCriterion == 1;
    const bool standard = m.QuantMethod == 1;
    // Both strings of a row start empty, so the rows skipped below (5 and 6, or 8 and 9) stay
    // blank and the rows after them keep their numbers.
    std::array<ParameterRow, kParameterRows> r;
    r[0] = {W("Постоянная времени фильтрации Тф, мс"), rtl::Str(m.FilterTimeMs, 8)};
    r[1] = {W("Наименьший пик Up min, мВ"), rtl::Str(m.MinPeakMv, 8, 2)};
    r[2] = {W("Способ разметки"), Item(kMarking, m.MarkingMode)};
    r[3] = {W("Критерий опознавания веществ"), Item(kCriterion, m.IdentCriterion)};
    r[4] = {W("Допуск на время удерживания D оп, %"), rtl::Str(m.RtTolerancePct, 8, 1)};
    if (relative) {
        r[5] = {W("Номер опорного пика N опор"), rtl::Str(m.RefPeakNo, 8)};
        r[6] = {W("Вещество опорного пика"), m.RefSubstance.str()};
    }
    r[7] = {W("Количественный метод"), Item(kQuant, m.QuantMethod)};
    if (standard) {
        r[8] = {W("Номер пика стандарта N st"), rtl::Str(m.StdPeakNo, 8)};
        r[9] = {W("Концентрация стандартного вещества C st"),
                rtl::Str(m.StdAmount, 7, 2) + "/" + rtl::Str(m.StdDivisor, 7, 3)};
    }
    r[10] = {W("Метод вычисления площади НП"), Item(kArea, m.AreaMethod)};
    r[11] = {st.files.MethodsByChannel ? W("Методика ЖЕСТКО") : W("Методика"),
             UpToPoint(m.MethodName.str())};
    r[kDeadTimeRow] = {W("Время удерживания несорбируемого, мин"), rtl::Str(st.DeadTimeMin, 8, 3)};
    return r;
}

// These row numbers are repeated in the switches of ChoiceItems and ApplyChoice; a new choice row
// has to be added in all three.
bool IsChoiceRow(int row) {
    return row == 2 || row == 3 || row == 7 || row == 10;
}

std::vector<std::string> ChoiceItems(int row) {
    switch (row) {
        case 2:
            return Slots(kMarking);
        case 3:
            return Slots(kCriterion);
        case 7:
            return Slots(kQuant);
        case 10:
            return Slots(kArea);
        default:
            return {};
    }
}

void ApplyChoice(ProcState& st, int row, int index) {
    ProcessingMethod& m = st.method;
    if (!IsChoiceRow(row) || index < 0) return;
    // An empty slot chooses nothing.
    const auto items = ChoiceItems(row);
    if (index >= static_cast<int>(items.size()) || items[static_cast<std::size_t>(index)].empty())
        return;
    // The check above leaves an index that has a text, at most 3 with the present arrays, so the
    // narrowing casts lose nothing.
    switch (row) {
        case 2:
            m.MarkingMode = static_cast<int16_t>(index);
            break;
        case 3:
            m.IdentCriterion = static_cast<uint8_t>(index);
            break;
        case 7:
            m.QuantMethod = static_cast<uint8_t>(index);
            break;
        case 10:
            m.AreaMethod = static_cast<uint8_t>(index);
            break;
    }
    m.MethodName = "?";
}

// Rows that break out of the switch end at the common line that unnames the method; the dead time
// row and the default return before it. The filter time is stored as typed, and its lower bound is
// applied when ShowParameterRows next runs.
void ApplyCellText(ProcState& st, int row, std::string_view text) {
    ProcessingMethod& m = st.method;
    switch (row) {
        case 0:
            m.FilterTimeMs = static_cast<int16_t>(rtl::ValInt(text));
            break;
        case 1:
            m.MinPeakMv = rtl::ValReal(text);
            break;
        case 4:
            m.RtTolerancePct = rtl::ValReal(text);
            break;
        case 5:
            m.RefPeakNo = static_cast<uint8_t>(rtl::ValInt(text));
            break;
        case 6:
            m.RefSubstance = text;
            break;
        case 8:
            m.StdPeakNo = static_cast<uint8_t>(rtl::ValInt(text));
            break;
        case kDeadTimeRow:
            // To the precision "suit.dat" keeps, so the stored value reads back as typed.
            st.DeadTimeMin = SaneDeadTime(std::round(rtl::ValReal(text) * 1e4) / 1e4);
            return;
        case 9: {
            // "2.5/10" gives amount 2.5 and divisor 10. Without a slash the first substr takes the
            // whole text, so "4" gives amount 4 and divisor 0.
            const std::size_t slash = text.find('/');
            m.StdAmount = rtl::ValReal(text.substr(0, slash));
            m.StdDivisor =
                slash == std::string_view::npos ? 0 : rtl::ValReal(text.substr(slash + 1));
            break;
        }
        // The choice rows and the method name row end here, as do numbers outside the grid, and
        // change nothing.
        default:
            return;
    }
    m.MethodName = "?";
}

std::string MethodNameOfPath(std::string_view path) {
    // The upper-case copy serves the search alone, so "space" is found in any case. Positions
    // found in it are applied to the original path, which needs both to have the same length.
    const std::string upper = rtl::UpperCp1251(path);
    std::string_view rest = path;
    std::size_t at = upper.rfind("SPACE/");
    if (at == std::string::npos) at = upper.rfind("SPACE\\");
    if (at != std::string::npos) {
        // Six is the length of "SPACE/" with its separator. Subfolders stay in the name:
        // "/w/site/Space/sub/a.trp" gives "sub/a".
        rest = path.substr(at + 6);
    } else {
        const std::size_t sep = path.find_last_of("/\\");
        if (sep != std::string_view::npos) rest = path.substr(sep + 1);
    }
    return UpToPoint(rest.substr(0, 12));
}

}  // namespace vd::proc
