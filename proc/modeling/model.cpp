// Model chromatograms: the ".mod" file, the curve of the table and the chromatogram written
// from it.
#include "proc/modeling/model.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "formats/acq_settings.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/paths.h"

namespace vd::proc {

namespace {

// Lines are read cut to this; no number of the file needs more.
constexpr std::size_t NumberLine = 255;

// Each failure of the format ends here, so a caller sees a single exception type that carries the
// file's path; it never returns.
[[noreturn]] void Refuse(const fs::path& file, int code) {
    throw rtl::InOutError(file.string(), code, "read");
}

// Asking for a line at the end of the file is an error, so a file cut short inside its leading
// lines or inside a peak is not read as zeros.
std::string NextLine(rtl::TextReader& in, std::size_t capacity) {
    if (in.Eof()) Refuse(in.Path(), rtl::InOutError::ReadPastEnd);
    return in.ReadLine(capacity);
}

double NextReal(rtl::TextReader& in) {
    return rtl::ValReal(NextLine(in, NumberLine));
}

// The value is parsed as 64 bits and range checked before it is narrowed: 40000 is refused instead
// of wrapping to -25536.
int16_t NextWord(rtl::TextReader& in) {
    const int64_t v = rtl::ValInt(NextLine(in, NumberLine));
    if (v < -32768 || v > 32767) Refuse(in.Path(), rtl::InOutError::BadFormat);
    return static_cast<int16_t>(v);
}

// Turns milliseconds into whole 62.5 ms samples: 250 gives 4, and 260 gives 4.16, so also 4. The
// lower bound of 1 covers an interval of 0 or less and keeps the interval derived from it above
// zero, as PointsOf divides by that.
uint8_t SamplesPerPointOf(int16_t interval) {
    return static_cast<uint8_t>(std::clamp<int64_t>(rtl::Round(interval * 0.001 * 16), 1, 255));
}
// The way back from SamplesPerPointOf, in whole milliseconds: 4 samples give 250. Even 255 samples
// stay below 16000 ms, so the result fits an int16_t.
int64_t FittedInterval(uint8_t samplesPerPoint) {
    return rtl::Round(samplesPerPoint / 16.0 * 1000);
}
int64_t PointsOf(int16_t length, int64_t interval) {
    return rtl::Round(double(length) / double(interval) * 1000);
}

// The curve's arrays hold 32768 points, and a point at most 255 samples of the file.
bool GivesCurve(int16_t length, int16_t interval) {
    if (length <= 0) return false;
    // Tested before the clamp of SamplesPerPointOf, which would hide the excess: 16000 ms makes
    // 256 samples and is refused.
    if (rtl::Round(interval * 0.001 * 16) > 255) return false;
    // Counts with the fitted interval, as FitModelInterval does later, not with the one read. At
    // 250 ms the longest model is 8192 s.
    return PointsOf(length, FittedInterval(SamplesPerPointOf(interval))) <= ModelCurvePoints;
}

// A count of points for loop bounds: far beyond any curve, but never overflowing them.
int64_t PointIndex(double x) {
    constexpr double Far = 4.0 * ModelCurvePoints;
    return rtl::Round(std::clamp(x, -Far, Far));
}

// One half of a peak onto the curve, points from..to (already inside 1..N).
void AddHalf(int16_t* curve, int64_t from, int64_t to, int64_t apex, double sigma, double a) {
    // A range with from above to adds nothing; GenerateModel relies on this for peaks that lie
    // wholly off the curve.
    for (int64_t i = from; i <= to; ++i) {
        const double d2 = double(i - apex) * double(i - apex);
        // At the apex the half-Gaussian is 1 whatever its width, a width of 0 included.
        const double e = d2 == 0 ? 0 : d2 * 0.5 / (sigma * sigma);
        // Adding to what is there makes overlapping peaks sum up. Limiting before the cast keeps a
        // sum beyond 16 bits at the end of the range instead of wrapping.
        const double v = std::clamp(std::exp(-e) * a + curve[i], -32768.0, 32767.0);
        curve[i] = static_cast<int16_t>(rtl::Round(v));
    }
}

// The integer of a "regim.dat" line, 0 past the file's end.
int16_t RegimWord(const ModelData& m, int line) {
    if (line < 1 || std::size_t(line) > m.RegimLines.size()) return 0;
    return rtl::Clamp16(rtl::ValInt(m.RegimLines[line - 1]));
}

// "regim.dat" holds 24 lines; the header asks for lines up to 29.
constexpr int RegimLinesKept = 32;

}  // namespace

ModelFile ReadModelFile(const fs::path& file) {
    rtl::TextReader in(file);
    ModelFile m;
    m.Length = NextWord(in);
    m.Interval = NextWord(in);
    m.Note = NextLine(in, 80);
    m.Noise = NextReal(in);
    // Checked before the peaks, so their times and widths are only computed with a positive
    // length.
    if (!GivesCurve(m.Length, m.Interval)) Refuse(file, rtl::InOutError::BadFormat);
    while (!in.Eof()) {
        // Tested before the next peak is read: 255 peaks pass and a 256th is refused.
        if (m.Peaks.size() == std::size_t(ModelTableRows)) Refuse(file, rtl::InOutError::BadFormat);
        // Declarators are evaluated from left to right, so this order is the order of the lines in
        // the file: position, left width, right width, height.
        const double p = NextReal(in), wl = NextReal(in), wr = NextReal(in), h = NextReal(in);
        ModelPeak k;
        // Position and widths are stored as fractions of the length. With 600 s, a position of 0.5
        // is 5 minutes, and widths of 0.01 and 0.02 give 18 s with an asymmetry of 2.
        k.Time = p * m.Length / 60;
        k.Width = (wl + wr) * m.Length;
        // A left part of 0 has no ratio: the row then shows 0, which the check asks to correct.
        k.Asymmetry = wl != 0 ? wr / wl : 0;
        k.Height = h;
        m.Peaks.push_back(k);
    }
    return m;
}

// Reverses the conversions of ReadModelFile. The text is completed in memory first, so the file is
// replaced in one step.
void WriteModelFile(const fs::path& file, const ModelFile& m) {
    std::string text;
    const auto line = [&](std::string_view s) {
        text += s;
        text += "\r\n";
    };
    line(rtl::Str(int64_t(m.Length)));
    line(rtl::Str(int64_t(m.Interval)));
    line(m.Note);
    line(rtl::ExpStr(m.Noise, 23));
    const double length = m.Length != 0 ? m.Length : 1;
    for (const ModelPeak& k : m.Peaks) {
        // Splits the width by its ratio: 18 s with an asymmetry of 2 gives 6 s on the left and 12
        // s on the right.
        const double wl = k.Width / (k.Asymmetry + 1);
        const double wr = k.Width - wl;
        line(rtl::ExpStr(k.Time * 60 / length, 23));
        line(rtl::ExpStr(wl / length, 23));
        line(rtl::ExpStr(wr / length, 23));
        line(rtl::ExpStr(k.Height, 23));
    }
    rtl::ReplaceFileAtomically(file, text, rtl::Durability::Flush);
}

// After a load the interval here is the fitted one, so a model read with 260 ms is written back
// with 250.
ModelFile ModelFileOf(const ModelData& m) {
    ModelFile f;
    f.Length = m.ModelLength;
    f.Interval = m.ModelInterval;
    f.Note = m.ModelNote.str();
    f.Noise = m.ModelNoise;
    f.Peaks = m.Table;
    return f;
}

// Each step uses the one before it. For 600 s at 260 ms: 4 samples, then an interval of 250 ms,
// then 2400 points. Running it again changes nothing, since rounding to a millisecond moves the
// interval by far less than half a sample.
void FitModelInterval(ModelData& m) {
    m.SamplesPerPoint = SamplesPerPointOf(m.ModelInterval);
    m.ModelInterval = static_cast<int16_t>(FittedInterval(m.SamplesPerPoint));
    // A length of 0 or less ends as 0 points, which leaves the loops over the curve empty. The
    // upper limit of 32768 fits uint16_t but not int16_t.
    m.ModelPoints = static_cast<uint16_t>(
        std::clamp<int64_t>(PointsOf(m.ModelLength, m.ModelInterval), 0, ModelCurvePoints));
}

void LoadModel(ModelData& m, const fs::path& file) {
    // Read into a local first: if the file is refused, the exception leaves the loaded model as it
    // was.
    ModelFile f = ReadModelFile(file);
    m.ModelLength = f.Length;
    m.ModelInterval = f.Interval;
    m.ModelNote = f.Note;
    m.ModelNoise = f.Noise;
    m.Table = std::move(f.Peaks);
    m.ModelZoom = 1;
    m.ModelChanged = false;
    m.ModelState = ModelStateShown;
    // Must come before GenerateModel, which takes the number of points and the interval from the
    // records.
    FitModelInterval(m);
    GenerateModel(m);
}

void SaveModel(ModelData& m, const fs::path& file) {
    WriteModelFile(file, ModelFileOf(m));
    // Reached only when the write did not throw, so a failed save leaves the model marked as
    // changed.
    m.ModelChanged = false;
}

int CheckModelTable(std::span<const ModelPeak> table) {
    for (std::size_t k = 0; k < table.size(); ++k) {
        const ModelPeak& p = table[k];
        if (p.Time == 0 || p.Width == 0 || p.Asymmetry == 0 || p.Height == 0) return int(k) + 1;
    }
    return 0;
}

std::string FixRowText(int row) {
    return rtl::W("Исправьте строку ") + rtl::Str(int64_t(row)) + rtl::W(" таблицы");
}

void GenerateModel(ModelData& m) {
    const int64_t n = m.ModelPoints;
    // Points count from 1 and element 0 is not used. Only the current points are cleared; elements
    // above ModelPoints may keep values of a longer model.
    std::fill(m.ModelCurve + 1, m.ModelCurve + 1 + n, int16_t(0));
    const double interval = m.ModelInterval;
    for (const ModelPeak& p : m.Table) {
        // A row with an infinite or undefined value is left out, since it could not be turned into
        // point numbers or counts.
        if (!std::isfinite(p.Time) || !std::isfinite(p.Width) || !std::isfinite(p.Asymmetry) ||
            !std::isfinite(p.Height))
            continue;
        // The time is first rounded to whole seconds.
        const int64_t r = PointIndex(double(rtl::Round(p.Time * 60)) / interval * 1000);
        const double wl = p.Width / (p.Asymmetry + 1);
        const double wr = p.Width - wl;
        // 0.3 of the half-width, in points.
        const double sl = wl / interval * 300, sr = wr / interval * 300;
        // The rounded widths only set how far each half reaches, four of them, where the Gaussian
        // has fallen to about 0.0003; the shape uses the unrounded ones. A left part of 6 s at 250
        // ms gives 7.2 points, so it reaches 28 points.
        const int64_t nl = PointIndex(sl), nr = PointIndex(sr);
        // Millivolts to counts: 1 mV is about 209.7 counts.
        const double a = p.Height * 0.001 / ModelFullScaleV * 32768;
        // Peaks placed beyond the curve, or reaching past its ends, add only what lies on it.
        AddHalf(m.ModelCurve, std::max<int64_t>(1, r - 4 * nl), std::min(r, n), r, sl, a);
        // Starts one past the apex, which the left half has already added.
        AddHalf(m.ModelCurve, std::max<int64_t>(1, r + 1), std::min(r + 4 * nr, n), r, sr, a);
    }
}

std::string ModelRowCaption(int row, const ModelPeak& p, int16_t length) {
    std::string s = rtl::Str(int64_t(row), 6);
    if (p.Width > 0.2 * length) s += rtl::W(" База");
    return s;
}

bool ChangeModelLength(ModelData& m, double minutes) {
    // Must precede the rounding, as NaN and infinity have no integer value.
    if (!std::isfinite(minutes)) return false;
    const int64_t length = rtl::Round(minutes * 60);
    if (length <= 0 || length > 32767 || m.ModelLength <= 0) return false;
    // Peaks keep their relative place: going from 600 s to 900 s moves one at 5 minutes to 7.5.
    // Asymmetry is a ratio and stays. ModelPoints and ModelCurve keep their old values until
    // FitModelInterval and GenerateModel are run.
    const double f = double(length) / double(m.ModelLength);
    for (ModelPeak& p : m.Table) {
        p.Time *= f;
        p.Width *= f;
    }
    m.ModelLength = static_cast<int16_t>(length);
    m.ModelChanged = true;
    return true;
}

int NearestModelRow(const ModelData& m, double tMinutes) {
    int best = -1;
    double bestD = m.ModelLength / 60.0;
    for (std::size_t k = 0; k < m.Table.size(); ++k) {
        const double d = std::fabs(m.Table[k].Time - tMinutes);
        // The first row found may lie exactly one model length away; later rows must be strictly
        // nearer, so the earlier of two equal rows wins.
        if (d <= bestD && (best < 0 || d < bestD)) {
            best = int(k);
            bestD = d;
        }
    }
    return best;
}

std::size_t InsertionRow(const ModelData& m, double tEndMinutes) {
    for (std::size_t k = 0; k < m.Table.size(); ++k) {
        // The strict comparison puts a new peak after rows with an equal time.
        if (m.Table[k].Time > tEndMinutes) return k;
    }
    return m.Table.size();
}

std::string ReadLastModelName(const fs::path& space) {
    rtl::TextReader in(rtl::Resolve(space / "mod.dat"));
    return in.ReadLine(80);
}

std::string OfferedModelName(std::string_view name) {
    return rtl::IsPlainName(name) ? std::string(name) : std::string();
}

void WriteLastModelName(const fs::path& space, std::string_view name) {
    rtl::ReplaceFileAtomically(rtl::Resolve(space / "mod.dat"), std::string(name) + "\r\n",
                               rtl::Durability::Flush);
}

void ReadModelAcquisitionSettings(ModelData& m, const fs::path& space) {
    formats::RsvDat rsv;
    formats::ReadRsvDat(rsv, rtl::Resolve(space / "rsv.dat"));
    m.ChannelFactor = rsv.ChannelFactor[0];
    m.ModelSection = rsv.DataFolder[0].str();
    rtl::TextReader in(rtl::Resolve(space / "regim.dat"));
    m.RegimLines.clear();
    while (!in.Eof() && m.RegimLines.size() < std::size_t(RegimLinesKept))
        m.RegimLines.push_back(in.ReadLine(4));
}

fs::path ModelSectionPath(const fs::path& workDir, std::string_view section) {
    return rtl::EntryOf(rtl::Resolve(workDir / "DATA"), section);
}

void ModelHeader(const ModelData& m, int16_t (&header)[formats::HrmHeaderWords]) {
    // Words not assigned below are written as 0.
    std::fill(std::begin(header), std::end(header), int16_t(0));
    header[formats::WordFrequencyCode] = ModelSamplesPerSecond;
    // Regime rows 1, 3, 4, 5, 6, then 9, 10, 11 of channel A: the odd lines of the file.
    const int lines[] = {1, 5, 7, 9, 11, 17, 19, 21};
    for (int w = 0; w < 8; ++w) header[1 + w] = RegimWord(m, lines[w]);
    header[formats::WordChannelFactor] =
        formats::ChannelFactorWord(m.ChannelFactor, formats::FactorRounding::Trunc);
    header[formats::WordAttenuation] = 1;
    header[formats::WordKept] = RegimWord(m, 25);
    header[formats::WordSmIndex] = RegimWord(m, 29);
    header[formats::WordChannelNumber] = 4;
    header[formats::WordNoteLength] = 6;
    header[formats::WordPassportRow6] = RegimWord(m, 13);
    header[formats::WordPassportRow7] = RegimWord(m, 15);
}

int64_t ModelNoiseBound(double noiseMv) {
    return rtl::Round(noiseMv / ModelFullScaleV * 0.001 * 32768);
}

std::vector<int16_t> ModelSamples(const ModelData& m, std::mt19937& random) {
    const int64_t bound = ModelNoiseBound(m.ModelNoise);
    // The distribution includes both ends, hence bound - 1, and needs its upper end not below the
    // lower one, hence the 0. A noise of 1 mV gives a bound of 210 and values from 0 to 209.
    std::uniform_int_distribution<int64_t> noise(0, std::max<int64_t>(bound - 1, 0));
    std::vector<int16_t> samples;
    // 2400 points of 4 samples make 9600, which is 600 s at 16 per second.
    samples.reserve(std::size_t(m.ModelPoints) * m.SamplesPerPoint);
    for (int i = 1; i <= m.ModelPoints; ++i) {
        for (int s = 0; s < m.SamplesPerPoint; ++s) {
            const int64_t u = bound > 0 ? noise(random) : 0;
            samples.push_back(rtl::Clamp16(int64_t(m.ModelCurve[i]) + u));
        }
    }
    return samples;
}

void WriteModelHrm(const ModelData& m, const fs::path& path, uint32_t seed) {
    std::mt19937 random(seed);
    const std::vector<int16_t> samples = ModelSamples(m, random);
    formats::HrmParts parts;
    ModelHeader(m, parts.Header);
    parts.Samples = samples;
    parts.RunNote = rtl::W("Модель");
    parts.TailFilterTime = m.ModelInterval;
    formats::WriteHrmFile(path, parts);
}

// Goes on from the largest number and does not fill gaps: with numbers 1 and 5 present the next is
// H6A.HRM, and an empty folder gives H1A.HRM. The name is not reserved, so it has to be used
// before it is asked for again.
std::string NextModelChromatogramName(const fs::path& dir) {
    int64_t n = 0;
    for (const std::string& name : rtl::ListFolder(dir, "*.HRM"))
        n = std::max(n, formats::FileNumberOf(name));
    return "H" + rtl::Str(n + 1) + "A.HRM";
}

uint32_t ClockSeed() {
    // The cast keeps the low 32 bits of the tick count, the part that changes fastest.
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

fs::path WriteModelChromatogram(const ModelData& m, const fs::path& workDir) {
    const fs::path dir = ModelSectionPath(workDir, m.ModelSection.str());
    const fs::path path = dir / NextModelChromatogramName(dir);
    WriteModelHrm(m, path, ClockSeed());
    return path;
}

}  // namespace vd::proc
