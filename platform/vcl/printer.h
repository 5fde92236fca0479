// The printer object: the default printer's resolution and a canvas for the pages of one
// document. Sizes on the page are the printer's own pixels.
#pragma once
#include <memory>
#include <string>

#include "canvas.h"

class QPrinter;
class QPainter;

namespace vd::vcl {

class QtCanvas;

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // Horizontal and vertical pixels per inch of the default printer.
    int DpiX() const;
    int DpiY() const;
    int PageWidth() const;  // printable area, printer pixels
    int PageHeight() const;
    std::string Title;  // document title (cp1251)
    // Where the pages go instead of the printer (a PDF file); empty: the default printer.
    std::string OutputFile;

    // The printer dialog (choice of printer and its settings); false when cancelled. With an
    // answerer installed it is asked instead (kind PrinterSetup, OK accepts).
    bool ExecuteSetup();

    void BeginDoc();  // throws std::runtime_error when the printer cannot be opened
    void NewPage();
    void EndDoc();
    void Abort();
    bool Printing() const { return painter_ != nullptr; }
    int PageNumber() const { return page_; }
    TCanvas& Canvas();  // valid between BeginDoc and EndDoc

private:
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QtCanvas> canvas_;
    int page_ = 0;
};

}  // namespace vd::vcl
