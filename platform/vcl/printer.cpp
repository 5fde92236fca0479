// The printer object over the print service's printers (or a PDF file when asked).
#include "platform/vcl/printer.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <stdexcept>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/qtcanvas.h"

namespace vd::vcl {

// Takes the system's default printer, or the first one listed when there is no default. With no
// printer at all the name stays empty, and documents can then go to a file only.
TPrinter::TPrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    QPrinterInfo chosen = QPrinterInfo::defaultPrinter();
    if (chosen.isNull()) {
        const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
        if (!all.isEmpty()) chosen = all.front();
    }
    if (!chosen.isNull()) {
        printerName_ = chosen.printerName().toStdString();
        printer_->setPrinterName(chosen.printerName());
    }
    UseResolution();
}

TPrinter::~TPrinter() {
    // A document still open is dropped here, so that the painter ends while the printer it paints
    // on still exists.
    if (painter_) Abort();
}

// Called again after the steps that may change the printer's settings: choosing the printer,
// running the dialog and setting the output. Page sizes and DpiX and DpiY follow from it, so a
// canvas must be made after this call.
void TPrinter::UseResolution() {
    printer_->setResolution(kLayoutDpi);
}

int TPrinter::DpiX() const {
    return printer_->logicalDpiX();
}
int TPrinter::DpiY() const {
    return printer_->logicalDpiY();
}
int TPrinter::PageWidth() const {
    return printer_->width();
}
int TPrinter::PageHeight() const {
    return printer_->height();
}

std::vector<std::string> TPrinter::Printers() {
    std::vector<std::string> names;
    // The names are asked afresh on each call, so a printer added meanwhile is found.
    for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
    return names;
}

std::string TPrinter::PrinterName() const {
    return printerName_;
}

void TPrinter::SetPrinterName(const std::string& name) {
    const std::vector<std::string> all = Printers();
    // The name must match a listed one exactly. On failure the current printer and OutputFile stay
    // as they were.
    if (std::find(all.begin(), all.end(), name) == all.end())
        throw std::runtime_error("Принтер \"" + name + "\" не найден в системе печати");
    printerName_ = name;
    // BeginDoc prefers a file over the printer, so choosing a printer has to drop the file. The
    // QPrinter itself is switched later, in UsePrinter.
    OutputFile.clear();
}

void TPrinter::UsePrinter() {
    if (printerName_.empty())
        throw std::runtime_error(
            "Принтер не выбран: в системе печати нет ни одного принтера (печать возможна в "
            "файл PDF, выбранный в окне настройки принтера)");
    // A file printed to before must not get this document.
    printer_->setOutputFileName({});
    printer_->setOutputFormat(QPrinter::NativeFormat);
    printer_->setPrinterName(QString::fromStdString(printerName_));
    // QPrinter reports no error when it cannot take a printer; it keeps other settings instead.
    // Reading format and name back turns that into an exception before anything is printed
    // elsewhere.
    if (printer_->outputFormat() != QPrinter::NativeFormat ||
        printer_->printerName().toStdString() != printerName_)
        throw std::runtime_error("Принтер \"" + printerName_ + "\" недоступен");
}

// What the dialog left in the printer: a file to print into, or one of the printers.
void TPrinter::TakeDialogChoice() {
    const QString file = printer_->outputFileName();
    // Either sign is enough for a file. The printer's name is left alone in that case, so clearing
    // OutputFile later leads back to the same printer.
    if (printer_->outputFormat() == QPrinter::PdfFormat || !file.isEmpty()) {
        OutputFile = file.toStdString();
    } else {
        OutputFile.clear();
        printerName_ = printer_->printerName().toStdString();
    }
}

bool TPrinter::ExecuteSetup() {
    // The dialog works on the QPrinter that the open document is painted on, so it has to wait
    // until EndDoc or Abort.
    if (painter_) throw std::runtime_error("printing is already in progress");
    const DialogScope scope;
    // With an answerer no window opens. A cancelled answer is dropped together with its files, so
    // OutputFile keeps its value.
    if (Answerer* a = CurrentAnswerer()) {
        BoxRequest r;
        r.kind = BoxKind::PrinterSetup;
        r.caption = Title;
        const BoxAnswer answer = a->Answer(r);
        if (answer.result != mrOk) return false;
        if (!answer.files.empty()) OutputFile = answer.files.front().string();
        return true;
    }
    // The dialog opens on the current choice: the file, else the printer.
    if (!OutputFile.empty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(QString::fromStdString(OutputFile));
    } else if (!printerName_.empty()) {
        UsePrinter();
    }
    QPrintDialog dialog(printer_.get(), QApplication::activeWindow());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) TakeDialogChoice();
    // Needed after a cancelled dialog too, since the dialog works directly on printer_.
    UseResolution();
    return accepted;
}

// Opens a document in a fixed order: the target, title and resolution are set while the printer is
// idle, then the painter begins, and the canvas is made last from the page size that results.
void TPrinter::BeginDoc() {
    if (painter_) throw std::runtime_error("printing is already in progress");
    if (!OutputFile.empty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(QString::fromStdString(OutputFile));
    } else {
        UsePrinter();
    }
    printer_->setDocName(ToQ(Title));
    UseResolution();
    auto p = std::make_unique<QPainter>();
    // The painter is still a local here. If it cannot begin, the exception leaves painter_ empty,
    // so Printing() stays false and BeginDoc can be tried again.
    if (!p->begin(printer_.get()))
        throw std::runtime_error(OutputFile.empty()
                                     ? "Принтер \"" + printerName_ + "\" не открывается"
                                     : "Файл " + OutputFile + " не открывается для печати");
    p->setRenderHint(QPainter::Antialiasing, false);
    painter_ = std::move(p);
    // The canvas keeps a plain pointer to the painter, so it must be released before the painter
    // is.
    canvas_ = std::make_unique<QtCanvas>(painter_.get(), PageWidth(), PageHeight(), DpiY());
    page_ = 1;
}

// The painter and the canvas carry on over the page break, so a reference from Canvas() stays good
// on the new page.
void TPrinter::NewPage() {
    if (!painter_) throw std::runtime_error("no document is being printed");
    printer_->newPage();
    ++page_;
}

void TPrinter::EndDoc() {
    if (!painter_) throw std::runtime_error("no document is being printed");
    // Ending the painter finishes the document. The canvas goes before the painter it points to,
    // and page 0 means that no document is open.
    painter_->end();
    canvas_.reset();
    painter_.reset();
    page_ = 0;
}

// Unlike EndDoc this does nothing without an open document, so it may be called at any time. The
// printer is told to abort before the painter ends, as ending it would otherwise complete the job.
void TPrinter::Abort() {
    if (!painter_) return;
    printer_->abort();
    painter_->end();
    canvas_.reset();
    painter_.reset();
    page_ = 0;
}

TCanvas& TPrinter::Canvas() {
    // The reference is good until EndDoc or Abort, which destroy the canvas.
    if (!canvas_) throw std::runtime_error("no document is being printed");
    return *canvas_;
}

}  // namespace vd::vcl
