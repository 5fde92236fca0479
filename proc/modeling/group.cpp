// Group modeling: starting values, the model buffer, the track-bar ranges and the areas.
#include "proc/modeling/group.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/rtl/codepage.h"
#include "platform/rtl/numtext.h"
#include "platform/vcl/canvas.h"
#include "proc/core/drawing.h"

namespace vd::proc {

using rtl::Round;

namespace {

// The width factor of the first peak's leading half (or the last one's trailing half): 1/3.4.
constexpr double kHalfToSigma = 0.29411764705882352941;
// Applied to the neighbour's width after that was rounded, so a first width of 6 leads to 7 (6.6)
// and then 8 (7.7).
constexpr double kWidthGrowth = 1.1;
// The reciprocal of kWidthGrowth, used when the widths are derived from the last peak back to the
// first.
constexpr double kWidthShrink = 0.90909090909090909091;
constexpr double kHeightShare = 0.99;
// Taken from the main height after its rounding: 1485 gives 148.5, which rounds to the even 148.
constexpr double kSatelliteShare = 0.1;

// Signal value at a peak table index; indices the array does not have read as 0.
int16_t SignalAt(const Chromatogram& ch, int i) {
    // MaxPoints itself is a valid index, hence the inclusive upper bound.
    return i >= 0 && i <= MaxPoints ? ch.Signal[i] : 0;
}

// Working-array span of one component: centre and +-4 sigma, in plain integers so that the
// edges may lie below the buffer or past the array without wrapping round.
struct Span {
    int Centre = 0;
    int Lo = 0;
    int Hi = 0;
    // Never 0 once SpanOf has filled it, so Gauss may divide by it.
    double Sigma2 = 0;
};

// The centre is summed modulo 65536. A Time2 that wrapped below 0 therefore comes out right again:
// 5 - 14 is stored as 65527, and with an offset of 1107 the centre is 1098, just 14 before the
// main centre at 1112.
Span SpanOf(const GroupModelState& g, uint16_t t, uint16_t sigma) {
    Span s;
    s.Centre = static_cast<uint16_t>(t + g.ModelOffset);
    s.Lo = s.Centre - 4 * int(sigma);
    s.Hi = s.Centre + 4 * int(sigma);
    s.Sigma2 = double(sigma) * sigma;
    // With sigma 0 the span is the centre alone, and Gauss would compute 0 / 0 there. Any positive
    // value makes it exp(0) = 1, a spike one point wide.
    if (s.Sigma2 == 0) s.Sigma2 = 0.01;
    return s;
}

// Unscaled: 1 at the centre, about 0.0003 at the 4 sigma edges. The distance is squared in 64 bits
// because it can reach 4 x 65535, whose square does not fit in 32.
double Gauss(const Span& s, int i) {
    const int64_t d = int64_t(i) - s.Centre;
    return std::exp(-double(d * d) * 0.5 / s.Sigma2);
}

// The first index of the buffer: the chromatogram itself is never written.
int BufferStart(const Chromatogram& ch) {
    // Points count from 1, so PointCount is the last one that belongs to the chromatogram.
    return int(ch.PointCount) + 1;
}

void ClearBuffer(Chromatogram& ch) {
    const int from = BufferStart(ch);
    // A chromatogram that reaches ModelBufferEnd leaves no buffer; without the test std::fill
    // would get a range that ends before it starts.
    if (from <= ModelBufferEnd) std::fill(ch.Signal + from, ch.Signal + ModelBufferEnd + 1, 0);
}

// Adds one component into the buffer, limited to the 16-bit range; false when its right edge
// lies past the buffer.
bool AddComponent(Chromatogram& ch, const GroupModelState& g, uint16_t t, int16_t h,
                  uint16_t sigma) {
    const Span s = SpanOf(g, t, sigma);
    // Tested before the first write, so a refused component leaves no partial curve behind.
    if (s.Hi > ModelBufferEnd) return false;
    for (int i = std::max(s.Lo, BufferStart(ch)); i <= s.Hi; ++i) {
        // The limit applies to the running sum, not to the component: 30000 added to 30000 is kept
        // as 32767. What a limit or a rounding has cut off is not there for the components added
        // later.
        const double v = std::clamp(Gauss(s, i) * h + ch.Signal[i], -32768.0, 32767.0);
        ch.Signal[i] = static_cast<int16_t>(rtl::RoundInline(v));
    }
    return true;
}

// The model's curve from column xs to xe, starting from the base row; columns far off the
// canvas are left out, the visible ones are drawn as they would be.
void DrawModelColumns(vcl::TCanvas& c, const ProcState& st, int xs, int xe) {
    const ViewStateRecord& v = st.view;
    if (v.PointsPerPixel <= 0) return;
    const int cpp = CountsPerPixel(v);
    // The first two points share column xs when it is on the canvas, so the curve rises upright
    // from the base row.
    std::vector<vcl::TPoint> pts{{xs, v.BaseRow}};
    const int from = std::max(xs, -2), to = std::min(xe, c.Width() + 1);
    for (int x = from; x <= to; ++x) {
        // The model of chromatogram point p lies at p + ModelOffset, which lets the curve appear
        // over the peaks it imitates.
        const int i = PointOfColumn(v, x) + st.group.ModelOffset;
        pts.push_back({x, CurveRow(v, cpp, SignalAt(st.chrom, i))});
    }
    if (pts.size() > 1) c.Polyline(pts);
}

// Callers set the mode back to pmCopy when they have drawn; colour, style and width stay as set
// here.
void XorPen(vcl::TCanvas& c, vcl::TColor colour) {
    c.Pen.Color = colour;
    c.Pen.Mode = vcl::pmXor;
    c.Pen.Style = vcl::psSolid;
    c.Pen.Width = 1;
}

// The parameters of an entry, in the order of a panel's bars top to bottom.
enum class Param { Time1, Height1, Width1, Time2, Height2, Width2 };

struct BarBinding {
    Param param;
    bool right;  // entry PairIndex + 1
};

BarBinding BindingOf(int bar) {
    // Indexed by the bar number itself, with entry 0 only filling the place. Bar 5, for example,
    // is Height1 of the right panel.
    static constexpr BarBinding bindings[GroupTrackBars + 1] = {
        {Param::Time1, false},  // unused
        {Param::Width1, false},  {Param::Height1, false}, {Param::Width2, false},
        {Param::Width1, true},   {Param::Height1, true},  {Param::Width2, true},
        {Param::Time1, false},   {Param::Time1, true},    {Param::Time2, false},
        {Param::Height2, false}, {Param::Height2, true},  {Param::Time2, true}};
    return bindings[std::clamp(bar, 1, GroupTrackBars)];
}

int EntryOf(const GroupModelState& g, const BarBinding& b) {
    // Keeps the right panel within the arrays when PairIndex is already the last entry.
    return std::clamp(g.PairIndex + (b.right ? 1 : 0), 0, GroupModelPeaks - 1);
}

// A range from two computed ends, in either order, kept to what the parameter can hold.
TrackBarRange Range(int64_t a, int64_t b, int position, bool signedValue) {
    // Sorting the ends matters for negative heights: -2000 gives -1000 and -2400, which become Min
    // -2400 and Max -1000.
    const int64_t lo = signedValue ? std::numeric_limits<int16_t>::min() : 0;
    const int64_t hi =
        signedValue ? std::numeric_limits<int16_t>::max() : std::numeric_limits<uint16_t>::max();
    TrackBarRange r;
    r.Min = static_cast<int>(std::clamp(std::min(a, b), lo, hi));
    r.Max = static_cast<int>(std::clamp(std::max(a, b), lo, hi));
    r.Position = position;
    return r;
}

}  // namespace

std::string PickFirstPeakText() {
    return rtl::W("Укажите первый пик группы");
}
std::string TooManyPeaksText() {
    return rtl::W("Больше 16 пиков в группе. Попробуйте разбить ее.");
}
std::string ReduceFilterText() {
    return rtl::W("Уменьшите Тф.");
}
std::string PeakCountText(int count) {
    return rtl::Str(count) + rtl::W(" пика(ов)");
}
std::string PeakLabelText(int peak) {
    return rtl::Str(peak) + rtl::W(" пик");
}

int GroupCount(const GroupModelState& g) {
    // Both ends belong to the group. The upper limit protects the entry arrays after ChooseGroup
    // has stored a group that is too large.
    return std::clamp(int(g.GroupLast) - int(g.GroupFirst) + 1, 0, GroupModelPeaks);
}

bool TailFromAsymmetry(const std::vector<std::string>& cells, bool tailLeft) {
    double sum = 0;
    int counted = 0;
    for (const std::string& cell : cells) {
        const std::optional<double> k = rtl::TryValReal(cell);
        // Cells that are no number, zero or negative count neither in the sum nor in the mean.
        if (!k || !(*k > 0)) continue;
        sum += *k;
        ++counted;
    }
    if (counted == 0) return tailLeft;
    // A mean of exactly 1, as from 1.2 and 0.8, is the left.
    return !(sum / counted > 1);
}

GroupChoice ChooseGroup(ProcState& st, int x) {
    ViewStateRecord& v = st.view;
    const PeakTable& pk = st.peaks;
    GroupModelState& g = st.group;
    if (x < v.PlotLeft || x > v.PlotRight) return GroupChoice::Outside;
    const int64_t idx = Round(v.PointsPerPixel * (x - v.PlotLeft)) + v.FirstShownPoint;
    int64_t best = st.chrom.PointCount;
    int first = 0;
    for (int k = 1; k <= pk.Count; ++k) {
        // Strictly nearer, so of two starts at equal distance the earlier wins: a click at point
        // 120 between starts at 110 and 130 takes 110.
        if (pk.Kind[k] == 'B' && std::llabs(idx - pk.Start[k]) < best) {
            first = k;
            best = std::llabs(idx - pk.Start[k]);
        }
    }
    int last = 0;
    // Only the nearest start is tried: if no 'E' row follows it, the result is NoGroup even when a
    // complete group lies further left.
    for (int k = first + 1; first > 0 && k <= pk.Count && last == 0; ++k)
        if (pk.Kind[k] == 'E') last = k;
    // The choice must stay within the table's groups: without a whole group nothing changes.
    if (last == 0) return GroupChoice::NoGroup;
    // From here on the state changes, also for TooMany: the group's ends are stored then, but
    // PairIndex keeps its old value.
    v.ClickMode = ModelChoosing;
    g.GroupFirst = static_cast<uint8_t>(first);
    g.GroupLast = static_cast<uint8_t>(last);
    if (last - first + 1 > GroupModelPeaks) return GroupChoice::TooMany;
    g.PairIndex = 0;
    return GroupChoice::Chosen;
}

void StartingValues(ProcState& st) {
    GroupModelState& g = st.group;
    GroupModelRecord& m = g.GroupModel;
    const PeakTable& pk = st.peaks;
    const int count = GroupCount(g);
    if (count == 0) return;
    // Fills entry e from table row r. Width1[e] must be set before the call, since the satellite
    // takes over its width.
    auto set = [&](int j, int e) {
        const int r = g.GroupFirst + j - 1;
        m.Time1[e] = static_cast<uint16_t>(pk.Apex[r]);
        m.Height1[e] = static_cast<int16_t>(Round(SignalAt(st.chrom, pk.Apex[r]) * kHeightShare));
        m.Width2[e] = m.Width1[e];
        m.Height2[e] = static_cast<int16_t>(Round(m.Height1[e] * kSatelliteShare));
    };
    if (!g.TailLeft) {
        const int f = g.GroupFirst;
        const auto d = static_cast<int16_t>(pk.Apex[f] - pk.Start[f]);
        // A leading half of 20 points gives 5.88, so a width of 6.
        m.Width1[0] = static_cast<uint16_t>(Round(d * kHalfToSigma));
        for (int j = 1; j <= count; ++j) {
            const int e = j - 1;
            if (j > 1) m.Width1[e] = static_cast<uint16_t>(Round(m.Width1[e - 1] * kWidthGrowth));
            set(j, e);
            m.Time2[e] = static_cast<uint16_t>(m.Time1[e] + 2 * m.Width1[e]);
        }
    } else {
        const int l = g.GroupLast;
        const auto d = static_cast<int16_t>(pk.End[l] - pk.Apex[l]);
        m.Width1[count - 1] = static_cast<uint16_t>(Round(d * kHalfToSigma));
        // Runs backwards because each width comes from its right neighbour: a trailing half of 30
        // gives 9, then 8 (8.18) and 7 (7.27).
        for (int j = count; j >= 1; --j) {
            const int e = j - 1;
            if (j < count)
                m.Width1[e] = static_cast<uint16_t>(Round(m.Width1[e + 1] * kWidthShrink));
            set(j, e);
            m.Time2[e] = static_cast<uint16_t>(m.Time1[e] - 2 * m.Width1[e]);
        }
    }
}

void PlaceModel(ProcState& st) {
    GroupModelState& g = st.group;
    // Needs the starting values first. With 1000 points, Width1 6 and Time1 120 the offset is 976,
    // and the first centre lands at 1096. The track bars do not change the offset, so a moved
    // Time1 moves its component within the buffer.
    g.ModelOffset = static_cast<uint16_t>(st.chrom.PointCount + 16 * g.GroupModel.Width1[0] -
                                          g.GroupModel.Time1[0]);
}

bool ComputeGroupModel(ProcState& st) {
    Chromatogram& ch = st.chrom;
    const GroupModelState& g = st.group;
    const GroupModelRecord& m = g.GroupModel;
    // AddComponent adds to what it finds, so the previous model has to go first.
    ClearBuffer(ch);
    for (int e = 0; e < GroupCount(g); ++e) {
        if (!AddComponent(ch, g, m.Time1[e], m.Height1[e], m.Width1[e])) return false;
        if (!AddComponent(ch, g, m.Time2[e], m.Height2[e], m.Width2[e])) return false;
    }
    return true;
}

// Draws what the buffer holds and computes nothing. To erase a curve, call it again before the
// buffer, the offset or the view changes.
void DrawGroupModel(vcl::TCanvas& c, const ProcState& st) {
    const GroupModelState& g = st.group;
    const PeakTable& pk = st.peaks;
    if (GroupCount(g) == 0) return;
    XorPen(c, vcl::RGB(0, 128, 128));
    DrawModelColumns(c, st, ColumnOfPoint(st.view, pk.Start[g.GroupFirst]),
                     ColumnOfPoint(st.view, pk.End[g.GroupLast]));
    c.Pen.Mode = vcl::pmCopy;
}

TrackBarRange TrackBarRangeOf(const GroupModelState& g, int bar) {
    const BarBinding b = BindingOf(bar);
    const GroupModelRecord& m = g.GroupModel;
    const int e = EntryOf(g, b);
    const int64_t t1 = m.Time1[e], h1 = m.Height1[e], w1 = m.Width1[e];
    const int64_t t2 = m.Time2[e], h2 = m.Height2[e], w2 = m.Width2[e];
    TrackBarRange r;
    switch (b.param) {
        case Param::Time1:
            r = Range(t1 - w1, t1 + w1, int(t1), false);
            // Whole-number division: a range narrower than 8 gives a spacing of 0.
            r.Frequency = (r.Max - r.Min) / 8;
            break;
        case Param::Height1:
            r = Range(Round(0.5 * double(h1)), Round(1.2 * double(h1)), int(h1), true);
            r.Frequency = (r.Max - r.Min) / 8;
            break;
        case Param::Width1:
            r = Range(Round(0.5 * double(w1)), 3 * w1, int(w1), false);
            r.Frequency = r.Max - r.Min;
            break;
        case Param::Time2:
            // Measured in main widths and reaching further to the left: Time2 520 with Width1 10
            // gives 430 to 550.
            r = Range(t2 - 9 * w1, t2 + 3 * w1, int(t2), false);
            r.Frequency = (r.Max - r.Min) / 8;
            break;
        case Param::Height2:
            r = Range(0, 10 * h2, int(h2), true);
            r.Frequency = (r.Max - r.Min) / 8;
            break;
        case Param::Width2:
            r = Range(Round(0.5 * double(w2)), 3 * w2, int(w2), false);
            r.Frequency = r.Max - r.Min;
            break;
    }
    return r;
}

void SetTrackBarParameter(GroupModelState& g, int bar, int position) {
    const BarBinding b = BindingOf(bar);
    GroupModelRecord& m = g.GroupModel;
    const int e = EntryOf(g, b);
    // Limited before the cast, so 70000 becomes 65535 instead of wrapping to 4464. The limits are
    // those of the type, not the bar's current range.
    const auto word = static_cast<uint16_t>(std::clamp(position, 0, 65535));
    const auto height = static_cast<int16_t>(std::clamp(position, -32768, 32767));
    switch (b.param) {
        case Param::Time1:
            m.Time1[e] = word;
            break;
        case Param::Height1:
            m.Height1[e] = height;
            break;
        case Param::Width1:
            m.Width1[e] = word;
            break;
        case Param::Time2:
            m.Time2[e] = word;
            break;
        case Param::Height2:
            m.Height2[e] = height;
            break;
        case Param::Width2:
            m.Width2[e] = word;
            break;
    }
}

void PreviousPair(GroupModelState& g) {
    if (g.PairIndex > 0) --g.PairIndex;
}

void NextPair(GroupModelState& g) {
    // Stops at count - 2 so that the right panel still shows a peak of the group; with four peaks
    // PairIndex ends at 2. A group of one never moves.
    if (g.PairIndex < GroupCount(g) - 2) ++g.PairIndex;
}

void AcceptGroupAreas(vcl::TCanvas& c, ProcState& st) {
    Chromatogram& ch = st.chrom;
    PeakTable& pk = st.peaks;
    const GroupModelState& g = st.group;
    const GroupModelRecord& m = g.GroupModel;
    const int first = BufferStart(ch);
    auto stored = [&](int i) { return i >= first && i <= ModelBufferEnd; };
    for (int j = 1; j <= GroupCount(g); ++j) {
        const int r = g.GroupFirst + j - 1, e = j - 1;
        // Each peak is built alone, so afterwards the buffer holds only the last one; the sum
        // model needs ComputeGroupModel again.
        ClearBuffer(ch);
        pk.Area[r] = 0;
        // The whole component counts towards the area; the buffer keeps what fits in it, for
        // the drawing.
        const Span main = SpanOf(g, m.Time1[e], m.Width1[e]);
        for (int i = main.Lo; i <= main.Hi; ++i) {
            // The main component counts with its rounded samples, the satellite below with
            // unrounded ones. Height 1000 and width 2 give exactly 5012; a satellite of height 100
            // and width 2 adds about 501.317.
            const auto w = static_cast<int16_t>(rtl::RoundInline(Gauss(main, i) * m.Height1[e]));
            if (stored(i)) ch.Signal[i] = w;
            pk.Area[r] += w;
        }
        const Span sat = SpanOf(g, m.Time2[e], m.Width2[e]);
        for (int i = sat.Lo; i <= sat.Hi; ++i) {
            const double v = Gauss(sat, i) * m.Height2[e];
            if (stored(i)) ch.Signal[i] = static_cast<int16_t>(ch.Signal[i] + rtl::RoundInline(v));
            pk.Area[r] += v;
        }
        XorPen(c, j % 2 == 1 ? vcl::RGB(128, 128, 128) : vcl::RGB(0, 128, 0));
        // Wide enough for the whole main component, and for a satellite whose centre is at most 4
        // Width1 away.
        const int reach = 4 * (int(m.Width1[e]) + m.Width2[e]);
        DrawModelColumns(c, st, ColumnOfPoint(st.view, int(m.Time1[e]) - reach),
                         ColumnOfPoint(st.view, int(m.Time1[e]) + reach));
        c.Pen.Mode = vcl::pmCopy;
    }
    // Summed afresh over the whole table, because peaks outside the group keep their areas and
    // still count.
    pk.TotalArea = 0;
    for (int i = 1; i <= pk.Count; ++i) pk.TotalArea += pk.Area[i];
}

}  // namespace vd::proc
