/*
 * Gathers a finished run into named fields and writes them as JSON or CSV. CollectRunResults reads
 * the state into RunResults; RunJson and CsvRows then format that value without touching the
 * state, and RunsJson wraps objects already formatted. Text values inside fields stay in code page
 * 1251 until JsonString or CsvValue converts them, while keys, the file name and the error text
 * are taken as UTF-8 already. An empty ResultValue stands for a missing figure and comes out as
 * null in JSON and as an empty cell in CSV.
 */
#include "proc/headless/results.h"

#include "proc/core/suitability.h"

#include <charconv>
#include <cmath>

#include "platform/rtl/codepage.h"
#include "platform/rtl/rtl.h"
#include "proc/core/lists.h"
#include "proc/core/suitability.h"

namespace vd::proc {

namespace {

ResultValue Number(double x) {
    return x;
}
ResultValue Optional(const std::optional<double>& x) {
    return x ? ResultValue(*x) : ResultValue();
}
ResultValue Text(std::string s) {
    return s;
}

ResultFields ConditionsOf(const ProcState& st) {
    const Chromatogram& c = st.chrom;
    const auto line = [&](const char* list, int n) { return Text(ReadListLine(st, list, n)); };
    return {
        {"detector", line("detect", c.DetectorIndex)},
        {"gas", line("gas", c.GasIndex)},
        {"column", line("kolon", c.ColumnIndex)},
        {"temp_program", line("temp", c.TempProgramIndex)},
        {"sm", line("sm", c.SmIndex)},
        {"frequency_hz", Number(c.AdcFrequency)},
        {"decimation", Number(c.Decimation)},
        {"points", Number(c.PointCount)},
        {"duration_s", Number(c.DurationSec)},
        {"range_exponent", Number(c.RangeExponent)},
        {"attenuation", Number(c.Attenuation)},
        {"channel_factor", Number(c.ChannelFactor)},
        {"note", Text(c.RunNote.str())},
    };
}

ResultFields MethodOf(const ProcState& st) {
    const ProcessingMethod& m = st.method;
    return {
        {"name", Text(m.MethodName.str())},
        {"calibration", Text(st.files.CalibFileName.str())},
        {"filter_time_ms", Number(m.FilterTimeMs)},
        {"min_peak_mv", Number(m.MinPeakMv)},
        {"marking_mode", Number(m.MarkingMode)},
        {"ident_criterion", Number(m.IdentCriterion)},
        {"rt_tolerance_pct", Number(m.RtTolerancePct)},
        {"ref_peak", Number(m.RefPeakNo)},
        {"ref_substance", Text(m.RefSubstance.str())},
        {"quant_method", Number(m.QuantMethod)},
        {"std_peak", Number(m.StdPeakNo)},
        {"std_amount", Number(m.StdAmount)},
        {"std_divisor", Number(m.StdDivisor)},
        {"area_method", Number(m.AreaMethod)},
    };
}

// CSV columns, in the order in which CollectRunResults lists the first eleven fields of a peak.
// CsvRows matches them by position, not by key, so a change of order must be made in both places.
const char* const PeakKeys[] = {"n",    "t",        "t_rel", "h",    "b",     "k_asym",
                                "area", "area_pct", "conc",  "name", "status"};

std::string Indent(int n) {
    return std::string(std::size_t(n), ' ');
}

std::string JsonValue(const ResultValue& v) {
    if (const double* x = std::get_if<double>(&v)) return NumberText(*x);
    if (const std::string* s = std::get_if<std::string>(&v)) return JsonString(*s);
    return "null";
}

std::string JsonObjectLine(const ResultFields& fields) {
    std::string s = "{";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) s += ", ";
        s += JsonStringUtf8(fields[i].Key) + ": " + JsonValue(fields[i].Value);
    }
    return s + "}";
}

// A CSV cell: quoted when it holds a separator, a quote or a line break.
std::string CsvCell(std::string_view utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(utf8);
    std::string s = "\"";
    // A quote inside the cell is doubled: a"b is written as "a""b".
    for (char c : utf8) s += c == '"' ? std::string("\"\"") : std::string(1, c);
    return s + "\"";
}

std::string CsvValue(const ResultValue& v) {
    if (const double* x = std::get_if<double>(&v)) {
        const std::string t = NumberText(*x);
        return t == "null" ? "" : t;
    }
    if (const std::string* s = std::get_if<std::string>(&v)) return CsvCell(rtl::Cp1251ToUtf8(*s));
    return "";
}

// Length of the UTF-8 sequence at s[i], or 0 when none starts there.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // The lead byte's high bits give the length: 0xD0 >> 5 is 6, so two bytes. A continuation byte
    // such as 0x82 fits no case and gives 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    // overlong forms, surrogates and values past U+10FFFF are no characters
    if (n == 2 && c < 0xC2) return 0;
    // E0 80 80 would spell U+0000 in three bytes, and ED A0 80 would give the surrogate U+D800.
    // Reading b(i + 1) is in range after the size check above.
    if (n == 3 && ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) >= 0xA0))) return 0;
    // F0 needs a second byte of at least 0x90 to reach U+10000, and F4 one below 0x90 to stay
    // within U+10FFFF.
    if (n == 4 && ((c == 0xF0 && b(i + 1) < 0x90) || c > 0xF4 || (c == 0xF4 && b(i + 1) >= 0x90)))
        return 0;
    return n;
}

}  // namespace

RunResults CollectRunResults(ProcState& st, const std::string& file, bool inSeries,
                             const PeakExtras& extras) {
    RunResults r;
    r.File = file;
    r.Conditions = ConditionsOf(st);
    r.Method = MethodOf(st);
    const TableBuild b = PrepareTable(st);
    const auto suitability = SuitabilityOfRun(st);
    for (int i = 1; i <= st.peaks.Count; ++i) {
        const TableRowNumbers n = RowNumbers(st, b, i);
        const std::string name = st.peaks.Substance[i].str();
        ResultFields peak = {
            {"n", Number(i)},
            {"t", Number(n.TimeMin)},
            {"t_rel", Optional(n.TimeRelative)},
            {"h", Number(n.HeightMv)},
            {"b", Number(n.WidthSec)},
            {"k_asym", Optional(n.Asym)},
            {"area", Number(n.AreaMvS)},
            {"area_pct", Number(n.Share)},
            {"conc", Optional(n.Conc)},
            {"name", Text(name)},
            {"status", inSeries && name == "?" ? ResultValue() : Text(rtl::W("Расчет"))},
        };
        // Peaks are numbered from 1 and suitability from 0, so peak 3 takes entry 2. A shorter
        // list leaves the remaining peaks without these fields.
        if (std::size_t(i) <= suitability.size()) {
            for (const auto& [key, value] : suitability[std::size_t(i) - 1])
                peak.push_back({std::string(key), value ? Number(*value) : ResultValue()});
        }
        // Fields added here and above come after the eleven fixed ones, so they appear in JSON but
        // not in CSV, which stops at PeakKeys.
        if (extras) {
            ResultFields more = extras(st, b, i);
            peak.insert(peak.end(), more.begin(), more.end());
        }
        r.Peaks.push_back(std::move(peak));
    }
    return r;
}

std::string NumberText(double x) {
    if (!std::isfinite(x)) return "null";
    char buf[64];
    // to_chars ignores the locale and writes the shortest text that reads back as the same double:
    // 0.1 gives 0.1 and 3.0 gives 3.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
    return ec == std::errc() ? std::string(buf, end) : "null";
}

std::string JsonString(std::string_view cp1251) {
    return JsonStringUtf8(rtl::Cp1251ToUtf8(cp1251));
}

std::string JsonStringUtf8(std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t n = Utf8Length(s, i);
        if (n == 0) {
            // The bytes of U+FFFD stand in for one bad byte, and the scan moves on by one. A
            // string cut after E2 82 therefore ends in two of them, and the output is valid UTF-8
            // for whatever input.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out.append(s.substr(i, n));
        }
        i += n;
    }
    return out + "\"";
}

std::string RunJson(const RunResults& run, int indent) {
    // The opening brace is not indented, because the caller has already placed it; RunsJson puts
    // objects four spaces in, which an indent of 4 matches.
    const std::string in = Indent(indent);
    std::string s = "{\n" + in + "  \"file\": " + JsonStringUtf8(run.File);
    if (!run.Error.empty())
        return s + ",\n" + in + "  \"error\": " + JsonStringUtf8(run.Error) + "\n" + in + "}";
    s += ",\n" + in + "  \"conditions\": " + JsonObjectLine(run.Conditions);
    s += ",\n" + in + "  \"method\": " + JsonObjectLine(run.Method);
    s += ",\n" + in + "  \"peaks\": [";
    for (std::size_t i = 0; i < run.Peaks.size(); ++i)
        s += (i ? ",\n" : "\n") + in + "    " + JsonObjectLine(run.Peaks[i]);
    s += run.Peaks.empty() ? "]" : "\n" + in + "  ]";
    return s + "\n" + in + "}";
}

std::string RunsJson(const std::vector<std::string>& runObjects, const ResultFields& summary) {
    std::string s = "{\n  \"runs\": [";
    for (std::size_t i = 0; i < runObjects.size(); ++i)
        s += (i ? ",\n    " : "\n    ") + runObjects[i];
    s += runObjects.empty() ? "]" : "\n  ]";
    return s + ",\n  \"summary\": " + JsonObjectLine(summary) + "\n}\n";
}

std::string CsvHeader() {
    std::string s = "file";
    for (const char* k : PeakKeys) s += std::string(",") + k;
    return s + ",error\n";
}

std::string CsvRows(const RunResults& run) {
    const std::string file = CsvCell(run.File);
    const std::string empty(std::size(PeakKeys), ',');
    // A run without peaks still gives one row: the name, eleven empty cells and the error,
    // thirteen cells as in CsvHeader.
    if (run.Peaks.empty()) return file + empty + "," + CsvCell(run.Error) + "\n";
    std::string s;
    for (const ResultFields& peak : run.Peaks) {
        s += file;
        for (std::size_t k = 0; k < std::size(PeakKeys); ++k)
            s += "," + (k < peak.size() ? CsvValue(peak[k].Value) : std::string());
        // The closing comma leaves the error cell empty, which keeps the row at thirteen cells.
        s += ",\n";
    }
    return s;
}

}  // namespace vd::proc
