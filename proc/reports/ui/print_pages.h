// The printer as the page stream of the printouts.
#pragma once
#include <functional>

#include "platform/vcl/printer.h"
#include "proc/reports/printouts.h"

namespace vd::proc {

class PrinterPages : public PageStream {
public:
    explicit PrinterPages(vcl::TPrinter& printer) : printer_(printer) {}
    vcl::TCanvas& Canvas() override { return printer_.Canvas(); }
    void NewPage() override { printer_.NewPage(); }

private:
    vcl::TPrinter& printer_;
};

// One document: what draw puts on the pages goes to the printer; a failure while drawing ends
// the document with the pages drawn so far and is passed on.
void PrintDocument(vcl::TPrinter& printer, std::string_view titleCp1251,
                   const std::function<void(PageStream&)>& draw);

}  // namespace vd::proc
