/*
 * Appends one table to the active calibration by rebuilding the whole file in memory. The closing
 * "#" line is checked, cut off, and written back after the new header and rows, so a file that
 * ends otherwise is refused before anything is written. Grid row r belongs to peak r; rows with a
 * status are passed over.
 */
#include "entry.h"

#include <system_error>

#include "formats/change_kinds.h"
#include "calib_file.h"
#include "platform/rtl/rtl.h"
#include "proc/core/conditions.h"

namespace vd::proc {

namespace {

// The stored area is the grid's mV.s scaled to the file's units (identification divides by 64
// and multiplies by 10 again).
constexpr double StoredAreaFactor = 6.404832;

constexpr std::string_view FinalLine = "#\r\n";

// The table goes in place of the final "#" line; any other ending would lose real bytes.
bool EndsWithFinalLine(const std::string& file) {
    // A bare "#" line is the empty calibration. Otherwise a line end must stand before it, since a
    // row whose name ends in "#" closes with the same three bytes.
    if (file == FinalLine) return true;
    return file.size() > FinalLine.size() && file.ends_with(FinalLine) &&
           file[file.size() - FinalLine.size() - 1] == '\n';
}

}  // namespace

EntryOutcome AppendToCalibration(const ProgramFiles& files, const Chromatogram& chrom,
                                 const PeakTable& peaks, const std::vector<CalibEntryRow>& rows) {
    const fs::path grd = CalibFilePath(files);
    std::error_code ec;
    std::string file = fs::exists(grd, ec) ? rtl::ReadAll(grd) : std::string(FinalLine);
    if (!EndsWithFinalLine(file)) return EntryOutcome::Unterminated;
    file.resize(file.size() - FinalLine.size());

    file += ConditionsLine(chrom) + "\r\n";
    // Decimation 2 at frequency 4 gives 0.5 s a point; a frequency of 0 cannot be divided by, so
    // the times become 0.
    const double secondsPerPoint =
        chrom.AdcFrequency > 0 ? chrom.Decimation / chrom.AdcFrequency : 0;
    // The smaller of the two counts, so that rows[r - 1] exists.
    const int count = std::min<int>(peaks.Count, static_cast<int>(rows.size()));
    for (int r = 1; r <= count; ++r) {
        const CalibEntryRow& row = rows[r - 1];
        if (!row.Status.empty()) continue;
        const int64_t seconds = rtl::Round(peaks.Apex[r] * secondsPerPoint);
        file += FormatCalibLine(seconds, rtl::ValReal(row.Area) * StoredAreaFactor,
                                rtl::ValReal(row.Conc), row.Name, false);
        file += "\r\n";
    }
    file += FinalLine;
    rtl::ReplaceFileAtomically(grd, file, rtl::Durability::Flush, false,
                               formats::ChangeKind::Calibration);
    return EntryOutcome::Appended;
}

std::string UnterminatedCalibText(const ProgramFiles& files) {
    return rtl::W("Файл градуировок ") + files.CalibFileName.str() +
           rtl::W(".grd не завершен строкой \"#\". Таблица не добавлена.");
}

}  // namespace vd::proc
