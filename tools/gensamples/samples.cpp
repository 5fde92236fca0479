/*
 * Turns a text table into a chromatogram file in steps: parse and check the table, sum its
 * baseline, drift and peaks at each sample time, add seeded noise, convert to 16-bit words and
 * write them as bytes. SampleTable carries the data between the steps, and the later ones do not
 * check its fields again but rely on the ranges the parser enforced. The conditions line is built
 * from the same table and must agree with the header words.
 */
#include "tools/gensamples/samples.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "formats/hrm_file.h"
#include "platform/rtl/rtl.h"

namespace vd::gensamples {

namespace {

using namespace formats;
constexpr std::size_t NoteCapacity = 80;

std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    for (std::string f; in >> f;) out.push_back(f);
    return out;
}

// The rest of the line after its first field, blanks around it removed.
std::string RestAfterKey(std::string_view line) {
    std::size_t i = line.find_first_not_of(" \t");
    i = line.find_first_of(" \t", i);
    if (i == std::string_view::npos) return {};
    i = line.find_first_not_of(" \t", i);
    if (i == std::string_view::npos) return {};
    std::size_t e = line.find_last_not_of(" \t\r");
    return std::string(line.substr(i, e + 1 - i));
}

// Text of the table to the cp1251 the files keep; a character without a cp1251 code is a
// fault of the table, not something to write as "?".
std::string ToCp1251(const std::string& utf8, const std::string& where) {
    std::string w = rtl::W(utf8);
    if (rtl::Cp1251ToUtf8(w) != utf8) throw std::runtime_error(where + ": text not in cp1251");
    return w;
}

// Deterministic generator (splitmix64) and normal deviates by Box-Muller, so the samples are
// the same on every machine and library.
class Noise {
public:
    explicit Noise(uint64_t seed) : s_(seed) {}
    double Uniform() {  // in (0, 1)
        // The top 53 bits fill a double's precision, and 9007199254740992 is 2^53. The added half
        // keeps the result off 0, where the logarithm in Normal would be infinite.
        return (double(Next() >> 11) + 0.5) / 9007199254740992.0;
    }
    // Each pair of uniforms gives two deviates: the cosine one is returned, the sine one is kept
    // for the next call. The two draws stand in separate statements so that their order is fixed;
    // swapping them would change the noise of the samples.
    double Normal() {
        if (haveSpare_) {
            haveSpare_ = false;
            return spare_;
        }
        const double r = std::sqrt(-2.0 * std::log(Uniform()));
        const double a = 2.0 * std::numbers::pi * Uniform();
        spare_ = r * std::sin(a);
        haveSpare_ = true;
        return r * std::cos(a);
    }

private:
    uint64_t Next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t s_;
    double spare_ = 0;
    bool haveSpare_ = false;
};

}  // namespace

SampleTable ParseSampleTable(std::string_view text, const std::string& tableName) {
    SampleTable t;
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    bool haveFile = false;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string where = tableName + ":" + std::to_string(lineNo);
        // rfind("note", 0) is 0 only when the line starts with note, so a # is kept inside notes
        // and begins a comment elsewhere. An indented note line does lose its text from the # on.
        if (const auto hash = line.find('#'); hash != std::string::npos && line.rfind("note", 0)) {
            line.erase(hash);
        }
        const auto f = Fields(line);
        if (f.empty()) continue;
        const std::string& key = f[0];
        // Index 0 is the key itself, so number(1) is its first value. Infinities and NaN are
        // refused here, which lets the range checks below use plain comparisons.
        auto number = [&](std::size_t i) {
            if (i >= f.size()) throw std::runtime_error(where + ": " + key + " needs a value");
            const auto v = rtl::TryValReal(f[i]);
            if (!v || !std::isfinite(*v)) {
                throw std::runtime_error(where + ": not a number: " + f[i]);
            }
            return *v;
        };
        auto integer = [&](int lo, int hi) {
            const double v = number(1);
            if (v != std::floor(v) || v < lo || v > hi || f.size() != 2) {
                throw std::runtime_error(where + ": " + key + " must be one whole number " +
                                         std::to_string(lo) + ".." + std::to_string(hi));
            }
            return int(v);
        };
        if (key == "file") {
            if (f.size() != 2) throw std::runtime_error(where + ": file needs one name");
            t.FileName = f[1];
            haveFile = true;
        } else if (key == "frequency") {
            t.FrequencyHz = number(1);
            if (t.FrequencyHz < 1 || t.FrequencyHz > 50) {
                throw std::runtime_error(where + ": frequency out of 1..50 Hz");
            }
        } else if (key == "duration") {
            t.DurationSec = number(1);
            if (t.DurationSec < 60 || t.DurationSec > 7200) {
                throw std::runtime_error(where + ": duration out of 60..7200 s");
            }
        } else if (key == "detector") {
            t.Detector = integer(0, 255);
        } else if (key == "gas") {
            t.Gas = integer(0, 255);
        } else if (key == "column") {
            t.Column = integer(0, 255);
        } else if (key == "temp") {
            t.TempProgram = integer(0, 255);
        } else if (key == "sm") {
            t.Sm = integer(0, 255);
        } else if (key == "channel") {
            t.Channel = integer(0, 32767);
        } else if (key == "word5") {
            t.Word5 = integer(0, 9999);
        } else if (key == "word6") {
            t.Word6 = integer(0, 9999);
        } else if (key == "word7") {
            t.Word7 = integer(0, 9999);
        } else if (key == "word8") {
            t.Word8 = integer(0, 9999);
        } else if (key == "word15") {
            t.Word15 = integer(0, 9999);
        } else if (key == "word16") {
            t.Word16 = integer(0, 9999);
        } else if (key == "range") {
            t.RangeExponent = integer(0, 4);
        } else if (key == "attenuation") {
            t.Attenuation = integer(1, 1000);
        } else if (key == "factor") {
            t.ChannelFactor = number(1);
            if (t.ChannelFactor <= 0.001 || t.ChannelFactor > 1000) {
                throw std::runtime_error(where + ": factor out of range");
            }
        } else if (key == "note") {
            t.Note = ToCp1251(RestAfterKey(line), where);
            if (t.Note.size() > NoteCapacity) throw std::runtime_error(where + ": note too long");
        } else if (key == "baseline") {
            t.BaselineMv = number(1);
        } else if (key == "drift") {
            t.DriftMvPerMin = number(1);
        } else if (key == "noise") {
            t.NoiseMv = number(1);
            if (t.NoiseMv < 0 || t.NoiseMv > 10) throw std::runtime_error(where + ": bad noise");
        } else if (key == "seed") {
            t.Seed = uint64_t(integer(0, 1 << 30));
        } else if (key == "calibration") {
            t.Calibration = true;
        } else if (key == "level") {
            t.ExtraLevels.push_back({number(1), number(2)});
        } else if (key == "peak") {
            Peak p;
            p.RetentionSec = number(1);
            p.HeightMv = number(2);
            p.WidthSec = number(3);
            p.Asymmetry = number(4);
            if (p.WidthSec <= 0 || p.Asymmetry <= 0 || p.RetentionSec <= 0) {
                throw std::runtime_error(where + ": peak needs positive time, width, asymmetry");
            }
            // Fields from 5 on are optional, but a concentration must be followed by a name. The
            // name may have several words; they are joined with single blanks whatever the spacing
            // in the table.
            if (f.size() > 5) {
                p.Conc = number(5);
                if (f.size() < 7) throw std::runtime_error(where + ": concentration without name");
                std::string name = f[6];
                for (std::size_t i = 7; i < f.size(); ++i) name += " " + f[i];
                p.Substance = ToCp1251(name, where);
                if (p.Substance.size() > 32) throw std::runtime_error(where + ": name too long");
            }
            t.Peaks.push_back(p);
        } else {
            throw std::runtime_error(where + ": unknown key " + key);
        }
    }
    if (!haveFile) throw std::runtime_error(tableName + ": no file line");
    // Checked after the loop because the duration line may follow the peaks. With a duration of
    // 600 s, a peak at 600 is refused.
    for (const Peak& p : t.Peaks) {
        if (p.RetentionSec >= t.DurationSec) {
            throw std::runtime_error(tableName + ": a peak lies beyond the duration");
        }
    }
    // Peaks may stand in the table in any order; those with equal times keep their table order.
    std::stable_sort(t.Peaks.begin(), t.Peaks.end(),
                     [](const Peak& a, const Peak& b) { return a.RetentionSec < b.RetentionSec; });
    return t;
}

SampleTable ReadSampleTable(const fs::path& p) {
    return ParseSampleTable(rtl::ReadAll(p), p.filename().string());
}

std::vector<SampleTable> ReadSampleTables(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<SampleTable> out;
    for (const auto& f : files) out.push_back(ReadSampleTable(f));
    return out;
}

// The half-widths at half height share WidthSec in the ratio 1 to Asymmetry, and sigma is the
// half-width divided by sqrt(2 ln 2). For width 12 and asymmetry 2 they are 4 and 8 s, with sigmas
// 3.40 and 6.79; 4 s before the apex u is -1.177 and the result is half the height. Both sides
// give HeightMv at the apex, so the curve has no step there.
double PeakMv(const Peak& p, double t) {
    const double halfToSigma = 1.0 / std::sqrt(2.0 * std::log(2.0));
    const double leading = p.WidthSec / (1.0 + p.Asymmetry);
    const double sigma = (t < p.RetentionSec ? leading : leading * p.Asymmetry) * halfToSigma;
    const double u = (t - p.RetentionSec) / sigma;
    return p.HeightMv * std::exp(-0.5 * u * u);
}

// Each side contributes height x sigma x sqrt(pi / 2), and the two sigmas add up to WidthSec /
// sqrt(2 ln 2), so Asymmetry drops out. A peak of 10 mV by 12 s has about 127.7 mV*s.
double TrueAreaMvS(const Peak& p) {
    return p.HeightMv * p.WidthSec * std::sqrt(std::numbers::pi / (4.0 * std::log(2.0)));
}

double SignalMv(const SampleTable& t, double sec) {
    double u = t.BaselineMv + t.DriftMvPerMin * sec / 60.0;
    for (const Peak& p : t.Peaks) u += PeakMv(p, sec);
    return u;
}

double MvPerCount(const SampleTable& t) {
    return 10000.0 / (32768.0 * 64.0) * double(rtl::Round(std::pow(10.0, t.RangeExponent))) *
           t.Attenuation;
}

// 600 s at 8 Hz gives 4801 samples, the last at 600.125 s.
int SampleCount(const SampleTable& t) {
    return int(rtl::Round(t.DurationSec * t.FrequencyHz)) + 1;
}

// At range 0 and attenuation 1, 1 mV becomes 209.7 and is stored as 209, and the word is full at
// 156.25 mV. Clamping comes before the cast, since a larger value does not fit int16_t; taller
// peaks come out with flat tops.
int16_t SampleWord(const SampleTable& t, double mv) {
    const double adcVolts =
        mv * 0.001 / (double(rtl::Round(std::pow(10.0, t.RangeExponent))) * t.Attenuation);
    return int16_t(rtl::Trunc(std::clamp(adcVolts * 32767 * 0.1 * 64, -32768.0, 32767.0)));
}

int16_t FrequencyCode(double hz) {
    return int16_t(rtl::Trunc(hz));
}

// The layout is the zero-filled header, SampleCount samples, the note with one character per word,
// then the tail word. WordNoteLength must equal the number of note words, as they follow the
// samples without a separator.
std::vector<int16_t> ChromatogramWords(const SampleTable& t) {
    const int n = SampleCount(t);
    std::vector<int16_t> w(HrmHeaderWords, 0);
    w[WordFrequencyCode] = FrequencyCode(t.FrequencyHz);
    w[WordDetectorIndex] = int16_t(t.Detector);
    w[WordGasIndex] = int16_t(t.Gas);
    w[WordColumnIndex] = int16_t(t.Column);
    w[WordTempProgramIndex] = int16_t(t.TempProgram);
    w[WordPassportRow5] = int16_t(t.Word5);
    // Word6 belongs to passport row 8, while rows 6 and 7 take Word15 and Word16 below;
    // ConditionsLine prints them in row order.
    w[WordPassportRow8] = int16_t(t.Word6);
    w[WordPassportRow9] = int16_t(t.Word7);
    w[WordPassportRow10] = int16_t(t.Word8);
    w[WordChannelFactor] = ChannelFactorWord(t.ChannelFactor, FactorRounding::Trunc);
    w[WordAttenuation] = int16_t(t.Attenuation);
    w[WordKept] = 1;
    w[WordSmIndex] = int16_t(t.Sm);
    w[WordChannelNumber] = int16_t(t.Channel);
    w[WordNoteLength] = int16_t(t.Note.size());
    w[WordPassportRow6] = int16_t(t.Word15);
    w[WordPassportRow7] = int16_t(t.Word16);
    w[WordRangeExponent] = int16_t(t.RangeExponent);
    w[WordMarkCount] = 0;
    w[WordZoomAtSave] = 1;
    // A fresh generator per table makes a file depend on its own table alone, not on the tables
    // written before it.
    Noise noise(t.Seed);
    for (int k = 0; k < n; ++k) {
        // Time uses the exact frequency, not the truncated header word: at 6.25 Hz the word is 6
        // but the samples stand 0.16 s apart.
        const double sec = double(k + 1) / t.FrequencyHz;
        double mv = SignalMv(t, sec);
        if (t.NoiseMv > 0) mv += t.NoiseMv * noise.Normal();
        w.push_back(SampleWord(t, mv));
    }
    // unsigned char keeps Cyrillic codes at 128..255; a signed char would give negative words.
    for (unsigned char c : t.Note) w.push_back(int16_t(c));
    w.push_back(AcquisitionTailTime);
    return w;
}

void WriteChromatogram(const SampleTable& t, const fs::path& file) {
    const auto words = ChromatogramWords(t);
    std::string bytes;
    bytes.reserve(words.size() * 2);
    // Low byte first whatever the machine's byte order; the cast to uint16_t stops the sign from
    // spreading, so -2 becomes FE FF.
    for (int16_t v : words) {
        bytes.push_back(char(uint16_t(v) & 0xFF));
        bytes.push_back(char(uint16_t(v) >> 8));
    }
    rtl::ReplaceFileAtomically(file, bytes, rtl::Durability::Flush);
}

// Encodes the factor and decodes it again so that the line shows the value the header word can
// hold, not the one in the table. The rounding mode must stay the same as in ChromatogramWords, or
// line and header would disagree.
std::string ConditionsLine(const SampleTable& t) {
    const double factor =
        DecodeChannelFactor(ChannelFactorWord(t.ChannelFactor, FactorRounding::Trunc));
    return "#" + rtl::Str(t.Detector, 2) + rtl::Str(t.Gas, 2) + rtl::Str(t.Column, 3) +
           rtl::Str(t.TempProgram, 4) + rtl::Str(t.Word5, 4) + rtl::Str(t.Word15, 4) +
           rtl::Str(t.Word16, 4) + rtl::Str(t.Word6, 4) + rtl::Str(t.Word7, 4) +
           rtl::Str(t.Word8, 4) + "   0   0" + rtl::Str(t.Sm, 4) + rtl::ExpStr(factor, 10) + " 4" +
           rtl::Str(t.RangeExponent, 2) + rtl::Str(t.Attenuation, 5);
}

}  // namespace vd::gensamples
