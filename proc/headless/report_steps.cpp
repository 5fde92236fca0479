#include "proc/headless/report_steps.h"

#include <ostream>

#include "platform/rtl/codepage.h"
#include "platform/rtl/paths.h"
#include "proc/reports/html_protocol.h"

namespace vd::proc {

namespace {

// The grid as the main window shows it after the run: the peak table, or a series' summary.
std::vector<GridCells> GridRows(ProcState& st, bool series) {
    PeakGrid grid = series ? TableFileGrid(st.files, TableView::Summary) : PeakTableGrid(st);
    grid.Rows.erase(grid.Rows.begin());
    return std::move(grid.Rows);
}

void PrintPath(const fs::path& p, std::ostream& out) {
    out << p.string() << '\n' << std::flush;
}

}  // namespace

void RunReportSteps(const HeadlessArgs& args, ProcState& st, const RunResult& run, bool series,
                    std::ostream& out) {
    const fs::path workDir = WorkDirPath(st.files);
    if (!args.Protocol.empty()) {
        const ProtocolInput in{GridRows(st, series), st.chrom.RunNote.str(), run.PictureName};
        PrintPath(GenerateProtocol(workDir, rtl::VdDocDir(), in, args.Protocol).Page, out);
    }
}

}  // namespace vd::proc
