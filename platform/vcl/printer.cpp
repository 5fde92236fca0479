// The printer object over the default printer (or a PDF file when asked).
#include "platform/vcl/printer.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <stdexcept>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/qtcanvas.h"

namespace vd::vcl {

TPrinter::TPrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    if (!def.isNull()) printer_->setPrinterName(def.printerName());
}

TPrinter::~TPrinter() {
    if (painter_) Abort();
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

bool TPrinter::ExecuteSetup() {
    if (painter_) throw std::runtime_error("printing is already in progress");
    const DialogScope scope;
    if (Answerer* a = CurrentAnswerer()) {
        BoxRequest r;
        r.kind = BoxKind::PrinterSetup;
        r.caption = Title;
        return a->Answer(r).result == mrOk;
    }
    QPrintDialog dialog(printer_.get(), QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

void TPrinter::BeginDoc() {
    if (painter_) throw std::runtime_error("printing is already in progress");
    printer_->setDocName(ToQ(Title));
    if (!OutputFile.empty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(QString::fromStdString(OutputFile));
    }
    auto p = std::make_unique<QPainter>();
    if (!p->begin(printer_.get())) throw std::runtime_error("the printer cannot be opened");
    p->setRenderHint(QPainter::Antialiasing, false);
    painter_ = std::move(p);
    canvas_ = std::make_unique<QtCanvas>(painter_.get(), PageWidth(), PageHeight(), DpiY());
    page_ = 1;
}

void TPrinter::NewPage() {
    if (!painter_) throw std::runtime_error("no document is being printed");
    printer_->newPage();
    ++page_;
}

void TPrinter::EndDoc() {
    if (!painter_) throw std::runtime_error("no document is being printed");
    painter_->end();
    canvas_.reset();
    painter_.reset();
    page_ = 0;
}

void TPrinter::Abort() {
    if (!painter_) return;
    printer_->abort();
    painter_->end();
    canvas_.reset();
    painter_.reset();
    page_ = 0;
}

TCanvas& TPrinter::Canvas() {
    if (!canvas_) throw std::runtime_error("no document is being printed");
    return *canvas_;
}

}  // namespace vd::vcl
