/*
 * Checks the printer object by printing small documents into PDF files in a temporary directory,
 * so no real printer is needed. The printer dialog is replaced by scripted answers, which are used
 * up in the order they were pushed. The tests follow a document from the choice of its target
 * through BeginDoc, drawing and EndDoc, and look at the state before and after as well as at the
 * file written.
 */
#include "platform/vcl/printer.h"

#include <gtest/gtest.h>

#include "platform/rtl/codepage.h"
#include "platform/vcl/dialogs.h"
#include "tests/support/testsupport.h"

namespace vd::vcl {
namespace {

TEST(PrinterTest, PagesGoToTheDocumentAndTheCanvasIsOnlyThereWhilePrinting) {
    test::TempDir dir;
    TPrinter printer;
    EXPECT_GT(printer.DpiX(), 0);
    EXPECT_GT(printer.DpiY(), 0);
    EXPECT_FALSE(printer.Printing());
    // Outside a document both calls throw instead of doing nothing.
    EXPECT_THROW(printer.Canvas(), std::runtime_error);
    EXPECT_THROW(printer.NewPage(), std::runtime_error);
    printer.OutputFile = (dir / "table.pdf").string();
    printer.Title = rtl::W("Таблица");
    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    TCanvas& c = printer.Canvas();
    EXPECT_EQ(c.Width(), printer.PageWidth());
    c.Font.Size = 8;
    // A font size in points is as tall on paper as on the screen: more printer pixels.
    EXPECT_GT(c.TextHeight("X"), 8 * printer.DpiY() / 72);
    EXPECT_LT(c.TextHeight("X"), 3 * 8 * printer.DpiY() / 72);
    c.TextOut(printer.DpiX() / 3, 100, rtl::W("Пик 1"));
    c.MoveTo(0, 0);
    c.LineTo(printer.DpiX(), printer.DpiY());
    printer.NewPage();
    EXPECT_EQ(printer.PageNumber(), 2);
    // The canvas taken on page 1 is used again on page 2 without asking for it anew.
    c.TextOut(10, 10, "2");
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());
    // Read after EndDoc, which completes the file; a PDF starts with these five characters.
    EXPECT_EQ(test::ReadBytes(dir / "table.pdf").substr(0, 5), "%PDF-");
}

TEST(PrinterTest, PrinterDialogIsAskedThroughTheAnswerer) {
    ScriptedAnswers answers;
    answers.Push(mrOk);
    answers.Push(mrCancel);
    TPrinter printer;
    EXPECT_TRUE(printer.ExecuteSetup());
    EXPECT_FALSE(printer.ExecuteSetup());
    ASSERT_EQ(answers.Asked().size(), 2u);
    EXPECT_EQ(answers.Asked()[0].kind, BoxKind::PrinterSetup);
}

TEST(PrinterTest, PagesAreLaidOutAtTheLayoutResolutionOnAPage) {
    test::TempDir dir;
    TPrinter printer;
    EXPECT_EQ(printer.DpiX(), TPrinter::kLayoutDpi);
    EXPECT_EQ(printer.DpiY(), TPrinter::kLayoutDpi);
    printer.OutputFile = (dir / "page.pdf").string();
    printer.BeginDoc();
    // Asked again because setting the output to a file must not bring back another resolution.
    EXPECT_EQ(printer.DpiX(), TPrinter::kLayoutDpi);
    // A page is some 8 inches wide and 11 high at that resolution.
    EXPECT_GT(printer.PageWidth(), 7 * TPrinter::kLayoutDpi);
    EXPECT_LT(printer.PageWidth(), 9 * TPrinter::kLayoutDpi);
    EXPECT_GT(printer.PageHeight(), 10 * TPrinter::kLayoutDpi);
    printer.EndDoc();
}

TEST(PrinterTest, AFileChosenInTheDialogGetsTheDocumentAndAPrinterNeverTheOldFile) {
    test::TempDir dir;
    const auto chosen = dir / "chosen.pdf";
    ScriptedAnswers answers;
    // The cancelled answer carries a file on purpose: it must not reach OutputFile.
    answers.Push(BoxAnswer{mrCancel, {}, {dir / "other.pdf"}});
    answers.Push(BoxAnswer{mrOk, {}, {chosen}});
    TPrinter printer;
    EXPECT_FALSE(printer.ExecuteSetup());
    EXPECT_EQ(printer.OutputFile, "");
    EXPECT_TRUE(printer.ExecuteSetup());
    EXPECT_EQ(printer.OutputFile, chosen.string());
    printer.BeginDoc();
    printer.Canvas().TextOut(10, 10, "1");
    printer.EndDoc();
    EXPECT_EQ(test::ReadBytes(chosen).substr(0, 5), "%PDF-");
    EXPECT_THROW(printer.SetPrinterName("no such printer here"), std::runtime_error);
    // Back to the printer: without one in the print service that is a clear error, and the
    // file printed before is left alone.
    if (!TPrinter::Printers().empty()) GTEST_SKIP() << "this machine has printers";
    EXPECT_EQ(printer.PrinterName(), "");
    // The old file is removed first, so its absence at the end proves that the failed BeginDoc did
    // not write to it again.
    std::filesystem::remove(chosen);
    printer.OutputFile.clear();
    EXPECT_THROW(printer.BeginDoc(), std::runtime_error);
    EXPECT_FALSE(printer.Printing());
    EXPECT_FALSE(std::filesystem::exists(chosen));
}

}  // namespace
}  // namespace vd::vcl
