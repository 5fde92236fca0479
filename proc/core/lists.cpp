/*
 * Looks up entries of the numbered list files, parses the temperature program text and turns the
 * chromatogram's run description into text and back. The chromatogram stores list entries as
 * 1-based line numbers, which ReadListLine resolves to their wording. Captions from regn.txt and
 * values from the state use the same row numbers, and joining them by row gives the lines of
 * pasp.txt. The sample passport in paspo.txt keeps bare numbers instead of wording, and its writer
 * and reader depend on the same order of twelve lines.
 */
#include "proc/core/lists.h"

#include <algorithm>
#include <cstdlib>

#include "platform/rtl/rtl.h"
#include "proc/core/config.h"
#include "proc/core/loading.h"

namespace vd::proc {

namespace {

constexpr std::size_t CaptionWidth = 28;
// The parser writes entry i + 1 while it handles segment i, so the highest index it reaches is
// TempPoints - 1.
constexpr int MaxSegments = TempPoints - 1;

// The text before the first occurrence of c; empty when there is none.
std::string_view Before(std::string_view s, char c) {
    // A segment without the expected unit letter therefore yields an empty text, and its number
    // falls back to 0.
    std::size_t p = s.find(c);
    return p == std::string_view::npos ? std::string_view() : s.substr(0, p);
}

// A segment's numbers are read from at most their first four characters.
std::string_view Head4(std::string_view s) {
    return s.substr(0, std::min<std::size_t>(4, s.size()));
}

// True for an empty text as well, so a program that ends right after its colon counts as
// isothermal.
bool Blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Keeps the low 16 bits, so values outside the range wrap instead of being limited: 65537 becomes
// 1.
uint16_t Word(int64_t v) {
    return static_cast<uint16_t>(v & 0xFFFF);
}

fs::path WorkFile(const ProcState& st, std::string_view name) {
    return rtl::Resolve(WorkDirPath(st.files) / rtl::HostPathOf(name));
}

}  // namespace

// Lines count from 1. An n of zero or less, or one past the end of the list, gives an empty text.
std::string ReadListLine(const fs::path& workDir, std::string_view listName, int n) {
    rtl::TextReader r(SpaceFile(workDir, listName));
    std::string line;
    for (int k = 1; k <= n; ++k) {
        if (r.Eof()) return {};
        line = r.ReadLine();
    }
    return line;
}

std::string ReadListLine(const ProcState& st, std::string_view listName, int n) {
    return ReadListLine(WorkDirPath(st.files), listName, n);
}

std::vector<std::string> ReadListItems(const fs::path& workDir, std::string_view listName) {
    rtl::TextReader r(SpaceFile(workDir, listName));
    std::vector<std::string> items;
    while (!r.Eof() && items.size() < ListChoiceSlots) items.push_back(r.ReadLine());
    return items;
}

// Builds the program as corner points. "T:50g-5m;10g/m;150g-10m" gives the times 0, 5, 15, 25 and
// the values 50, 50, 150, 150, with a point count of 3. With a run of 1800 s the last time becomes
// 30.
TempProgram ParseTempProgram(std::string_view text, uint16_t durationSec) {
    TempProgram tp;
    const int64_t durationMin = rtl::Round(durationSec / 60.0);
    std::size_t colon = text.find(':');
    std::string_view t = colon == std::string_view::npos ? text : text.substr(colon + 1);

    if (Blank(t)) {
        // Isothermal: the temperature stands between the first and the second blank.
        int64_t temp = 0;
        // "T 120 C:" gives 120. Without a second blank the temperature stays 0.
        std::size_t b1 = text.find(' ');
        if (b1 != std::string_view::npos) {
            std::string_view rest = text.substr(b1 + 1);
            std::size_t b2 = rest.find(' ');
            if (b2 != std::string_view::npos) temp = rtl::TryValInt(rest.substr(0, b2)).value_or(0);
        }
        tp.FinalTemp = Word(temp);
        // Equal values at both ends make one flat segment lasting the whole run, in the same form
        // as a parsed program.
        tp.TempValues[0] = tp.TempValues[1] = Word(temp);
        tp.TempTimes[0] = 0;
        tp.TempTimes[1] = Word(durationMin);
        tp.TempPointCount = 1;
        return tp;
    }

    int i = 0;
    double rate = 0;
    tp.TempTimes[0] = 0;
    std::size_t pos = 0;
    while (i < MaxSegments) {
        std::size_t semi = t.find(';', pos);
        std::string_view seg = t.substr(pos, semi == std::string_view::npos ? t.npos : semi - pos);
        // A slash marks a heating rate. It only sets the rate but still takes an index, because
        // the ramp is itself a segment between two holds; the next hold fills in the point where
        // the ramp ends.
        if (seg.find('/') != std::string_view::npos) {
            rate = rtl::TryValReal(Head4(Before(seg, 'g'))).value_or(0);
        } else {
            int64_t p = rtl::TryValInt(Head4(Before(seg, 'g'))).value_or(0);
            int64_t hold = 0;
            std::size_t minus = seg.find('-');
            if (minus != std::string_view::npos)
                hold = rtl::TryValInt(Head4(Before(seg.substr(minus + 1), 'm'))).value_or(0);
            // A hold has the same temperature at its start and its end, so both points are written
            // here.
            tp.TempValues[i] = tp.TempValues[i + 1] = Word(p);
            if (i > 0 && rate > 0) {
                // A falling ramp takes its time too: the change, not its sign, over the rate.
                int64_t change =
                    std::abs(int64_t(tp.TempValues[i]) - int64_t(tp.TempValues[i - 1]));
                // In the example above i is 2 here: 100 degrees at 10 per minute add 10 minutes to
                // time 5, giving 15.
                tp.TempTimes[i] = Word(tp.TempTimes[i - 1] + rtl::Round(change / rate));
            }
            tp.TempTimes[i + 1] = Word(tp.TempTimes[i] + hold);
            // A rate applies to one ramp only and must not carry over to a later hold.
            rate = 0;
        }
        ++i;
        if (semi == std::string_view::npos) break;
        pos = semi + 1;
    }
    const int n = i;
    // A run longer than the program extends the last segment to the run's end; a shorter run
    // leaves the program's times as they are.
    if (durationSec / 60.0 > tp.TempTimes[n]) tp.TempTimes[n] = Word(durationMin);
    // Matters when the text ends in a rate, which writes no value of its own for the last point.
    tp.TempValues[n] = tp.TempValues[n - 1];
    tp.FinalTemp = tp.TempValues[n];
    tp.TempPointCount = static_cast<uint8_t>(n);
    return tp;
}

void ParseTempProgram(ProcState& st, std::string_view text) {
    st.temp = ParseTempProgram(text, st.chrom.DurationSec);
}

PassportTexts ReadPassportCaptions(const fs::path& workDir) {
    PassportTexts caps;
    rtl::TextReader r(rtl::Resolve(workDir / "regn.txt"));
    std::string line[18];
    for (int k = 1; k <= 17 && !r.Eof(); ++k) line[k] = r.ReadLine();
    for (int row = 0; row <= 12; ++row) caps[row] = line[row + 2];
    caps[13] = line[16];
    caps[14] = line[17];
    caps[15] = rtl::W("Частота АЦП");
    caps[16] = rtl::W("Отмечено пиков");
    return caps;
}

double DurationMinutes(const Chromatogram& c) {
    if (!(c.AdcFrequency > 0)) return 0;
    return PointSeconds(c, c.PointCount) / 60;
}

// The row order must match ReadPassportCaptions. The first regime text holds the number of the
// temperature program, so it is looked up in its list, while the other six are shown as they
// stand.
PassportTexts PassportValues(const ProcState& st) {
    const Chromatogram& c = st.chrom;
    PassportTexts v;
    v[0] = ReadListLine(st, "detect", c.DetectorIndex);
    v[1] = rtl::Str(c.RangeExponent, 4) + ":" + rtl::Str(c.Attenuation);
    v[2] = ReadListLine(st, "gas", c.GasIndex);
    v[3] = ReadListLine(st, "kolon", c.ColumnIndex);
    v[4] = ReadListLine(st, "temp", static_cast<int>(rtl::ValInt(c.RegimeTexts[0].str())));
    for (int k = 1; k <= 6; ++k) v[4 + k] = c.RegimeTexts[k].str();
    v[11] = ReadListLine(st, "sm", c.SmIndex);
    v[12] = rtl::Str(DurationMinutes(c), 5, 2);
    v[13] = rtl::Str(c.ChannelFactor, 6, 2);
    v[14] = c.RunNote.str();
    v[15] = rtl::Str(c.AdcFrequency, 6, 3);
    v[16] = rtl::Str(st.peaks.Count, 4);
    return v;
}

// Refreshes the stored duration first, which ParseTempProgram later reads from the state.
PassportTexts FillPassportValues(ProcState& st) {
    st.chrom.DurationSec = DurationSeconds(st.chrom);
    return PassportValues(st);
}

std::vector<std::string> PassportTextLines(const ProcState& st, const PassportTexts& captions) {
    PassportTexts values = PassportValues(st);
    // Replaces the padded form of the range: "2:10" instead of "   2:10".
    values[1] = rtl::Str(st.chrom.RangeExponent) + ":" + rtl::Str(st.chrom.Attenuation);
    std::vector<std::string> lines;
    for (int row = 0; row < PassportRows; ++row) {
        std::string line = captions[row];
        // A caption longer than the column is kept whole, and its value follows directly.
        if (line.size() < CaptionWidth) line.resize(CaptionWidth, ' ');
        lines.push_back(line + values[row]);
    }
    return lines;
}

void WritePassportText(const ProcState& st) {
    PassportTexts caps = ReadPassportCaptions(WorkDirPath(st.files));
    RewriteTextFile(WorkFile(st, "pasp.txt"), PassportTextLines(st, caps),
                    rtl::Durability::Derived);
}

std::vector<std::string> SamplePassportLines(const Chromatogram& c) {
    std::vector<std::string> lines{
        rtl::Str(c.DetectorIndex),
        rtl::Str(c.RangeExponent) + ":" + rtl::Str(c.Attenuation),
        rtl::Str(c.GasIndex),
        rtl::Str(c.ColumnIndex),
        rtl::Str(rtl::ValInt(c.RegimeTexts[0].str())),
    };
    for (int k = 1; k <= 6; ++k) lines.push_back(c.RegimeTexts[k].str());
    lines.push_back(rtl::Str(c.SmIndex));
    return lines;
}

void SaveSamplePassport(const ProcState& st) {
    RewriteTextFile(WorkFile(st, "paspo.txt"), SamplePassportLines(st.chrom),
                    rtl::Durability::Flush);
}

void ApplySamplePassport(ProcState& st) {
    rtl::TextReader r(WorkFile(st, "paspo.txt"));
    std::string line[13];
    for (int k = 1; k <= 12; ++k) line[k] = r.ReadLine();
    Chromatogram& c = st.chrom;
    auto num = [](std::string_view s) { return rtl::ValInt(s); };
    c.DetectorIndex = static_cast<uint8_t>(num(line[1]));
    std::string_view range = line[2];
    std::size_t colon = range.find(':');
    // Hand-typed values are held to what the chromatogram's words can carry; a missing or zero
    // attenuation reads as 1 as it does on loading, since the scale divides by it.
    c.RangeExponent =
        static_cast<uint8_t>(std::clamp<int64_t>(num(range.substr(0, colon)), 0, 255));
    // Without a colon the whole line is the exponent, so "3" gives exponent 3 and attenuation 1.
    const int64_t att = colon == range.npos ? 0 : num(range.substr(colon + 1));
    c.Attenuation =
        att == 0 ? int16_t(1) : rtl::Clamp16(att);
    c.GasIndex = static_cast<uint8_t>(num(line[3]));
    c.ColumnIndex = static_cast<uint8_t>(num(line[4]));
    c.TempProgramIndex = static_cast<uint8_t>(num(line[5]));
    for (int k = 0; k <= 6; ++k) c.RegimeTexts[k] = rtl::Str(num(line[5 + k]), 4);
    c.SmIndex = static_cast<uint8_t>(num(line[12]));
    st.view.PassportChanged = true;
}

}  // namespace vd::proc
