/*
 * Runs the optional reports in a fixed order: protocol page, workbook, printed table, interchange
 * file, printed picture. Each step runs only when its argument is not empty, and its path is
 * printed and flushed as soon as the step is done. Nothing is caught here, so an exception ends
 * the sequence and skips the later steps, while the paths printed before it are already out.
 */
#include "proc/headless/report_steps.h"

#include <functional>
#include <ostream>
#include <stdexcept>

#include "platform/rtl/codepage.h"
#include "platform/rtl/paths.h"
#include "proc/core/loading.h"
#include "proc/reports/excel_protocol.h"
#include "proc/reports/html_protocol.h"
#include "proc/reports/printouts.h"

namespace vd::proc {

namespace {

// The grid as the main window shows it after the run: the peak table, or a series' summary.
std::vector<GridCells> GridRows(ProcState& st, bool series) {
    PeakGrid grid = series ? TableFileGrid(st.files, TableView::Summary) : PeakTableGrid(st);
    // The first row holds the column headings, which do not belong to the data rows handed to the
    // reports. The grid must have at least one row, since erasing from an empty vector is
    // undefined.
    grid.Rows.erase(grid.Rows.begin());
    return std::move(grid.Rows);
}

void PrintPath(const fs::path& p, std::ostream& out) {
    out << p.string() << '\n' << std::flush;
}

void PrintInto(const fs::path& pdf, std::string_view title, const FrameSource& frames,
               const PdfPrinter& printer,
               const std::function<void(PageStream&, int dpiX, int dpiY)>& draw,
               std::ostream& out) {
    if (!printer) throw std::runtime_error("vdproc: printing is done by the window program vdprocw");
    // Called for its effect alone: the toolkit has to be started before the printer is used. The
    // check above comes first, so a program without a printer does not start it.
    frames();
    PrintPath(printer(fs::absolute(pdf), title, draw), out);
}

}  // namespace

void RunReportSteps(const HeadlessArgs& args, ProcState& st, const RunResult& run, bool series,
                    std::ostream& out, const FrameSource& frames, const HeadlessExtras& extras) {
    const PdfPrinter& printer = extras.Print;
    const fs::path workDir = WorkDirPath(st.files);
    if (!args.Protocol.empty()) {
        const ProtocolInput in{GridRows(st, series), st.chrom.RunNote.str(), run.PictureName};
        PrintPath(GenerateProtocol(workDir, rtl::VdDocDir(), in, args.Protocol).Page, out);
    }
    if (!args.Excel.empty()) {
        // The grid is built a second time because GridRows drops the heading row, and the workbook
        // needs the text of its eighth column, index 7.
        PeakGrid grid = series ? TableFileGrid(st.files, TableView::Summary) : PeakTableGrid(st);
        const std::string heading = grid.Rows.front()[7];
        const ExcelInput in{GridRows(st, series), heading, st.files.ChromFileName.str(),
                            st.chrom.RunNote.str(), ChromPathOf(st.files)};
        PrintPath(ExportProtocol(workDir, rtl::VdDocDir(), in, args.Excel).Workbook, out);
    }
    if (!args.PrintTable.empty()) {
        PrintInto(args.PrintTable, rtl::W("Таблица и паспорт"), frames, printer,
                  [&](PageStream& pages, int dpiX, int) {
                      PrintTableAndPassport(st.files, dpiX, pages, series);
                  }, out);
    }
    if (!args.ExportAia.empty() && !series) {
        if (!extras.ExportAia)
            throw std::runtime_error("vdproc: --export-aia is done by the window program vdprocw");
        extras.ExportAia(st, args.ExportAia);
        PrintPath(args.ExportAia, out);
    }
    if (!args.PrintPicture.empty()) {
        PrintInto(args.PrintPicture, rtl::W("Изображение"), frames, printer,
                  [&](PageStream& pages, int dpiX, int dpiY) {
                      PrintPicture(st, dpiX, dpiY, pages);
                  }, out);
    }
}

}  // namespace vd::proc
