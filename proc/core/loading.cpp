#include "proc/core/loading.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/rtl.h"
#include "proc/core/hrm_file.h"
#include "proc/core/peaks.h"

namespace vd::proc {

namespace {

namespace fs = std::filesystem;

using rtl::Clamp16;
using rtl::ClampU16;

// The decimation word is one byte: a rate and a time constant asking for more samples per
// point than it holds get the largest it can hold.
int DecimationFor(double frequency, int filterTimeMs) {
    // Raw samples in one filter time (ms to s).
    int64_t d = rtl::Round(frequency * filterTimeMs * 0.001);
    return static_cast<int>(std::clamp<int64_t>(d, 1, 255));
}

// Streams records (next(buf) gives each one's bytes, 0 at the end) through ReduceBlock; only
// one record is ever held. The words are read straight into it: the file's little-endian
// order is the machine's.
template <class Next>
int ReduceRecords(Next next, int decimation, std::span<int16_t> signal, bool subtract) {
    static_assert(sizeof(int16_t) * LoadRecordWords == rtl::RecordFile::RecordBytes);
    int16_t words[LoadRecordWords];
    int highest = 0;
    for (int64_t b = 0;; ++b) {
        std::size_t got = next(reinterpret_cast<unsigned char*>(words));
        if (got == 0) break;
        int n = static_cast<int>(got / 2);
        if constexpr (std::endian::native == std::endian::big)
            for (int i = 0; i < n; ++i)
                words[i] = static_cast<int16_t>(static_cast<uint16_t>(words[i]) >> 8 |
                                                static_cast<uint16_t>(words[i]) << 8);
        highest = std::max(highest, ReduceBlock(std::span<const int16_t>(words, n), b, decimation,
                                                signal, subtract));
        if (got < rtl::RecordFile::RecordBytes) break;
    }
    return highest;
}

// The trimmed mean of one group of d >= 3 words in one pass without branches: the sum of the
// words less the smallest and the largest. The largest starts its search at -32767, so in a
// group of nothing but -32768 and -32767 that begins with -32768 the word after the first goes
// as the largest, whatever it holds; stored results keep that.
inline int16_t TrimmedMean(const int16_t* g, int d) {
    int mn = g[0], mx = g[0], sum = 0;
    for (int k = 0; k < d; ++k) {
        const int v = g[k];
        mn = std::min(mn, v);
        mx = std::max(mx, v);
        sum += v;
    }
    const int dropped = ((mx > -32767) | (g[0] > -32768)) ? mx : g[1];
    // |sum| < 2^23: the integer quotient is the truncated real one.
    return static_cast<int16_t>((sum - mn - dropped) / (d - 2));
}

// Groups first..last (counted from 1) of one record as their values into out.
template <int D>
void GroupValuesOf(const int16_t* record, int first, int last, int16_t* out) {
    int i = first;
#if defined(__SSE2__)
    // The rate and filter time of most runs give 8: eight groups at a time, turned so that
    // each vector holds one word of every group and the min, max and sum are lane-wise.
    if constexpr (D == 8) {
        const __m128i belowTop = _mm_set1_epi16(-32766);
        for (; i + 7 <= last; i += 8, out += 8) {
            const int16_t* g = record + (i - 1) * 8;
            __m128i r[8];
            for (int k = 0; k < 8; ++k)
                r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + 8 * k));
            __m128i a[8], b[8];
            for (int k = 0; k < 4; ++k) {
                a[2 * k] = _mm_unpacklo_epi16(r[2 * k], r[2 * k + 1]);
                a[2 * k + 1] = _mm_unpackhi_epi16(r[2 * k], r[2 * k + 1]);
            }
            for (int k = 0; k < 2; ++k) {
                b[4 * k] = _mm_unpacklo_epi32(a[4 * k], a[4 * k + 2]);
                b[4 * k + 1] = _mm_unpackhi_epi32(a[4 * k], a[4 * k + 2]);
                b[4 * k + 2] = _mm_unpacklo_epi32(a[4 * k + 1], a[4 * k + 3]);
                b[4 * k + 3] = _mm_unpackhi_epi32(a[4 * k + 1], a[4 * k + 3]);
            }
            __m128i w[8];  // w[k]: word k of the eight groups
            for (int k = 0; k < 4; ++k) {
                w[2 * k] = _mm_unpacklo_epi64(b[k], b[k + 4]);
                w[2 * k + 1] = _mm_unpackhi_epi64(b[k], b[k + 4]);
            }
            __m128i mn = w[0], mx = w[0];
            __m128i sumLo = _mm_setzero_si128(), sumHi = _mm_setzero_si128();
            for (int k = 0; k < 8; ++k) {
                mn = _mm_min_epi16(mn, w[k]);
                mx = _mm_max_epi16(mx, w[k]);
                sumLo = _mm_add_epi32(sumLo, _mm_srai_epi32(_mm_unpacklo_epi16(w[k], w[k]), 16));
                sumHi = _mm_add_epi32(sumHi, _mm_srai_epi32(_mm_unpackhi_epi16(w[k], w[k]), 16));
            }
            // The largest as TrimmedMean takes it: the second word where the group holds only
            // -32768 and -32767 and starts with -32768.
            const __m128i quirk = _mm_and_si128(_mm_cmplt_epi16(mx, belowTop),
                                                _mm_cmpeq_epi16(w[0], _mm_set1_epi16(-32768)));
            const __m128i dropped =
                _mm_or_si128(_mm_andnot_si128(quirk, mx), _mm_and_si128(quirk, w[1]));
            auto widenLo = [](__m128i v) { return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); };
            auto widenHi = [](__m128i v) { return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16); };
            sumLo = _mm_sub_epi32(_mm_sub_epi32(sumLo, widenLo(mn)), widenLo(dropped));
            sumHi = _mm_sub_epi32(_mm_sub_epi32(sumHi, widenHi(mn)), widenHi(dropped));
            // |sum| < 2^18 is exact in a float, and a quotient by 6 that is not an integer stays
            // 1/6 from one, far past a float's rounding: its truncation is the integer one.
            const __m128 six = _mm_set1_ps(6.0f);
            const __m128i qLo = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(sumLo), six));
            const __m128i qHi = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(sumHi), six));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(qLo, qHi));
        }
    }
#endif
    for (; i <= last; ++i, ++out) *out = TrimmedMean(record + (i - 1) * D, D);
}
// The long groups of long files (the filter time grows with the file): the smallest, the
// largest and the sum eight words at a time, the rest and the quotient as TrimmedMean.
inline int16_t TrimmedMeanLong(const int16_t* g, int d) {
#if defined(__SSE2__)
    __m128i mn = _mm_set1_epi16(g[0]), mx = mn, sum = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    int k = 0;
    for (; k + 8 <= d; k += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + k));
        mn = _mm_min_epi16(mn, v);
        mx = _mm_max_epi16(mx, v);
        sum = _mm_add_epi32(sum, _mm_madd_epi16(v, ones));
    }
    mn = _mm_min_epi16(mn, _mm_shuffle_epi32(mn, 0x4E));
    mx = _mm_max_epi16(mx, _mm_shuffle_epi32(mx, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    mn = _mm_min_epi16(mn, _mm_shuffle_epi32(mn, 0xB1));
    mx = _mm_max_epi16(mx, _mm_shuffle_epi32(mx, 0xB1));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    mn = _mm_min_epi16(mn, _mm_shufflelo_epi16(mn, 0xB1));
    mx = _mm_max_epi16(mx, _mm_shufflelo_epi16(mx, 0xB1));
    int lo = static_cast<int16_t>(_mm_cvtsi128_si32(mn));
    int hi = static_cast<int16_t>(_mm_cvtsi128_si32(mx));
    int total = _mm_cvtsi128_si32(sum);
    for (; k < d; ++k) {
        const int v = g[k];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        total += v;
    }
    const int dropped = ((hi > -32767) | (g[0] > -32768)) ? hi : g[1];
    return static_cast<int16_t>((total - lo - dropped) / (d - 2));
#else
    return TrimmedMean(g, d);
#endif
}

void GroupValuesOf(const int16_t* record, int first, int last, int d, int16_t* out) {
    for (int i = first; i <= last; ++i) out[i - first] = TrimmedMeanLong(record + (i - 1) * d, d);
}

// The decimations of the usual rates and filter times get a loop of their own length.
template <int... D>
bool GroupValuesFixed(std::integer_sequence<int, D...>, const int16_t* record, int first, int last,
                      int d, int16_t* out) {
    return ((d == D + 3 ? (GroupValuesOf<D + 3>(record, first, last, out), true) : false) || ...);
}

}  // namespace

int16_t GroupValue(const int16_t* g, int d) {
    if (d <= 2) return g[d - 1];
    return TrimmedMean(g, d);
}

int ReduceBlock(std::span<const int16_t> record, int64_t b, int decimation,
                std::span<int16_t> signal, bool subtract) {
    const int d = decimation;
    const int64_t p = LoadRecordWords / d;
    const int64_t h = 20 / d;
    // Group i goes to point j = b x p + i - h: those from point 1 up to the last the signal
    // holds, of the groups the record's valid words complete.
    const int64_t first = std::max<int64_t>(1, h + 1 - b * p);
    const int64_t last =
        std::min({p, static_cast<int64_t>(record.size()) / d, MaxPoints - b * p + h,
                  static_cast<int64_t>(signal.size()) - 1 - b * p + h});
    if (last < first) return 0;
    const int i0 = static_cast<int>(first), i1 = static_cast<int>(last);
    int16_t values[LoadRecordWords];
    const int16_t* r = record.data();
    if (d <= 2) {
        for (int i = i0; i <= i1; ++i) values[i - i0] = r[i * d - 1];
    } else if (!GroupValuesFixed(std::make_integer_sequence<int, 14>(), r, i0, i1, d, values)) {
        GroupValuesOf(r, i0, i1, d, values);
    }
    int16_t* out = signal.data() + (b * p + i0 - h);
    const int count = i1 - i0 + 1;
    if (subtract)
        for (int k = 0; k < count; ++k) out[k] = Clamp16(int64_t(out[k]) - values[k]);
    else
        std::memcpy(out, values, sizeof(int16_t) * std::size_t(count));
    return static_cast<int>(b * p + i1 - h);
}

namespace {

// The record layout of one decimation; Skipped is 0 where the groups fill every record.
struct RecordLayout {
    int D = 0, Skipped = 0, PerRecord = 0, Dropped = 0;
};

RecordLayout LayoutOf(const Chromatogram& c) {
    RecordLayout l;
    l.D = c.Decimation;
    if (l.D == 0) return l;
    l.Skipped = LoadRecordWords % l.D;
    l.PerRecord = LoadRecordWords / l.D;
    l.Dropped = HrmHeaderWords / l.D;  // as ReduceBlock drops them
    return l;
}

// Steps of a whole point k: its record b is the one ReduceBlock stored it from.
double StepsOfWholePoint(const RecordLayout& l, double k) {
    const double b = std::max(0.0, std::floor((k + l.Dropped - 1) / l.PerRecord));
    return k + b * l.Skipped / l.D;
}

}  // namespace

double TimeSteps(const Chromatogram& c, double j) {
    const RecordLayout l = LayoutOf(c);
    if (l.Skipped == 0 || !std::isfinite(j)) return j;
    const double k = std::floor(j);
    const double at = StepsOfWholePoint(l, k);
    if (j == k) return at;
    return at + (j - k) * (StepsOfWholePoint(l, k + 1) - at);
}

double PointAtSteps(const Chromatogram& c, double steps) {
    const RecordLayout l = LayoutOf(c);
    if (l.Skipped == 0 || !std::isfinite(steps)) return steps;
    // In raw words from the first group; record b's first point stands at
    // b x 2048 - (Dropped - 1) x D.
    const double x = steps * l.D;
    const double b = std::max(0.0, std::floor((x + double(l.Dropped - 1) * l.D) / LoadRecordWords));
    double j = (x - b * l.Skipped) / l.D;
    const double last = (b + 1) * l.PerRecord - l.Dropped;
    if (j > last) {
        const double lastAt = last * l.D + b * l.Skipped;
        j = last + (x - lastAt) / (l.D + l.Skipped);
    }
    return j;
}

double PointSeconds(const Chromatogram& c, double j) {
    if (!(c.AdcFrequency > 0)) return 0;
    return TimeSteps(c, j) * double(c.Decimation) / c.AdcFrequency;
}

fs::path ChromPathOf(const ProgramFiles& files) {
    return rtl::Resolve(DataDirPath(files) / rtl::HostPathOf(files.ChromFileName.str()));
}

uint16_t DurationSeconds(const Chromatogram& c) {
    return ClampU16(rtl::Round(PointSeconds(c, c.PointCount)));
}

double SecondsToPoint(const Chromatogram& c, double seconds) {
    if (c.Decimation == 0) return 0;
    return PointAtSteps(c, c.AdcFrequency * seconds / c.Decimation);
}

std::string TooLongNotice(int16_t filterTimeMs) {
    return rtl::W("Файл велик. Тф устанавливается ") + rtl::Str(filterTimeMs, 4) + rtl::W(" мс");
}

std::string EmptyFileNotice() {
    return rtl::W("Файл пустой");
}

LoadResult LoadChromatogram(const fs::path& path, const ProcessingMethod& m, Chromatogram& c,
                            PeakTable& pk) {
    LoadResult result;
    result.FilterTimeMs = m.FilterTimeMs;
    int16_t& filterTimeMs = result.FilterTimeMs;
    // Everything is checked before the records are touched, so a damaged file leaves the
    // open chromatogram as it was.
    // One descriptor for the whole load: the records the header and sections came from are
    // not read again by the reduction.
    formats::HrmReader reader(path);
    const HrmFile& h = reader.File();
    if (h.Status != HrmStatus::Ok) {
        result.Status = LoadStatus::Empty;
        result.Notices.push_back(EmptyFileNotice());
        return result;
    }
    const double f = h.AdcFrequency;
    const int64_t n = h.SampleCount;

    int d = 0;
    int grown = 0;  // the decimation forced by a file too long for the signal
    for (;;) {
        d = std::max(DecimationFor(f, filterTimeMs), grown);
        if (h.MarkCount > 0 && m.MarkingMode == MarkFile) {
            if (grown == 0) filterTimeMs = h.TailFilterTime;
            d = std::max(DecimationFor(f, filterTimeMs), grown);
        }
        if (rtl::Round(static_cast<double>(n) / d) <= MaxPoints) break;
        int want = static_cast<int>(std::min<int64_t>(255, n / MaxPoints + 1));
        // At 255 samples per point the rest of a still longer file is left out.
        if (want <= d) break;
        grown = want;
        filterTimeMs = Clamp16(static_cast<double>(rtl::Round(want * 1000.0 / f)));
        result.Notices.push_back(TooLongNotice(filterTimeMs));
    }

    c.AdcFrequency = f;
    c.Decimation = static_cast<uint8_t>(d);
    c.FileWords = h.FileWords;
    pk.Count = static_cast<uint8_t>(h.MarkCount);
    for (int i = 1; i <= h.MarkCount && i <= MaxPeaks; ++i) {
        pk.Start[i] = h.Marks[i - 1].Start;
        pk.End[i] = h.Marks[i - 1].End;
        pk.Kind[i] = h.Marks[i - 1].Kind();
    }
    result.FileSeconds = ClampU16(rtl::Round(static_cast<double>(n) / f));

    const int16_t* w = h.Header;
    c.DetectorIndex = static_cast<uint8_t>(w[WordDetectorIndex] & 0xFF);
    c.GasIndex = static_cast<uint8_t>(w[WordGasIndex] & 0xFF);
    c.ColumnIndex = static_cast<uint8_t>(w[WordColumnIndex] & 0xFF);
    c.TempProgramIndex = static_cast<uint8_t>(w[WordTempProgramIndex] & 0xFF);
    static constexpr int RegimeWords[7] = {4, 5, 15, 16, 6, 7, 8};
    for (int k = 0; k < 7; ++k) c.RegimeTexts[k] = rtl::Str(int64_t(w[RegimeWords[k]]), 4);
    c.ChannelFactor = DecodeChannelFactor(w[WordChannelFactor]);
    c.RegimeTexts[7] = rtl::ExpStr(f, 4);
    c.Attenuation = w[WordAttenuation] == 0 ? int16_t(1) : w[WordAttenuation];
    c.SmIndex = static_cast<uint8_t>(w[WordSmIndex] & 0xFF);
    c.RangeExponent = static_cast<uint8_t>(w[WordRangeExponent] & 0xFF);
    c.RunNote = h.RunNote;

    // Points the file does not reach stay 0 instead of keeping the previous chromatogram's.
    std::memset(c.Signal, 0, sizeof c.Signal);
    int stored = ReduceRecords([&](unsigned char* buf) { return reader.NextRecord(buf); }, d,
                               SignalOf(c), false);
    c.PointCount = static_cast<uint16_t>(std::min<int64_t>({MaxPoints, n / d, stored}));

    const int16_t z = c.Signal[8];
    for (int k = 1; k <= c.PointCount; ++k) c.Signal[k] = Clamp16(int64_t(c.Signal[k]) - z);

    KeepFittingPeaks(c, pk);

    c.DurationSec = DurationSeconds(c);
    return result;
}

void SubtractChromatogram(const fs::path& path, Chromatogram& c) {
    if (c.Decimation < 1) return;
    rtl::RecordFile in(path);
    ReduceRecords([&](unsigned char* buf) { return in.ReadRecord(buf); }, c.Decimation,
                  SignalOf(c), true);
}

}  // namespace vd::proc
