// The main window's menu and the buttons that only open other windows or panels: every item
// with its caption and shortcut, the window it shows and when; the printer set-up; the point
// export and recalculation panels; the parameters window kept in step with the method.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QTextBrowser>
#include <QUrl>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/core/drawing.h"
#include "proc/core/ui/parameter_rows.h"
#include "proc/core/ui/parameters.h"
#include "proc/app/ui_testing.h"
#include "proc/app/vd6main.h"

namespace vd::proc {
namespace {

using rtl::W;
using test::OpenedSample;

// What the desktop was asked to open, in place of its viewers: a text browser's source slot
// takes the address.
class OpenedFiles {
public:
    OpenedFiles() { QDesktopServices::setUrlHandler("file", &browser_, "setSource"); }
    ~OpenedFiles() { QDesktopServices::unsetUrlHandler("file"); }
    fs::path Last() const { return browser_.source().toLocalFile().toStdString(); }

private:
    QTextBrowser browser_;
};

// The windows of later subsystems stand in as plain forms: the main window knows them only so.
class MainMenu : public OpenedSample {
protected:
    void SetUp() override {
        OpenedSample::SetUp();
        if (IsSkipped()) return;
        ProcWindows& w = p.windows;
        vcl::TForm** places[] = {&w.Form5,  &w.Form6,  &w.Form7,  &w.Form8,  &w.Form9, &w.Form10,
                                 &w.Form13, &w.Form14, &w.Form16, &w.Form17};
        int n = 0;
        for (vcl::TForm** slot : places) {
            auto& f = p.app.CreateForm<vcl::TForm>("Stand" + std::to_string(++n), "x");
            *slot = &f;
        }
        w.Form3 = &p.app.CreateForm<TForm3>(*p.st, w);
        w.Form15 = &p.app.CreateForm<TForm15>(*p.st, w, *form);
    }
    void TearDown() override {
        for (vcl::TForm* f : Shells())
            if (f) f->Hide();
        OpenedSample::TearDown();
    }
    std::vector<vcl::TForm*> Shells() {
        const ProcWindows& w = p.windows;
        return {w.Form3,  w.Form5,  w.Form6,  w.Form7,  w.Form8,  w.Form9,
                w.Form10, w.Form13, w.Form14, w.Form15, w.Form16, w.Form17};
    }
    std::vector<vcl::TForm*> ShownShells() {
        std::vector<vcl::TForm*> shown;
        for (vcl::TForm* f : Shells())
            if (f->Visible()) shown.push_back(f);
        return shown;
    }
    vcl::TMenuItem& Item(const char* name) {
        vcl::TMenuItem* item = form->MainMenu1->Find(name);
        EXPECT_NE(item, nullptr) << name;
        return *item;
    }
    ViewStateRecord& view() { return p.st->view; }
};

TEST_F(MainMenu, ItemsOpenTheirWindowsByClickAndByShortcut) {
    const ProcWindows& w = p.windows;
    struct Case {
        const char* item;
        const char* caption;
        char ctrlKey;  // 0: no shortcut
        vcl::TForm* window;
        uint8_t lowestState;  // the window opens from this ViewState on
    };
    const Case cases[] = {
        {"N2", "Открыть", 'T', w.Form17, 0},
        {"N8", "Параметры обработки", 'R', w.Form3, 0},
        {"N5", "Архив", 'S', w.Form5, 0},
        {"N13", "Графики", 'G', w.Form6, 1},
        {"X1", "Поверка X", 0, w.Form7, 4},
        {"Y1", "Поверка Y", 0, w.Form8, 4},
        {"N7", "Базы", 'B', w.Form9, 0},
        {"HTML1", "Протокол HTML ", 0, w.Form10, 0},
        {"Excel1", "Протокол Excel", 0, w.Form16, 0},
        {"N18", "Модели", 'L', w.Form13, 0},
        {"N19", "Изображения", 'I', w.Form14, 0},
    };
    for (const Case& c : cases) {
        vcl::TMenuItem& item = Item(c.item);
        EXPECT_EQ(item.Caption(), W(c.caption)) << c.item;
        if (c.ctrlKey) {
            EXPECT_EQ(item.ShortCut(), vcl::ShortCut(uint16_t(c.ctrlKey), vcl::ssCtrl)) << c.item;
        }
        for (uint8_t state : {uint8_t(1), uint8_t(4)}) {
            view().ViewState = state;
            const bool opens = state >= c.lowestState;
            item.Click();
            EXPECT_EQ(ShownShells(),
                      opens ? std::vector<vcl::TForm*>{c.window} : std::vector<vcl::TForm*>{})
                << c.item << " in state " << int(state);
            c.window->Hide();
            if (!c.ctrlKey) continue;
            form->SendKey(uint16_t(c.ctrlKey), vcl::ssCtrl);
            EXPECT_EQ(c.window->Visible(), opens) << c.item << " by its key";
            c.window->Hide();
        }
    }
    // L and its button: the group modeling window, over a processed table only.
    for (uint8_t state : {uint8_t(1), uint8_t(2), uint8_t(4)}) {
        view().ViewState = state;
        form->SendChar('l');
        EXPECT_EQ(w.Form15->Visible(), state == 4) << int(state);
        w.Form15->Hide();
        form->SpeedButton24->Click();
        EXPECT_EQ(w.Form15->Visible(), state == 4) << int(state);
        w.Form15->Hide();
    }
    // "Картинка" shows the format panel; its own button hides it.
    Item("N16").Click();
    EXPECT_TRUE(form->Panel7->Visible());
    form->SpeedButton29->Click();
    EXPECT_FALSE(form->Panel7->Visible());
    // "Паспорт (T)" and "Помощь" have their own windows, tried where those are made.
    EXPECT_EQ(Item("N9").ShortCut(), vcl::ShortCut(vcl::VK_F1, 0));
}

TEST_F(MainMenu, PrinterSetUpHidesTheReadoutAndReadsTheResolutionAgain) {
    for (int trigger = 0; trigger < 2; ++trigger) {
        form->Panel2->Show();
        view().PrinterDpiX = view().PrinterDpiY = 0;
        p.answers.Push(vcl::mrOk);
        if (trigger == 0)
            Item("N15").Click();
        else
            form->SpeedButton4->Click();
        ASSERT_EQ(p.answers.Asked().size(), std::size_t(trigger + 1));
        EXPECT_EQ(p.answers.Asked().back().kind, vcl::BoxKind::PrinterSetup);
        EXPECT_FALSE(form->Panel2->Visible()) << trigger;
        EXPECT_FALSE(form->Panel5->Visible()) << trigger;
        EXPECT_EQ(view().PrinterDpiX, form->Printer().DpiX()) << trigger;
        EXPECT_GT(view().PrinterDpiY, 0) << trigger;
    }
}

TEST_F(MainMenu, PointExportPanelAsksForAFiftiethOfThePoints) {
    form->SendKey('E', vcl::ssCtrl);
    ASSERT_TRUE(form->Panel6->Visible());
    EXPECT_EQ(form->Edit7->Text(), std::to_string(p.st->chrom.PointCount / 50));
    EXPECT_EQ(form->ActiveControl(), form->Edit7);
    // What is typed there is the number, not a command of the view.
    const ViewStateRecord shown = view();
    form->Edit7->SetText("");
    form->SendKey(vcl::VK_RIGHT);
    form->SendKey(vcl::VK_UP);
    for (char c : {'1', '-', 'o', 'm', '\r'}) form->SendChar(c);
    EXPECT_EQ(view().ViewState, ViewShown);
    EXPECT_EQ(view().ViewFromSec, shown.ViewFromSec);
    EXPECT_EQ(view().VZoom, shown.VZoom);
    EXPECT_EQ(form->Edit7->Text(), "1-om");
    form->SendChar(27);
    EXPECT_FALSE(form->Panel6->Visible());
    // Esc there is the panel's: the open chromatogram stays as it was.
    EXPECT_EQ(view().ViewState, ViewShown);
    form->SendKey('E', vcl::ssCtrl);
    form->SpeedButton36->Click();
    EXPECT_FALSE(form->Panel6->Visible());
}

TEST_F(MainMenu, RecalculationPanelsOnlyOverAProcessedTable) {
    struct Case {
        char key;
        vcl::TPanel* panel;
        vcl::TSpeedButton* cancel;
        int topic;
    };
    const Case cases[] = {{'M', form->Panel8, form->SpeedButton32, HelpModification},
                          {'N', form->Panel9, form->SpeedButton33, HelpNormalConditions}};
    for (const Case& c : cases) {
        view().ViewState = ViewShown;
        form->SendKey(uint16_t(c.key), vcl::ssCtrl);
        EXPECT_FALSE(c.panel->Visible()) << c.key;
    }
    form->SendChar('\r');
    ASSERT_EQ(view().ViewState, ViewProcessed);
    for (const Case& c : cases) {
        const uint16_t topic = view().HelpTopic;
        form->SendKey(uint16_t(c.key), vcl::ssCtrl);
        EXPECT_TRUE(c.panel->Visible()) << c.key;
        EXPECT_EQ(view().HelpTopic, c.topic) << c.key;
        c.cancel->Click();
        EXPECT_FALSE(c.panel->Visible()) << c.key;
        EXPECT_EQ(view().HelpTopic, topic) << c.key;
    }
}

TEST_F(MainMenu, ParametersWindowFollowsTheSettingRectangle) {
    auto& form3 = *p.windows.Form3;
    const auto column = [&] {
        std::vector<std::string> values;
        for (int r = 0; r < kParameterRows; ++r) values.push_back(form3.StringGrid1->Cell(1, r));
        return values;
    };
    const std::vector<std::string> before = column();
    const int16_t filter = p.st->method.FilterTimeMs;
    const int top = view().PlotTop;
    view().VZoom = 4;
    form->SendChar('w');
    form->PaintBox1->SimulateMouseDown(vcl::mbLeft, 200, top + 100);
    form->PaintBox1->SimulateMouseUp(vcl::mbLeft, 260, top + 160);
    ASSERT_NE(p.st->method.FilterTimeMs, filter);
    std::vector<std::string> expected;
    for (const ParameterRow& row : ShowParameterRows(*p.st)) expected.push_back(row.Value);
    EXPECT_EQ(column(), expected);
    EXPECT_NE(column(), before);
}

TEST_F(MainMenu, ProtocolItemOpensTheLastProtocolOfItsMode) {
    const fs::path protDat = work.Site() / "prot.dat";
    std::vector<std::string> lines = rtl::ReadLines(protDat);
    ASSERT_GE(lines.size(), 3u);
    const struct {
        const char* line3;
        const char* page;
    } cases[] = {{"base", "protb.htm"}, {"Base2", "protb.htm"}, {"prot", "prot.htm"}};
    for (const auto& c : cases) {
        lines[2] = c.line3;
        rtl::WriteLines(protDat, lines);
        rtl::WriteLines(rtl::VdDocDir() / c.page, {"<html></html>"});
        OpenedFiles opened;
        form->SendKey('P', vcl::ssCtrl);
        EXPECT_EQ(opened.Last(), rtl::VdDocDir() / c.page) << c.line3;
    }
}

// The table's "HTML" button writes the protocol from the grid and opens it; in base mode it
// adds a row to the cumulative page and the caption says so.
TEST_F(MainMenu, HtmlButtonWritesTheProtocolAndOpensIt) {
    form->SendChar('\r');
    ASSERT_EQ(view().ViewState, ViewProcessed);
    {
        OpenedFiles opened;
        form->SpeedButton30->Click();
        EXPECT_EQ(opened.Last(), rtl::VdDocDir() / "prot.htm");
    }
    const std::string page = rtl::ReadAll(rtl::VdDocDir() / "prot.htm");
    EXPECT_NE(page.find("<td>" + form->StringGrid1->Cell(8, 1) + "</td>"), std::string::npos);
    const fs::path protDat = work.Site() / "prot.dat";
    std::vector<std::string> lines = rtl::ReadLines(protDat);
    lines[2] = "base1.htm";
    rtl::WriteLines(protDat, lines);
    rtl::WriteLines(rtl::VdDocDir() / "protb.htm", {"<table>", "</table>"});
    form->SpeedButton30->Click();
    EXPECT_EQ(form->Caption(), "Base");
    EXPECT_GT(rtl::ReadLines(rtl::VdDocDir() / "protb.htm").size(), 2u);
}

// The "Excel" button fills a workbook from the template of "protex.dat" and shows it; the
// point export takes the count typed into Edit7 on Enter.
TEST_F(MainMenu, SpreadsheetProtocolAndPointExportAreShown) {
    form->SendChar('\r');
    ASSERT_EQ(view().ViewState, ViewProcessed);
    OpenedFiles opened;
    form->SpeedButton25->Click();
    EXPECT_EQ(opened.Last(), rtl::VdDocDir() / "prot1.xlsx");
    const std::string book = rtl::ReadAll(rtl::VdDocDir() / "prot1.xlsx");
    EXPECT_EQ(book.rfind("PK", 0), 0u);
    form->SendKey('E', vcl::ssCtrl);
    ASSERT_TRUE(form->Panel6->isVisible());
    form->Edit7->SetText("20");
    char enter = '\r';
    form->Edit7->OnKeyPress(enter);
    EXPECT_FALSE(form->Panel6->isVisible());
    EXPECT_EQ(opened.Last(), rtl::VdDocDir() / "points.xlsx");
}

// The print buttons send their pages to the printer: here into PDF files.
TEST_F(MainMenu, PrintButtonsPrintTheTableAndThePicture) {
    form->SendChar('\r');
    ASSERT_EQ(view().ViewState, ViewProcessed);
    for (auto* b : {form->SpeedButton22, form->SpeedButton16}) {
        const fs::path pdf = work.Site() / (b->objectName().toStdString() + ".pdf");
        form->Printer().OutputFile = pdf.string();
        const std::size_t asked = p.answers.Asked().size();
        b->Click();
        EXPECT_EQ(p.answers.Asked().size(), asked) << pdf;
        const std::string txt = pdf.string() + ".txt";
        ASSERT_EQ(std::system(("pdftotext -layout '" + pdf.string() + "' '" + txt + "'").c_str()), 0);
        const std::string text = rtl::ReadAll(txt);
        EXPECT_NE(text.find(b == form->SpeedButton22 ? "Паспорт" : "целиком"), std::string::npos)
            << text;
    }
}

// A file the desktop cannot open, or one that is not there, is told in a box with its name.
TEST_F(MainMenu, AFileThatCannotBeOpenedIsToldInABox) {
    form->SendChar('\r');
    std::error_code ec;
    fs::remove(rtl::VdDocDir() / "prot.htm", ec);
    fs::remove(rtl::VdDocDir() / "protb.htm", ec);
    struct Case {
        const char* command;
        char key;
        bool desktop;  // a desktop that opens files
    };
    const Case cases[] = {{"Таблица TXT", 'A', false}, {"Протокол HTML", 'P', true}};
    for (const Case& c : cases) {
        std::optional<OpenedFiles> opened;
        if (c.desktop) opened.emplace();
        const std::size_t asked = p.answers.Asked().size();
        form->SendKey(uint16_t(c.key), vcl::ssCtrl);
        ASSERT_EQ(p.answers.Asked().size(), asked + 1) << c.command;
        EXPECT_EQ(p.answers.Asked().back().kind, vcl::BoxKind::Error) << c.command;
        EXPECT_EQ(p.answers.Asked().back().text.rfind(W("Не удалось открыть файл "), 0), 0u)
            << c.command;
    }
}

}  // namespace
}  // namespace vd::proc
