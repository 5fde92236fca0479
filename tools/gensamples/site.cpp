/*
 * Builds the sample site folder: source texts converted to cp1251, settings and lists generated
 * from the constants here and from the peak tables, chromatograms, workbooks and pictures.
 * WriteSite sets the order; the helpers for text files return lines, which one local function
 * writes and records. The returned paths are relative to the target folder, in writing order.
 * Source texts go first, so a generated file of the same name replaces its text. Several files
 * refer to one another by name (H5a.hrm, uvs, data/samples, CalibrationName), and these names must
 * be changed together.
 */
#include "tools/gensamples/site.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "formats/method_file.h"
#include "platform/pictures/pictures.h"
#include "platform/rtl/rtl.h"
#include "tools/gensamples/drawing.h"
#include "tools/gensamples/workbook.h"

namespace vd::gensamples {

namespace {

// Area factor of the calibration file: mV*s as the file keeps it.
constexpr double FileAreaPerMvS = 6.404832;

std::string Int(int64_t v) {
    return rtl::Str(v);
}
std::string Real(double v) {
    return rtl::ExpStr(v, 23);
}

struct Method {
    const char* file;
    int filterMs;
    double tolerancePct;
    int markingMode;
    double minPeakMv;
    int identCriterion;
    int refPeakNo;
    int quantMethod;
    double stdAmount;
    const char* refSubstanceUtf8;
    int stdPeakNo;
    int areaMethod;
    double stdDivisor;
};

// The methods of the site: hydrocarbons (channels A and C), permanent gases (B and D), and
// the hydrocarbons with proportional division of unresolved groups.
const Method Methods[] = {
    {"uvs.trp", 300, 3.0, 0, 0.5, 0, 1, 0, 1.0, "бензол", 1, 0, 1.0},
    {"gaz.trp", 300, 4.0, 0, 0.3, 0, 1, 0, 1.0, "азот", 1, 0, 1.0},
    {"uvsdr.trp", 300, 3.0, 0, 0.5, 0, 1, 0, 1.0, "бензол", 1, 1, 1.0},
};

// The casts narrow silently, so a new row must keep filterMs and markingMode within int16_t and
// the other codes within 0..255.
formats::ProcessingMethod MethodOf(const Method& m) {
    formats::ProcessingMethod p;
    p.FilterTimeMs = int16_t(m.filterMs);
    p.RtTolerancePct = m.tolerancePct;
    p.MarkingMode = int16_t(m.markingMode);
    p.MinPeakMv = m.minPeakMv;
    p.IdentCriterion = uint8_t(m.identCriterion);
    p.RefPeakNo = uint8_t(m.refPeakNo);
    p.QuantMethod = uint8_t(m.quantMethod);
    p.StdAmount = m.stdAmount;
    p.RefSubstance = rtl::W(m.refSubstanceUtf8);
    p.StdPeakNo = uint8_t(m.stdPeakNo);
    p.AreaMethod = uint8_t(m.areaMethod);
    p.StdDivisor = m.stdDivisor;
    return p;
}

std::vector<std::string> MethodLines(const Method& m) {
    return formats::MethodFileLines(MethodOf(m));
}

// The settings the program reads at start: the hydrocarbon method, the first sample.
std::vector<std::string> TreatDatLines() {
    formats::TreatDat t;
    // Relies on uvs.trp staying first in Methods; the method name set next has to match that row.
    t.Method = MethodOf(Methods[0]);
    t.Method.MethodName = "uvs";
    t.DataDir = "data/samples";
    t.Carried = 0;
    t.ChromName = "H5a.hrm";
    t.ShowTemperature = true;
    return formats::TreatDatLines(t);
}

// Each line, the last included, ends with CR LF; no lines at all give an empty file. The text goes
// through unchanged, so callers must pass cp1251.
void WriteText(const fs::path& file, const std::vector<std::string>& lines) {
    fs::create_directories(file.parent_path());
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\r\n";
    rtl::ReplaceFileAtomically(file, bytes, rtl::Durability::Flush);
}

// Joins fixed-width columns with the name directly behind them, so changing a width moves what
// follows. A peak of 127.7 mV*s is written with area 127.7 x 6.404832, about 818, and its time is
// rounded to whole seconds.
std::string DataLine(double retentionSec, double areaMvS, double conc, const std::string& name) {
    return rtl::Str(rtl::Round(retentionSec), 5) + rtl::ExpStr(areaMvS * FileAreaPerMvS, 17) +
           rtl::ExpStr(conc, 17) + " 1  0.00" + name;
}

// Media with their limits of the protocol, per substance in the media's order (0: none).
const struct {
    const char* name;
    double limits[3];
} Limits[] = {
    {"гексан", {0.300, 0, 0.060}},       {"бензол", {0.100, 0.010, 0.030}},
    {"толуол", {0.500, 0.500, 0.600}},   {"этилбензол", {0.200, 0.010, 0.020}},
    {"о-ксилол", {0.200, 0.050, 0.200}}, {"метан", {7.000, 0, 50.000}},
};
const char* Media[] = {"Воздух р.з.", "Вода", "Атм. воздух"};

std::vector<std::string> KompLines() {
    std::vector<std::string> lines;
    for (const char* m : Media) lines.push_back(rtl::W(m));
    lines.push_back(std::string(13, '-'));
    for (const auto& row : Limits) {
        std::string l = rtl::W(row.name);
        // Padding counts bytes, which are characters only after the conversion to cp1251: a
        // six-letter name gets 18 blanks. max keeps a name longer than 24 whole instead of cutting
        // it.
        l.resize(std::max<std::size_t>(l.size(), 24), ' ');
        for (double v : row.limits) l += v == 0 ? std::string(10, ' ') : rtl::Str(v, 10, 3);
        lines.push_back(l);
    }
    return lines;
}

// Selective sums: the aromatics of the hydrocarbon samples (rows 2 to 5) in EC1, the alkane
// (row 1) in EC2.
std::vector<std::string> MaskLines() {
    // One line per substance row, one character per sum: lines[0] is row 1, and a 1 in the first
    // place puts the row into EC1, in the second into EC2.
    std::vector<std::string> lines(32, "000000");
    lines[0] = "010000";
    for (int d = 1; d <= 4; ++d) lines[d] = "100000";
    return lines;
}

// A theme of the results database with a year of daily analyses of the calibration mixture,
// so the database and its trend graphs have something to show.
std::vector<std::string> ThemeLines(const SampleTable& t) {
    std::vector<std::string> lines = {"0", "d", rtl::Str(1.0, 5, 1)};
    std::vector<const Peak*> named;
    for (const Peak& p : t.Peaks)
        if (!p.Substance.empty()) named.push_back(&p);
    for (const Peak* p : named) lines.push_back(p->Substance);
    lines.push_back(std::string(19, '-'));
    // Every working day of 2025 but the laboratory's days off: 247 analyses, within the 255
    // rows a theme shows. Each substance has its own course: a slow loss, the seasons, a
    // slow gain, or scatter alone, with a scatter of its own from a fixed generator.
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    auto dayOff = [](int month, int day) {
        return (month == 1 && day <= 8) || (month == 2 && day == 24) ||
               (month == 3 && day == 10) || (month == 5 && (day == 1 || day == 2 || day == 9)) ||
               (month == 6 && day == 12) || (month == 11 && day == 4) ||
               (month == 12 && day == 31);
    };
    uint64_t noise = 2025;
    auto scatter = [&noise] {
        // Unsigned overflow wraps modulo 2^64, which the generator relies on. The state runs on
        // from call to call, so adding a named peak or a day shifts the scatter that follows.
        noise = noise * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(noise >> 11) / double(1ULL << 52) - 1.0;  // [-1, 1)
    };
    int n = 0, dayOfYear = 0, weekday = 3;  // 1 January 2025 was a Wednesday
    for (int month = 1; month <= 12; ++month) {
        // Day and weekday advance in the loop header, so days skipped by continue still count;
        // weekday runs from 1 (Monday) to 7 and wraps to 1.
        for (int day = 1; day <= kDays[month - 1]; ++day, ++dayOfYear, weekday = weekday % 7 + 1) {
            // Of the 261 weekdays in 2025, 14 are listed days off, which leaves 247; the first row
            // is 9 January. n grows only past this test, so rows are numbered without gaps.
            if (weekday > 5 || dayOff(month, day)) continue;
            const double year = dayOfYear / 365.0;
            std::string row = rtl::Str(++n, 5) + " " + (day < 10 ? "0" : "") + std::to_string(day) +
                              "." + (month < 10 ? "0" : "") + std::to_string(month) + ".2025 12:00";
            for (std::size_t k = 0; k < named.size(); ++k) {
                double course = 1.0;
                // The course depends on the place in the list: a fifth substance would fall like
                // the first, to about 92 % by the end of December. The scatter adds at most 1.5 %
                // of Conc either way.
                switch (k % 4) {
                    case 0: course = 1.0 - 0.08 * year; break;
                    case 1: course = 1.0 + 0.04 * std::sin(2 * M_PI * (year - 0.3)); break;
                    case 2: course = 1.0 + 0.03 * year; break;
                    default: break;
                }
                row += rtl::Str(named[k]->Conc * (course + 0.015 * scatter()), 8, 3);
            }
            lines.push_back(row);
        }
    }
    return lines;
}

// A model of the chromatogram modeling window with the peaks of a sample table. The model's
// half-Gaussians have sigma = 0.3 x their part of the width, so each part is sigma / 0.3.
std::vector<std::string> ModelLines(const SampleTable& t) {
    const double length = t.DurationSec;
    std::vector<std::string> lines = {Int(rtl::Round(length)), "250",
                                      rtl::W("Модель: ") + t.Note.substr(0, 40), Real(0.005)};
    const double halfToSigma = 1.0 / std::sqrt(2.0 * std::log(2.0));
    for (const Peak& p : t.Peaks) {
        // Positions and widths are written as fractions of the run, while heights stay in mV. For
        // width 12 and asymmetry 2 in 600 s, lead is 4, its sigma 3.40, wl 11.32 and wr 22.65 s,
        // written as 0.0189 and 0.0377.
        const double lead = p.WidthSec / (1.0 + p.Asymmetry);
        const double wl = lead * halfToSigma / 0.3, wr = wl * p.Asymmetry;
        lines.push_back(Real(p.RetentionSec / length));
        lines.push_back(Real(wl / length));
        lines.push_back(Real(wr / length));
        lines.push_back(Real(p.HeightMv));
    }
    return lines;
}

}  // namespace

Sources SourcesBeside(const fs::path& dir) {
    return {dir / "tables", dir / "site"};
}

// Each calibrated table gives a conditions line starting with #, then the rows of its named peaks;
// a lone # closes the list even when no table is calibrated.
std::vector<std::string> CalibrationLines(const std::vector<SampleTable>& tables) {
    std::vector<std::string> lines;
    for (const SampleTable& t : tables) {
        if (!t.Calibration) continue;
        lines.push_back(ConditionsLine(t));
        for (const Peak& p : t.Peaks) {
            if (p.Substance.empty()) continue;
            // Lower levels first: the broken line is read in file order.
            std::vector<CalibrationLevel> levels = t.ExtraLevels;
            std::sort(levels.begin(), levels.end(),
                      [](const auto& a, const auto& b) { return a.ConcFactor < b.ConcFactor; });
            for (const auto& l : levels) {
                lines.push_back(DataLine(p.RetentionSec, TrueAreaMvS(p) * l.AreaFactor,
                                         p.Conc * l.ConcFactor, p.Substance));
            }
            // The table's own values come last as the top level, so the rising order depends on
            // the ConcFactor values being below 1. With concentration 10 and factors 0.5 and 0.1
            // the rows hold 1, 5 and 10.
            lines.push_back(DataLine(p.RetentionSec, TrueAreaMvS(p), p.Conc, p.Substance));
        }
    }
    lines.push_back("#");
    return lines;
}

// Accepts LF and CR LF sources and a last line without a line end. A closing line end adds no
// empty line, while blank lines inside the text are kept, so line numbers in the error match the
// source.
std::vector<std::string> TextLines(const fs::path& file) {
    const std::string utf8 = rtl::ReadAll(file);
    std::vector<std::string> lines;
    std::size_t at = 0;
    int n = 0;
    while (at < utf8.size()) {
        std::size_t e = utf8.find('\n', at);
        if (e == std::string::npos) e = utf8.size();
        std::string line = utf8.substr(at, e - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++n;
        std::string w = rtl::W(line);
        if (rtl::Cp1251ToUtf8(w) != line) {
            throw std::runtime_error(file.string() + ":" + std::to_string(n) +
                                     ": character without a cp1251 code");
        }
        lines.push_back(std::move(w));
        at = e + 1;
    }
    return lines;
}

std::vector<fs::path> WriteSamples(const Sources& src, const fs::path& dir) {
    fs::create_directories(dir);
    std::vector<fs::path> written;
    // The tables are all read and checked before the loop starts, so a faulty one stops the run
    // before any chromatogram is written.
    for (const SampleTable& t : ReadSampleTables(src.Tables)) {
        WriteChromatogram(t, dir / t.FileName);
        written.push_back(t.FileName);
    }
    return written;
}

std::vector<fs::path> WriteSite(const Sources& src, const fs::path& site) {
    std::vector<fs::path> written;
    auto text = [&](const fs::path& rel, const std::vector<std::string>& lines) {
        WriteText(site / rel, lines);
        written.push_back(rel);
    };

    // Listed and sorted before writing, as the iterator gives no fixed order; this keeps the
    // returned list repeatable.
    std::vector<fs::path> texts;
    for (const auto& e : fs::recursive_directory_iterator(src.Texts)) {
        if (e.is_regular_file()) texts.push_back(fs::relative(e.path(), src.Texts));
    }
    std::sort(texts.begin(), texts.end());
    for (const auto& rel : texts) text(rel, TextLines(src.Texts / rel));

    const std::vector<SampleTable> tables = ReadSampleTables(src.Tables);
    const fs::path space = "space";
    text(space / "part", {CalibrationName});
    text(space / "pictfms", {"bmpgif"});
    // One method per channel, A to D in this order; uvsdr.trp is written below but assigned to
    // none.
    text(space / "metod", {"uvs.trp", "gaz.trp", "uvs.trp", "gaz.trp"});
    text(space / "files.dat", {"data/samples", "H5a.hrm"});
    text(space / "treat.dat", TreatDatLines());
    for (const Method& m : Methods) text(space / m.file, MethodLines(m));
    text(space / (std::string(CalibrationName) + ".grd"), CalibrationLines(tables));
    text(space / "mod.dat", {Real(1.0), Real(1.0)});
    text(space / "klimat.dat", {Real(101.325), Real(20.0)});
    text("komp.dat", KompLines());
    text("mask.dat", MaskLines());
    for (const SampleTable& t : tables) {
        // Only this sample feeds the theme, model, passport and conditions files. Without a table
        // for it they are not written, although treat.dat and files.dat still name it.
        if (t.FileName != "H5a.hrm") continue;
        text(space / "stt.dat", {ConditionsLine(t)});
        text(space / "base.dat", {"0", "uvs", "d", rtl::Str(1.0, 5, 1)});
        text(space / "uvs.db", ThemeLines(t));
        text(space / "uvs.mod", ModelLines(t));
        // The sample passport of the passport window: the conditions of the channel A samples.
        text("paspo.txt", {Int(t.Detector), Int(t.RangeExponent) + ":" + Int(t.Attenuation),
                           Int(t.Gas), Int(t.Column), Int(t.TempProgram), rtl::Str(t.Word5, 4),
                           rtl::Str(t.Word15, 4), rtl::Str(t.Word16, 4), rtl::Str(t.Word6, 4),
                           rtl::Str(t.Word7, 4), rtl::Str(t.Word8, 4), Int(t.Sm)});
    }

    const fs::path samples = fs::path("data") / "samples";
    // WriteText makes the folder of its file, but WriteChromatogram has no such step, so the
    // folder has to exist first.
    fs::create_directories(site / samples);
    for (const SampleTable& t : tables) {
        WriteChromatogram(t, site / samples / t.FileName);
        written.push_back(samples / t.FileName);
    }

    // Needed by the workbooks and by doc/lab3.gif, which are not written through WriteText.
    fs::create_directories(site / "doc");
    text(fs::path("doc") / "npict", {"0"});  // the trend pictures' counter
    text("protex.dat", {"prot1.xlsx", "0", rtl::W("Иванова А.П.")});
    WriteWorkbook(site / "doc" / "prot1.xlsx", ProtocolTemplate());
    written.push_back(fs::path("doc") / "prot1.xlsx");
    WriteWorkbook(site / "doc" / "journal.xlsx", JournalTemplate());
    written.push_back(fs::path("doc") / "journal.xlsx");
    WriteWorkbook(site / "doc" / "zreestr.xlsx", RegisterTemplate());
    written.push_back(fs::path("doc") / "zreestr.xlsx");
    // Each row pairs a drawing function with the writer for its format. The lambdas capture
    // nothing, so they convert to the same plain function pointer type as the other writers.
    const struct {
        const char* rel;
        Bitmap (*draw)();
        void (*write)(const Bitmap&, const fs::path&);
    } pictures[] = {
        {"p24.gif", &LogoPicture, &pictures::WriteGif},
        {"pic17.jpg", &SmallLogoPicture,
         [](const Bitmap& b, const fs::path& p) { pictures::WriteJpeg(b, p); }},
        {"m4.jpg", &ViewerPicture,
         [](const Bitmap& b, const fs::path& p) { pictures::WriteJpeg(b, p); }},
        {"tr11.bmp", &GraphSwitchPicture, &pictures::WriteBmp},
        {"tr34.bmp", &TableSwitchPicture, &pictures::WriteBmp},
        {"doc/lab3.gif", &LabPicture, &pictures::WriteGif},
    };
    for (const auto& p : pictures) {
        p.write(p.draw(), site / p.rel);
        written.push_back(p.rel);
    }
    return written;
}

}  // namespace vd::gensamples
