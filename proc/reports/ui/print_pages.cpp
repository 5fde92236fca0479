/*
 * Runs one print job from title to closing, and closes the document even when drawing throws,
 * before passing the exception on.
 */
#include "print_pages.h"

namespace vd::proc {

void PrintDocument(vcl::TPrinter& printer, std::string_view titleCp1251,
                   const std::function<void(PageStream&)>& draw) {
    printer.Title = std::string(titleCp1251);
    printer.BeginDoc();
    PrinterPages pages(printer);
    try {
        draw(pages);
    } catch (...) {
        printer.EndDoc();
        throw;
    }
    printer.EndDoc();
}

}  // namespace vd::proc
