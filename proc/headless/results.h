// The results of a run for other programs: the peak table of each processed chromatogram as
// numbers, with the analysis conditions and the processing method, written as one JSON
// document or as a CSV table (both UTF-8, dot decimals).
#pragma once
#include <functional>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "proc/core/state.h"
#include "proc/reports/tables.h"

namespace vd::proc {

// A value of the results: nothing (where the table shows "-"), a number, or a cp1251 text.
using ResultValue = std::variant<std::monostate, double, std::string>;
struct ResultField {
    std::string Key;
    ResultValue Value;
};
using ResultFields = std::vector<ResultField>;

// Further keys of each peak, appended after the table's own; the table build's values are at
// hand for what needs the reference or the standard peak.
using PeakExtras = std::function<ResultFields(const ProcState&, const TableBuild&, int peak)>;

struct RunResults {
    std::string File;  // UTF-8, the host path as the command line named it
    ResultFields Conditions;
    ResultFields Method;
    std::vector<ResultFields> Peaks;
    std::string Error;  // UTF-8; a file whose run failed has no conditions, method or peaks
};

// The open chromatogram's results once its table has been built: the same values the table
// prints, taken from the records. inSeries: the status follows the summary table ("-" for a
// peak named "?").
RunResults CollectRunResults(ProcState& st, const std::string& file, bool inSeries,
                             const PeakExtras& extras = {});

// A number as JSON and CSV write it: the shortest text that reads back as the same double;
// what JSON cannot hold (infinities, NaN) is null.
std::string NumberText(double x);
// A cp1251 text as a JSON string, quoted and escaped.
std::string JsonString(std::string_view cp1251);

// A UTF-8 text as a JSON string; a byte sequence that is not UTF-8 becomes U+FFFD.
std::string JsonStringUtf8(std::string_view utf8);

// One run as a JSON object (a failed one: its file and the error); every line after the first
// is indented by indent spaces, so that it can stand inside a list as it is.
std::string RunJson(const RunResults& run, int indent = 0);
// Runs already written by RunJson with indent 4, and the summary: {"runs": [...], "summary":
// {...}}.
std::string RunsJson(const std::vector<std::string>& runObjects, const ResultFields& summary);

// CSV: the header row, and the rows of one run, one per peak (a run without peaks or a failed
// one gives one row with the file, and the error, only).
std::string CsvHeader();
std::string CsvRows(const RunResults& run);

}  // namespace vd::proc
