// The printer object: the printers of the system's print service, or a PDF file, and a
// canvas for the pages of one document. Sizes on the page are the printer's own pixels.
#pragma once
#include <memory>
#include <string>
#include <vector>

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

    // Horizontal and vertical pixels per inch of the chosen printer.
    int DpiX() const;
    int DpiY() const;
    int PageWidth() const;  // printable area, printer pixels
    int PageHeight() const;
    std::string Title;  // document title (cp1251)
    // Where the pages go instead of the printer (a PDF file); empty: the chosen printer.
    // The printer dialog sets it when a file is chosen there and clears it for a printer.
    std::string OutputFile;

    // The printer dialog (choice of printer and its settings); false when cancelled. With an
    // answerer installed it is asked instead (kind PrinterSetup, OK accepts; a file in the
    // answer is a PDF file chosen in place of a printer).
    bool ExecuteSetup();

    void BeginDoc();  // throws std::runtime_error when the printer cannot be opened
    void NewPage();
    void EndDoc();
    void Abort();
    bool Printing() const { return painter_ != nullptr; }
    int PageNumber() const { return page_; }
    TCanvas& Canvas();  // valid between BeginDoc and EndDoc

    // The printers of the print service (names as it gives them) and the one documents go to
    // when no file is given (empty when the service has none).
    static std::vector<std::string> Printers();
    std::string PrinterName() const;
    void SetPrinterName(const std::string& name);  // throws when the service has no such one

    // Every page is laid out at this resolution, whatever the device: the pages go to the
    // print service as vector documents, so the printer's own resolution loses nothing, and
    // the printouts' dot sizes stay in proportion to their point-sized fonts.
    static constexpr int kLayoutDpi = 300;

private:
    void UseResolution();
    void UsePrinter();  // the chosen printer, not a file
    void TakeDialogChoice();
    std::unique_ptr<QPrinter> printer_;
    std::string printerName_;  // the printer documents go to without a file
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QtCanvas> canvas_;
    int page_ = 0;
};

}  // namespace vd::vcl
