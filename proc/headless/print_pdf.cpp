/*
 * Runs the caller's draw function as one print job on a printer aimed at a file, giving it the
 * printer's resolution, and returns the printer's own output path.
 */
#include "proc/headless/print_pdf.h"

#include "platform/vcl/printer.h"
#include "proc/reports/ui/print_pages.h"

namespace vd::proc {

fs::path PrintPdf(const fs::path& pdf, std::string_view titleCp1251,
                  const std::function<void(PageStream&, int dpiX, int dpiY)>& draw) {
    vcl::TPrinter printer;
    printer.OutputFile = pdf.string();
    const int dpiX = printer.DpiX(), dpiY = printer.DpiY();
    PrintDocument(printer, titleCp1251, [&](PageStream& pages) { draw(pages, dpiX, dpiY); });
    return printer.OutputFile;
}

}  // namespace vd::proc
