// Interchange runs to chromatogram files and back.
#include "proc/interchange/aia_convert.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <ctime>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/paths.h"
#include "proc/core/loading.h"
#include "proc/reports/tables.h"

namespace vd::proc {

namespace fs = std::filesystem;
using rtl::W;

namespace {

// 10000 mV / 64 over 32768 counts: one count at range 0 and attenuation 1.
constexpr double MvPerCountAtOne = 10000.0 / (32768.0 * 64.0);
// Attenuation is a signed word: 2^14 is the largest power of two it holds.
constexpr int MaxAttenuationShift = 14;

bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// A text of another system as the run note keeps it: UTF-8 becomes cp1251, other bytes are
// taken as they are; control characters become spaces.
std::string NoteText(std::string_view s) {
    std::string t = ValidUtf8(s) ? rtl::Utf8ToCp1251(s) : std::string(s);
    for (char& ch : t)
        if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
    return t;
}

std::string Lower(std::string_view s) {
    std::string t(s);
    for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return t;
}

// mV per unit of the file's detector signal. Units that are not a voltage are taken as mV,
// as the system shows every detector signal.
double MvPerUnit(std::string_view unit) {
    std::string u = Lower(unit);
    u.erase(std::remove(u.begin(), u.end(), ' '), u.end());
    if (u == "v" || u == "volt" || u == "volts") return 1000.0;
    if (u == "uv" || u == "\xc2\xb5v" || u == "\xce\xbcv" || u == "microvolt" || u == "microvolts")
        return 0.001;
    return 1.0;
}

// A host name as the boxes show it.
std::string ShownName(const fs::path& p) {
    return rtl::TryCp1251NameOf(p).value_or(NoteText(p.string()));
}

std::string FrequencyText(double hz) {
    return rtl::Str(hz, 0, 3);
}

// "YYYYMMDDhhmmss..." as "dd.mm.yyyy hh:mm"; nothing when the stamp has no such start.
std::string StampText(std::string_view s) {
    if (s.size() < 12) return {};
    for (std::size_t i = 0; i < 12; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return {};
    const auto part = [&](std::size_t at, std::size_t n) { return std::string(s.substr(at, n)); };
    return part(6, 2) + "." + part(4, 2) + "." + part(0, 4) + " " + part(8, 2) + ":" + part(10, 2);
}

std::string Stamp(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    const int off = static_cast<int>(tm.tm_gmtoff / 60);
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%c%02d%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, off < 0 ? '-' : '+',
                  std::abs(off) / 60 % 100, std::abs(off) % 60);
    return buf;
}

// Reserves a fresh name in the section: created exclusively, so neither a chromatogram that is
// there nor one another program makes at the same moment is replaced.
fs::path ReserveName(const fs::path& section, std::string& name) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        name = formats::NextCopyName(section);
        const fs::path p = section / rtl::HostPathOf(name);
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return p;
        }
        if (errno != EEXIST) throw rtl::InOutError(p.string(), errno, "create");
    }
    throw rtl::InOutError((section / rtl::HostPathOf(name)).string(), EEXIST, "create");
}

}  // namespace

std::string ImportedRunNote(const AiaRun& run) {
    std::string note = NoteText(run.SampleName);
    const std::string date = StampText(run.InjectionStamp);
    if (!date.empty() && !note.empty()) note += "  ";
    note += date;
    return note;
}

HrmConversion ToHrm(const AiaRun& run) {
    HrmConversion out;
    const double f = 1.0 / run.SamplingInterval;
    const int16_t word = formats::EncodeFrequency(f);
    const double named = formats::DecodeFrequency(word);
    // Word 0 names the rate to a millihertz: the last sample may drift from its time by at
    // most half a sample.
    const double n = double(run.Values.size());
    if (!(f >= AiaMinFrequency * 0.999 && f <= AiaMaxFrequency * 1.00001) || !(named > 0) ||
        std::fabs(f - named) / named * n > 0.5) {
        out.Refusal = W("шаг дискретизации ") + rtl::Str(run.SamplingInterval, 0, 6) + W(" с (") +
                      FrequencyText(f) +
                      W(" Гц) не записывается в хроматограмму: частота должна быть от 0.051 до "
                        "32.767 Гц с шагом 0.001 Гц");
        return out;
    }

    // A delay before the first value is kept as the first value repeated, so that retention
    // times stay where the other system put them.
    int64_t pad = 0;
    if (run.DelayTime > 0) pad = rtl::Round(run.DelayTime / run.SamplingInterval);
    if (pad < 0 || uint64_t(pad) + run.Values.size() > AiaMaxValues) {
        out.Refusal = W("сигнал длиннее ") + rtl::Str(int64_t(AiaMaxValues)) + W(" точек");
        return out;
    }

    const double perUnit = MvPerUnit(run.DetectorUnit);
    double peak = 0;
    for (double v : run.Values) peak = std::max(peak, std::fabs(v * perUnit));
    formats::HrmParts& p = out.Parts;
    double perCount = 0;
    // Our own file carries its conditions; its signal goes back into its own scale when every
    // value is a whole count of it, so the samples are the very words it was made from.
    if (run.SourceHeader) {
        const auto& h = *run.SourceHeader;
        Chromatogram scale;
        scale.RangeExponent = static_cast<uint8_t>(h[formats::WordRangeExponent] & 0xFF);
        scale.Attenuation = h[formats::WordAttenuation] == 0 ? 1 : h[formats::WordAttenuation];
        const double own = MvPerCount(scale);
        const bool whole = own > 0 && std::isfinite(own) && std::all_of(run.Values.begin(), run.Values.end(), [&](double v) {
            const double c = v * perUnit / own;
            return std::fabs(c) <= 32767.5 && std::fabs(c - std::nearbyint(c)) < 0.01;
        });
        for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16}) p.Header[w] = h[w];
        if (whole) {
            perCount = own;
            p.Header[formats::WordAttenuation] = scale.Attenuation;
            p.Header[formats::WordRangeExponent] = h[formats::WordRangeExponent];
        }
    }
    if (perCount == 0) {
        int shift = 0;
        while (shift <= MaxAttenuationShift &&
               rtl::Round(peak / (MvPerCountAtOne * double(1 << shift))) > 32767)
            ++shift;
        if (shift > MaxAttenuationShift) {
            out.Refusal = W("сигнал ") + rtl::Str(peak, 0, 1) +
                          W(" мВ больше шкалы хроматограммы (") +
                          rtl::Str(32767 * MvPerCountAtOne * (1 << MaxAttenuationShift), 0, 1) +
                          W(" мВ)");
            return out;
        }
        perCount = MvPerCountAtOne * double(1 << shift);
        p.Header[formats::WordAttenuation] = static_cast<int16_t>(1 << shift);
        p.Header[formats::WordRangeExponent] = 0;
        if (!run.SourceHeader) p.Header[formats::WordKept] = 1;
    }
    out.Samples.reserve(std::size_t(pad) + run.Values.size());
    const auto count = [&](double v) {
        return static_cast<int16_t>(
            std::clamp<int64_t>(rtl::Round(v * perUnit / perCount), -32767, 32767));
    };
    out.Samples.assign(std::size_t(pad), count(run.Values.front()));
    for (double v : run.Values) out.Samples.push_back(count(v));

    p.Header[formats::WordFrequencyCode] = word;
    p.Header[formats::WordZoomAtSave] = 1;
    p.Samples = out.Samples;
    p.RunNote = ImportedRunNote(run);
    p.TailFilterTime = formats::AcquisitionTailTime;
    return out;
}

ImportResult ImportAia(const fs::path& cdf, const fs::path& section) {
    ImportResult r;
    const fs::path source = rtl::Resolve(cdf);
    AiaReadResult read = ReadAiaFile(source);
    if (!read.Run) {
        r.Refusal = ImportRefusedText(cdf, read.Detail);
        return r;
    }
    HrmConversion conv = ToHrm(*read.Run);
    if (conv.Refusal) {
        r.Refusal = ImportRefusedText(cdf, *conv.Refusal);
        return r;
    }
    const fs::path dir = rtl::Resolve(section);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw rtl::InOutError(dir.string(), ENOTDIR, "open");
    const fs::path target = ReserveName(dir, r.FileName);
    try {
        formats::WriteHrmFile(target, conv.Parts);
    } catch (...) {
        fs::remove(target, ec);
        throw;
    }
    return r;
}

AiaRun ExportRun(ProcState& st) {
    const Chromatogram& c = st.chrom;
    const fs::path path = ChromPathOf(st.files);
    const formats::HrmFile h = formats::ReadHrmFile(path, true);
    if (h.Empty || h.Samples.empty() || !(c.AdcFrequency > 0))
        throw rtl::InOutError(path.string(), rtl::InOutError::BadFormat, "read");

    AiaRun run;
    const double mv = MvPerCount(c);
    run.Values.reserve(h.Samples.size());
    for (int16_t s : h.Samples) run.Values.push_back(s * mv);
    run.SamplingInterval = 1.0 / c.AdcFrequency;
    run.RunTime = double(h.Samples.size()) / c.AdcFrequency;
    run.DetectorUnit = "mV";
    run.SampleName = rtl::Cp1251ToUtf8(c.RunNote.str());
    run.SourceFile = rtl::Cp1251ToUtf8(st.files.ChromFileName.str());
    const std::time_t written = rtl::ToTimeT(rtl::GetFileTime(path));
    run.InjectionStamp = Stamp(written - static_cast<std::time_t>(std::llround(run.RunTime)));
    run.DatasetStamp = Stamp(std::time(nullptr));
    std::array<int16_t, 20> words{};
    std::copy(std::begin(h.Header), std::end(h.Header), words.begin());
    run.SourceHeader = words;

    if (st.view.ViewState >= ViewProcessed) {
        const TableBuild b = PrepareTable(st);
        const PeakTable& p = st.peaks;
        const double perPoint = c.Decimation / c.AdcFrequency;
        for (int i = 1; i <= p.Count; ++i) {
            AiaPeak k;
            k.RetentionTime = PointSeconds(c, p.Apex[i]);
            k.StartTime = PointSeconds(c, p.Start[i]);
            k.EndTime = PointSeconds(c, p.End[i]);
            k.Height = p.ApexLevel[i] * mv;
            k.Area = p.Area[i] * perPoint * mv;
            if (!(p.Substance[i] == "?")) {
                k.Name = rtl::Cp1251ToUtf8(p.Substance[i].str());
                k.Amount = b.InternalStd ? (i == b.StdPeak ? b.StdConc : p.Conc[i] * b.K) : p.Conc[i];
            }
            run.Peaks.push_back(std::move(k));
        }
    }
    return run;
}

void ExportAia(ProcState& st, const fs::path& out) {
    WriteAiaFile(out, ExportRun(st));
}

std::string ImportRefusedText(const fs::path& cdf, std::string_view reason) {
    return W("Файл ") + ShownName(cdf.filename()) + W(" не принят: ") + std::string(reason) +
           ".";
}

std::string ImportedText(std::string_view fileName) {
    return W("Хроматограмма записана в файл ") + std::string(fileName) + ".";
}

std::string ExportedText(const fs::path& out) {
    return W("Файл обмена записан: ") + ShownName(out) + ".";
}

}  // namespace vd::proc
