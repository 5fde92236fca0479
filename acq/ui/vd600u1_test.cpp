// The acquisition windows driven through their handlers offscreen, on a scratch site with a
// private simulated board and a fake driver memory.
#include "acq/ui/vd600u1.h"

#include <gtest/gtest.h>

#include <functional>

#include "acq/acq_testing.h"
#include "acq/adc.h"
#include "acq/settings.h"
#include "acq/ui/test600.h"
#include "acq/ui/unit5.h"
#include "common/help_window.h"
#include "dos/vdtsr/tsr.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "tests/support/testsupport.h"

namespace vd::acq {
namespace {

using rtl::W;

class Program : public ::testing::Test {
protected:
    test::ScratchSite site;
    testing::FakeMachine m;
    AcqState st;
    vcl::ScriptedAnswers answers;
    std::unique_ptr<vcl::Application> app;
    AcqWindows w;
    fs::path space = site.Site() / "space";

    // The driver's bufadr for the fake memory's blocks.
    void WriteBufAdr() {
        std::string b;
        for (uint16_t v : {0x3150, 642, 0x3150, 906, 0x3150, 92, 0x3150, 90})
            b += {char(v & 0xFF), char(v >> 8)};
        test::WriteBytes(site.DriveC() / "bufadr", b);
    }
    void Start() {
        WriteBufAdr();
        st.Port = &m.port;
        st.Memory = m.View();
        app = std::make_unique<vcl::Application>(W("ВД-6. Прием."));
        CreateAcqWindows(*app, st, w);
        w.Main->SimulateActivate();
    }
    void TearDown() override {
        for (vcl::TForm* f :
             {static_cast<vcl::TForm*>(w.Preview1), static_cast<vcl::TForm*>(w.Preview2),
              static_cast<vcl::TForm*>(w.Estimation), static_cast<vcl::TForm*>(w.Test)})
            if (f) f->Hide();
        app.reset();
    }
    TForm1& F() { return *w.Main; }
    void Type(int c, int r, const std::string& text) {
        F().BeginEdit(c, r);
        ASSERT_TRUE(F().Edit1->Visible()) << r;
        F().Edit1->SetText(text);
        char k = '\r';
        F().Edit1KeyPress(k);
    }
    uint16_t Word(uint32_t a) { return st.Memory.ReadWord(a); }
    // The test window opened and led to "Замкните входы": Калибровка, Да, Да.
    TForm3& ToClosedInputs() {
        F().SpeedButton1Click();
        w.Test->SimulateActivate();
        TForm3& t = *w.Test;
        t.Panel2Click();
        t.Button1Click();
        t.Button1Click();
        return t;
    }
};

TEST_F(Program, StartUpProgramsTheBoardLinksTheDriverAndShowsTheConditions) {
    Start();
    EXPECT_EQ(F().Label6->Caption(), "");
    EXPECT_TRUE(F().Label1->Visible());
    EXPECT_EQ(st.Link.Block[0], testing::kSegmentBase + 642);
    EXPECT_EQ(Word(st.Link.Activity), 1);
    EXPECT_EQ(Word(st.Link.ActivePairFlag), 0);
    EXPECT_EQ(BlockWord(st, 0, kStartMaskWord), 64);
    EXPECT_EQ(BlockWord(st, 1, kStartMaskWord), 32);
    const board::BoardStatus b = m.board.Status();
    EXPECT_EQ(b.control, 0x01);
    EXPECT_EQ(b.reload[2], 7812);
    EXPECT_EQ(F().Grid1->Cell(0, RowMethod), W("Природный газ"));
    EXPECT_EQ(F().Grid1->Cell(3, RowDataFolder), "kanal_d");
    EXPECT_EQ(F().Label5->Caption(), "AB");
    EXPECT_EQ(F().Timer1->Interval(), 1000);
    EXPECT_EQ(F().Caption(), W("Ведалит-6. Прием. Условия анализа."));
}

TEST_F(Program, RowCaptionsArePaintedLeftOfTheGridInTheirColours) {
    Start();
    F().PaintRowCaptions();
    vcl::TCanvas& c = F().Canvas();
    for (int k = 0; k < 19; ++k) {
        const vcl::TColor want = k <= 12 ? vcl::clNavy : k <= 15 ? vcl::clMaroon : vcl::clBlack;
        const int top = F().Bevel5->Top() + 13 * k + 1;
        int inked = 0, foreign = 0;
        for (int y = top; y < top + 12; ++y)
            for (int x = 0; x < F().Bevel5->Left(); ++x) {
                const vcl::TColor p = c.Pixel(x, y);
                if (p == want)
                    ++inked;
                else if (p != vcl::ColorToRGB(vcl::clBtnFace) &&
                         (p == vcl::clNavy || p == vcl::clMaroon))
                    ++foreign;
            }
        EXPECT_GT(inked, 20) << k;
        EXPECT_EQ(foreign, 0) << k;
    }
}

// A vdacq killed while recording leaves the resident driver active; the next start-up must
// stop it before programming and calibrating the board, whose count ports it would read in
// between. Every board access of the start-up is checked against the activity word.
TEST_F(Program, StartUpStopsADriverLeftActiveBeforeTouchingTheBoard) {
    struct Spy : machine::PortBus {
        machine::PortBus* inner;
        std::function<void()> seen;
        uint8_t In(uint16_t port) override {
            seen();
            return inner->In(port);
        }
        void Out(uint16_t port, uint8_t v) override {
            seen();
            inner->Out(port, v);
        }
    } spy;
    spy.inner = &m.bus;
    const uint32_t activity = testing::kSegmentBase + 92;
    int accesses = 0, whileActive = 0;
    spy.seen = [&] {
        ++accesses;
        if (m.View().ReadWord(activity) != 0) ++whileActive;
    };
    machine::TPort port(spy);
    m.View().WriteWord(activity, 1);  // left so by the killed program
    WriteBufAdr();
    st.Port = &port;
    st.Memory = m.View();
    app = std::make_unique<vcl::Application>(W("ВД-6. Прием."));
    CreateAcqWindows(*app, st, w);
    const int startUp = accesses;
    EXPECT_GT(startUp, 10) << "the board was programmed and calibrated";
    EXPECT_EQ(whileActive, 0);
    EXPECT_EQ(F().Label6->Caption(), "");
    EXPECT_EQ(Word(activity), 1) << "and the driver runs again once the start-up is done";
}

TEST_F(Program, AbsentBoardIsReportedAndTheStartUpEnds) {
    m.board.SetAbsent(true);
    Start();
    EXPECT_EQ(F().Label6->Caption(), W("АЦП не отвечает"));
    EXPECT_FALSE(F().Label1->Visible());
    EXPECT_EQ(Word(st.Link.Activity), 1);
}

TEST_F(Program, MissingSettingsAndDataFolderAreReported) {
    fs::remove(space / "pers");
    std::vector<std::string> rsv = rtl::ReadLines(space / "rsv.dat");
    rsv[19] = "nowhere";  // channel C
    rtl::WriteLines(space / "rsv.dat", rsv);
    answers.Push(vcl::mrOk);  // the error box of the missing pers
    answers.Push(vcl::mrOk);  // "Нет папки "
    Start();
    ASSERT_EQ(answers.Asked().size(), 2u);
    EXPECT_EQ(answers.Asked()[0].kind, vcl::BoxKind::Error);
    EXPECT_EQ(answers.Asked()[1].text, W("Нет папки nowhere"));
    EXPECT_FALSE(F().Timer1->Enabled());
    F().SimulateDeactivate();
    F().SimulateActivate();  // told once: the timer stays off until the next start
    EXPECT_EQ(answers.Asked().size(), 2u);
    EXPECT_EQ(Word(st.Link.Activity), 1);  // the rest of the start-up went on
}

// vdacq was killed while A recorded: its run file lies under the temporary name and the
// driver carries on with the run. The next start completes the file as it stands and ends
// the driver's run instead of making a second file of its rest.
TEST_F(Program, RunOfAKilledProgramIsCompletedAndTheDriversRunEnded) {
    const fs::path folder = site.Site() / "data" / "kanal_a";
    const std::string note = W("Проба газа 1");
    std::vector<int16_t> run(20, 0);
    run[0] = 8;
    run[14] = int16_t(note.size());
    for (int k = 0; k < 30; ++k) run.push_back(int16_t(1000 + k));
    std::string bytes;
    for (int16_t v : run) bytes += {char(v & 0xFF), char((v >> 8) & 0xFF)};
    test::WriteBytes(folder / "HA.HR", bytes);
    AcqState killed;
    m.Attach(killed);
    SetActivity(killed, 1);
    m.Store(killed, 0, std::vector<uint16_t>(40, 31000));
    Start();
    EXPECT_FALSE(fs::exists(folder / "HA.HR"));
    rtl::WordFile f(folder / "H1A.HRM", rtl::WordFile::Mode::Read);
    std::vector<int16_t> numbered(std::size_t(f.SizeWords()));
    f.Read(numbered.data(), numbered.size());
    f.Close();
    for (unsigned char ch : note) run.push_back(int16_t(ch));
    run.push_back(300);
    EXPECT_EQ(numbered, run);
    EXPECT_EQ(BlockWord(st, 0, kIndexWord), 0);
    F().Timer1->Fire();
    EXPECT_FALSE(st.Run[0].Running);
    EXPECT_FALSE(fs::exists(folder / "HA.HR"));
    EXPECT_EQ(Word(st.Link.Activity), 1);
}

TEST_F(Program, TypedRows) {
    Start();
    const struct {
        int row;
        std::string text, cell;
    } cases[] = {{RowStartButton, "7", "1"},
                 {RowStartButton, "", "1"},
                 {RowStartButton, "3", "3"},
                 {RowDuration, "0.5", "   0.5"},
                 {6, "12.7", "  13"},
                 {RowChannelFactor, "2.25", "   2.3"},
                 {RowRunNote, W("проба 2"), W("проба 2")}};
    for (const auto& c : cases) {
        Type(0, c.row, c.text);
        EXPECT_EQ(F().Grid1->Cell(0, c.row), c.cell) << c.row << " " << c.text;
        EXPECT_FALSE(F().Edit1->Visible());
        EXPECT_EQ(st.HelpTopic, HelpGrid);
    }
    EXPECT_EQ(st.Channel[0].StartMask, 1);
    EXPECT_EQ(BlockWord(st, 0, kStartMaskWord), 1);  // the driver got it at once
    EXPECT_EQ(st.Channel[0].Duration, 30);
    EXPECT_EQ(st.Channel[0].Regime[6], 12);
    EXPECT_DOUBLE_EQ(st.Channel[0].ChannelFactor, 2.25);
    EXPECT_EQ(st.Channel[0].RunNote.str(), W("проба 2"));
    EXPECT_EQ(F().Grid1->Cell(0, RowMethod), "?");  // changed by hand
    // Esc keeps the old value; polarity flips on a click.
    F().BeginEdit(0, RowDuration);
    F().Edit1->SetText("9");
    char esc = 27;
    F().Edit1KeyPress(esc);
    EXPECT_EQ(st.Channel[0].Duration, 30);
    F().BeginEdit(1, RowPolarity);
    EXPECT_EQ(st.Channel[1].Polarity, 1);
    EXPECT_EQ(F().Grid1->Cell(1, RowPolarity), "  -");
    F().SimulateDeactivate();  // written when the window loses the focus
    EXPECT_EQ(rtl::ReadLines(space / "startbit")[0], "1");
    EXPECT_EQ(rtl::ReadLines(space / "rsv.dat")[5], "30");
    EXPECT_EQ(rtl::ReadLines(space / "uslow.dat")[0], "?");
}

TEST_F(Program, ListRowsMethodsAndDataFolders) {
    Start();
    F().BeginEdit(1, RowGas);
    EXPECT_EQ(F().Label6->Caption(), W("Выберите:"));
    EXPECT_EQ(st.HelpTopic, HelpListRow);
    ASSERT_EQ(F().ComboBox1->ItemCount(), 4);
    F().ComboBox1->Choose(2);
    EXPECT_EQ(st.Channel[1].Regime[3], 3);
    EXPECT_EQ(F().Grid1->Cell(1, RowGas), W("водород"));
    // A typed item is appended, also when it is already in the list.
    F().BeginEdit(1, RowGas);
    F().ComboBox1->SetText(W("азот"));
    char enter = '\r';
    F().ComboBox1KeyPress(enter);
    EXPECT_EQ(st.Channel[1].Regime[3], 5);
    EXPECT_EQ(rtl::ReadLines(space / "gas").size(), 5u);
    // A method chosen fills the column from "metn".
    F().BeginEdit(3, RowMethod);
    EXPECT_EQ(st.HelpTopic, HelpMethodList);
    const std::vector<std::string> names = F().ComboBox1->Items();
    const auto it = std::find(names.begin(), names.end(), W("Постоянные газы"));
    ASSERT_NE(it, names.end());
    F().ComboBox1->Choose(int(it - names.begin()));
    EXPECT_EQ(F().Grid1->Cell(3, RowMethod), W("Постоянные газы"));
    EXPECT_EQ(st.Channel[3].Duration, 900);
    EXPECT_EQ(F().Grid1->Cell(3, RowDuration), " 15.0");
    EXPECT_EQ(st.Channel[3].Regime[4], 2);
    // A typed name stores the column as a method; F8 deletes it after the question.
    F().BeginEdit(3, RowMethod);
    F().ComboBox1->SetText(W("Моя"));
    enter = '\r';
    F().ComboBox1KeyPress(enter);
    EXPECT_EQ(enter, 0);  // consumed
    EXPECT_EQ(MethodNames(st).size(), 4u);
    F().BeginEdit(3, RowMethod);
    F().ComboBox1->SetText(W("Моя"));
    answers.Push(vcl::mrOk);
    uint16_t f8 = vcl::VK_F8;
    F().ComboBox1KeyDown(f8, 0);
    EXPECT_EQ(answers.Asked().back().text, W("Удалить методику Моя ?"));
    EXPECT_EQ(MethodNames(st).size(), 3u);
    EXPECT_EQ(st.CalState, CalEntering);
    // Data folder.
    F().BeginEdit(2, RowDataFolder);
    EXPECT_EQ(st.HelpTopic, HelpDataFolder);
    const std::vector<std::string> folders = F().ComboBox1->Items();
    const auto a = std::find(folders.begin(), folders.end(), "kanal_a");
    ASSERT_NE(a, folders.end());
    F().ComboBox1->Choose(int(a - folders.begin()));
    EXPECT_EQ(st.Channel[2].DataFolder.str(), "kanal_a");
    EXPECT_EQ(st.CalState, CalClosed);
}

// Esc from the keyboard leaves a list editor of any kind without choosing or storing.
TEST_F(Program, EscClosesTheListEditor) {
    Start();
    const std::size_t methods = MethodNames(st).size();
    for (int row : {RowMethod, RowGas, RowDataFolder}) {
        const std::string cell = F().Grid1->Cell(1, row);
        F().BeginEdit(1, row);
        ASSERT_TRUE(F().ComboBox1->Visible()) << row;
        F().ComboBox1->SetText(W("Новая"));
        F().SendKey(vcl::VK_ESCAPE);
        EXPECT_FALSE(F().ComboBox1->Visible()) << row;
        EXPECT_EQ(F().Label6->Caption(), "") << row;
        EXPECT_EQ(st.HelpTopic, HelpGrid) << row;
        EXPECT_TRUE(F().Image1->Visible()) << row;
        EXPECT_EQ(F().Grid1->Cell(1, row), cell) << row;
    }
    EXPECT_EQ(MethodNames(st).size(), methods);
    EXPECT_EQ(rtl::ReadLines(space / "gas").size(), 4u);
}

TEST_F(Program, RecordingFromTheStartBitToTheCompletedFile) {
    Start();
    st.Channel[0].Duration = 2;  // 16 samples: the 17th ends the run
    m.Store(st, 0, {32768, 32000, 32000});
    F().Timer1->Fire();
    EXPECT_TRUE(F().SB[0]->Visible());
    EXPECT_FALSE(F().SB[1]->Visible());
    EXPECT_EQ(F().Label7->Caption(), "   0.0" + W("м"));
    const fs::path folder = site.Site() / "data" / "kanal_a";
    EXPECT_TRUE(fs::exists(folder / "HA.HR"));
    // Refused while recording: the test window, the pair switch, edits of the channel.
    F().SpeedButton1Click();
    EXPECT_FALSE(w.Test->Visible());
    F().SpeedButton5Click();
    EXPECT_EQ(st.ActivePair, 0);
    F().BeginEdit(0, RowDuration);
    EXPECT_FALSE(F().Edit1->Visible());
    // The preview shows the growing file.
    F().SBClick(0);
    EXPECT_TRUE(w.Preview1->Visible());
    EXPECT_EQ(w.Preview1->Caption(), W("Канал A. Предпросмотр хроматограммы."));
    for (int tick = 0; tick < 4 && st.Run[0].Running; ++tick) {
        m.Store(st, 0, std::vector<uint16_t>(6, 31000));
        F().Timer1->Fire();
    }
    EXPECT_FALSE(st.Run[0].Running);
    EXPECT_FALSE(F().SB[0]->Visible());
    EXPECT_EQ(fs::file_size(folder / "H1A.HRM"), 2 * (20 + 17 + W("Проба газа 1").size() + 1));
}

// B's data folder vanishes while A and B record. The operator takes a while to click the
// error box away: the ticks under it still drain A, and B's failure is one box.
TEST_F(Program, OneChannelsMissingFolderIsOneBoxAndTheOtherRecordsUnderIt) {
    Start();
    st.Channel[0].Duration = 600;
    fs::remove_all(site.Site() / "data" / "kanal_b");
    auto driverTick = [&] {
        m.Store(st, 0, std::vector<uint16_t>(8, 31000));
        m.Store(st, 1, std::vector<uint16_t>(8, 31000));
    };
    struct SlowOperator : vcl::Answerer {
        std::function<void()> whileOpen;
        std::vector<vcl::BoxRequest> asked;
        int depth = 0;
        vcl::BoxAnswer Answer(const vcl::BoxRequest& r) override {
            asked.push_back(r);
            if (++depth == 1) whileOpen();
            --depth;
            return {};
        }
    } person;
    person.whileOpen = [&] {
        for (int tick = 0; tick < 3; ++tick) {
            driverTick();
            F().Timer1->Fire();
        }
    };
    vcl::Answerer* before = vcl::SetAnswerer(&person);
    driverTick();
    F().Timer1->Fire();
    for (int tick = 0; tick < 2; ++tick) {
        driverTick();
        F().Timer1->Fire();
    }
    vcl::SetAnswerer(before);
    ASSERT_EQ(person.asked.size(), 1u);
    EXPECT_EQ(person.asked[0].kind, vcl::BoxKind::Error);
    EXPECT_NE(person.asked[0].textUtf8.find("kanal_b"), std::string::npos)
        << person.asked[0].textUtf8;
    EXPECT_TRUE(st.Run[0].Running);
    EXPECT_EQ(st.Run[0].SampleCount, 7 + 5 * 8);  // positions 2..8, then 2..9 on each tick
    EXPECT_EQ(F().Label7->Caption(), "   0.1" + W("м"));
    EXPECT_TRUE(F().Timer1->Enabled());
    // The window activated again during the run: its folder check does not stop the timer.
    answers.Push(vcl::mrOk);
    F().SimulateDeactivate();
    F().SimulateActivate();
    EXPECT_EQ(answers.Asked().back().text, W("Нет папки kanal_b"));
    EXPECT_TRUE(F().Timer1->Enabled());
    driverTick();
    F().Timer1->Fire();
    EXPECT_EQ(st.Run[0].SampleCount, 7 + 6 * 8);
}

// The board leaves the slot while A records: the driver's ticks store nothing more. After a
// few ticks the readout says so, and the run can be stopped and completed from the preview.
TEST_F(Program, BoardGoneDuringARunIsShownAndTheRunCanBeCompleted) {
    Start();
    st.Channel[0].Duration = 600;
    tsr::Driver driver(m.View(), 0x3150, m.port);
    m.Store(st, 0, std::vector<uint16_t>(8, 31000));
    F().Timer1->Fire();
    EXPECT_EQ(F().Label7->Caption(), "   0.0" + W("м"));
    m.board.SetAbsent(true);
    for (int tick = 1; tick <= kTicksWithoutSamples; ++tick) {
        for (int k = 0; k < 18; ++k) driver.Tick();
        F().Timer1->Fire();
        ASSERT_TRUE(st.Run[0].Running);
        EXPECT_EQ(F().Label7->Caption() == W("Нет данных"),
                  tick == kTicksWithoutSamples)
            << tick;
    }
    EXPECT_EQ(F().Label7->Font().Color, vcl::clRed);
    F().SBClick(0);
    ASSERT_TRUE(w.Preview1->Visible());
    w.Preview1->SpeedButton11Click();
    const std::string note = W("Проба газа 1");
    EXPECT_EQ(fs::file_size(site.Site() / "data" / "kanal_a" / "H1A.HRM"),
              2 * (20 + 7 + note.size() + 1));
    F().Timer1->Fire();
    EXPECT_FALSE(st.Run[0].Running);
    EXPECT_FALSE(F().SB[0]->Visible());
}

TEST_F(Program, PreviewKeysAndRuler) {
    Start();
    st.Channel[0].Duration = 600;
    m.Store(st, 0, std::vector<uint16_t>(40, 30000));
    F().Timer1->Fire();
    F().SBClick(0);
    TPreviewForm& p = *w.Preview1;
    ASSERT_TRUE(p.Visible());
    EXPECT_EQ(p.Data().Count(), (20 + 39 - 21) / 4);
    EXPECT_EQ(p.View().WinEnd, 600);
    const struct {
        uint16_t key;
        double zoom, start;
    } keys[] = {{vcl::VK_UP, 2, 0},     {vcl::VK_UP, 4, 0},   {vcl::VK_DOWN, 2, 0},
                {vcl::VK_RIGHT, 2, 60}, {vcl::VK_LEFT, 2, 0}, {vcl::VK_LEFT, 2, 0}};
    for (const auto& k : keys) {
        uint16_t key = k.key;
        p.FormKeyDown(key, 0);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(p.View().Zoom, k.zoom);
        EXPECT_EQ(p.View().WinStart, k.start);
    }
    char m = 'M';
    p.FormKeyPress(m);
    EXPECT_EQ(p.View().Zoom, 1);
    char f = 'f';
    p.FormKeyPress(f);
    EXPECT_TRUE(p.View().Fragment);
    p.SpeedButton9Click();
    p.PaintBox1MouseDown(100, 50);
    p.PaintBox1MouseMove(300, 120);
    p.PaintBox1MouseUp(300, 120);
    EXPECT_FALSE(p.View().Fragment);
    EXPECT_GT(p.View().Zoom, 1);
    char o = 'o';
    p.FormKeyPress(o);
    EXPECT_EQ(p.View().WinStart, 0);
    EXPECT_EQ(p.View().WinEnd, 600);
    p.PaintBox1MouseDown(p.View().Left, 100);  // outside fragment mode: the ruler
    EXPECT_EQ(p.View().RulerX, p.View().Left);
    EXPECT_EQ(p.Label1->Caption(), "  0.00" + W(" м"));
    p.PaintBox1DblClick();
    EXPECT_EQ(p.View().Offset, -p.Data().Points[1]);
}

TEST_F(Program, PreviewStopAndShutdownQuestion) {
    Start();
    m.Store(st, 0, std::vector<uint16_t>(11, 30000));
    m.Store(st, 1, std::vector<uint16_t>(3, 30000));
    F().Timer1->Fire();
    F().SBClick(0);
    w.Preview1->SpeedButton11Click();
    EXPECT_FALSE(w.Preview1->Visible());
    const fs::path a = site.Site() / "data" / "kanal_a" / "H1A.HRM";
    EXPECT_EQ(fs::file_size(a), 2 * (20 + 10 + W("Проба газа 1").size() + 1));
    EXPECT_EQ(BlockWord(st, 0, kIndexWord), 0);
    answers.Push(vcl::mrCancel);
    F().Close();
    EXPECT_EQ(answers.Asked().back().text, W("Прием сигналов не окончен. Остановить его?"));
    EXPECT_TRUE(st.Run[1].Running);
    EXPECT_EQ(Word(st.Link.Activity), 1);
    answers.Push(vcl::mrOk);
    F().Close();
    EXPECT_TRUE(fs::exists(site.Site() / "data" / "kanal_b" / "H1B.HRM"));
    EXPECT_EQ(Word(st.Link.Activity), 0);
    EXPECT_EQ(BlockWord(st, 1, kIndexWord), 0);
}

TEST_F(Program, HelpOpensAtTheTopicOfWhatTheOperatorDoes) {
    Start();
    const fs::path hlp = site.Site() / "vd600.hlp";
    F().SpeedButton6Click();
    ASSERT_TRUE(w.Help->Visible());
    EXPECT_FALSE(w.Help->Viewer().Lines().empty());
    EXPECT_EQ(w.Help->Viewer().Lines(),
              common::ReadHelpTopic(hlp, HelpGrid, common::kAcqHelpCapacity));
    w.Help->Hide();
    F().BeginEdit(0, RowTempProgram);  // a list row
    uint16_t f1 = vcl::VK_F1;
    F().FormKeyDown(f1, 0);
    EXPECT_TRUE(w.Help->Visible());
    EXPECT_EQ(w.Help->Viewer().Lines(),
              common::ReadHelpTopic(hlp, HelpListRow, common::kAcqHelpCapacity));
    EXPECT_EQ(w.Help->Viewer().Capacity(), 80u);
    w.Help->Hide();
}

TEST_F(Program, PairSwitchMovesTheReadouts) {
    Start();
    F().SpeedButton5Click();
    EXPECT_EQ(st.ActivePair, 1);
    EXPECT_EQ(F().Label5->Caption(), "CD");
    EXPECT_EQ(F().Label7->Left(), 444);
    EXPECT_EQ(F().Label8->Left(), 552);
    EXPECT_EQ(m.board.Status().control, 0x41);
    EXPECT_EQ(BlockWord(st, 0, kStartMaskWord), 1);
}

TEST_F(Program, TestWindowStatesAndCalibration) {
    Start();
    F().SpeedButton1Click();
    ASSERT_TRUE(w.Test->Visible());
    w.Test->SimulateActivate();
    TForm3& t = *w.Test;
    EXPECT_EQ(Word(st.Link.Activity), 0);
    EXPECT_EQ(st.CalState, CalPolling);
    m.board.Press(2);
    F().Timer1->Fire();
    EXPECT_EQ(t.Panel[4]->Color(), vcl::clRed);  // button 2
    EXPECT_EQ(t.Panel[3]->Color(), vcl::clBtnFace);
    EXPECT_TRUE(t.LastPoll().Ok(0) && t.LastPoll().Ok(1));
    // Calibration asked, refused, asked again; a new reference entered; inputs closed.
    t.Panel2Click();
    EXPECT_EQ(st.CalState, CalAsked);
    F().Timer1->Fire();
    EXPECT_TRUE(t.Button1->Visible());
    EXPECT_EQ(t.Label2->Caption(), W("Вы уверены?"));
    EXPECT_EQ(t.HelpTopicOfState(), HelpTestAsked);
    t.Button2Click();
    EXPECT_EQ(st.CalState, CalPolling);
    t.Panel2Click();
    t.Button1Click();
    F().Timer1->Fire();
    EXPECT_EQ(t.Label2->Caption(), W("U обр старое?"));
    t.Button2Click();
    EXPECT_EQ(st.CalState, CalNewReference);
    F().Timer1->Fire();
    EXPECT_EQ(st.CalState, CalEntering);
    EXPECT_EQ(t.Edit1->Text(), "0.100");
    t.Edit1->SetText("0.1");
    char enter = '\r';
    t.Edit1KeyPress(enter);
    F().Timer1->Fire();
    EXPECT_EQ(t.Label2->Caption(), W("Замкните входы"));
    EXPECT_EQ(t.Button1->Caption(), W("Готово"));
    EXPECT_EQ(t.Button1->Width(), 104);
    const std::string oldPers = test::ReadBytes(space / "pers");
    t.Button1Click();
    EXPECT_EQ(st.CalState, CalPolling);
    EXPECT_EQ(test::ReadBytes(space / "pers.bak"), oldPers);
    const std::vector<std::string> pers = rtl::ReadLines(space / "pers");
    ASSERT_EQ(pers.size(), 18u);
    EXPECT_EQ(pers[9], pers[11]);   // zero terms of A and C
    EXPECT_EQ(pers[10], pers[12]);  // of B and D
    EXPECT_EQ(pers[15], rtl::ExpStr(st.Calibration.Gain[0], 23));
    // The clock switch rewrites regadc.
    t.SpeedButton1Click();
    EXPECT_EQ(t.Label1->Caption(), W("25 Гц"));
    EXPECT_EQ(rtl::ReadLines(space / "regadc")[0], "1");
    EXPECT_EQ(m.board.Status().reload[2], 10000);
    t.Close();
    EXPECT_EQ(st.CalState, CalClosed);
    EXPECT_EQ(Word(st.Link.Activity), 1);
    EXPECT_EQ(F().Label6->Caption(), "");
}

// A calibration the board cannot support (no board answers; an input clipped because the
// operator left the chromatograph on it) stops with a box: pers stays as it was.
TEST_F(Program, CalibrationThatCannotBeMadeLeavesPersAlone) {
    const struct {
        bool absent;
        double baselineMv;
        std::string box;
    } cases[] = {{true, 0, W("АЦП не отвечает. Калибровка не выполнена.")},
                 {false, 300, W("Отсчеты АЦП вне допустимых пределов. Калибровка не выполнена.")}};
    Start();
    const std::string pers = test::ReadBytes(space / "pers");
    for (const auto& c : cases) {
        board::SignalScript s;
        s.baseline = c.baselineMv;
        m.board.SetSignal(0, s);
        TForm3& t = ToClosedInputs();
        ASSERT_EQ(st.CalState, CalCloseInputs);
        m.board.SetAbsent(c.absent);
        const BoardCalibration before = st.Calibration;
        const double zero = st.Site.ZeroTerm[0];
        const std::size_t boxes = answers.Asked().size();
        answers.Push(vcl::mrOk);
        t.Button1Click();
        ASSERT_EQ(answers.Asked().size(), boxes + 1) << c.box;
        EXPECT_EQ(answers.Asked().back().text, c.box);
        EXPECT_EQ(answers.Asked().back().kind, vcl::BoxKind::Warning);
        EXPECT_EQ(test::ReadBytes(space / "pers"), pers) << c.box;
        EXPECT_FALSE(fs::exists(space / "pers.bak")) << c.box;
        EXPECT_EQ(st.Site.ZeroTerm[0], zero);
        EXPECT_EQ(st.Calibration.Gain[0], before.Gain[0]);
        EXPECT_EQ(st.Calibration.Offset[1], before.Offset[1]);
        EXPECT_EQ(st.CalState, CalPolling);
        m.board.SetAbsent(false);
        t.Close();
    }
}

// Baseline 2 mV on A and B, the board's own input offsets +0.3 and -0.2 mV: the readout
// shows the offsets and the gain error of the factory gains before the zero calibration, the
// true 2.0 mV after it, and the same after the next start.
TEST_F(Program, ZeroCalibrationRemovesTheInputOffset) {
    board::SignalScript s;
    s.baseline = 2;
    m.board.SetSignal(0, s);
    m.board.SetSignal(1, s);
    m.board.SetOffset(0, 0.3);
    m.board.SetOffset(1, -0.2);
    Start();
    auto readout = [&](int in) {
        SetBlockWord(st, in, kLastSampleWord, m.board.CountNow(in));
        F().Timer1->Fire();
        return (in == 0 ? F().Label7 : F().Label8)->Caption();
    };
    EXPECT_EQ(readout(0), "   2.7" + W("мВ"));
    EXPECT_EQ(readout(1), "   1.2" + W("мВ"));
    TForm3& t = ToClosedInputs();
    m.board.SetInputsClosed(true);
    t.Button1Click();
    m.board.SetInputsClosed(false);
    EXPECT_EQ(st.CalState, CalPolling);
    t.Close();
    EXPECT_NEAR(st.Site.ZeroTerm[0], -0.0003, 2e-5);
    EXPECT_NEAR(st.Site.ZeroTerm[3], 0.0002, 2e-5);
    for (int in = 0; in < 2; ++in) EXPECT_EQ(readout(in), "   2.0" + W("мВ")) << in;
    ReadSettings(st);
    ASSERT_TRUE(CalibrateBoard(st));
    for (int in = 0; in < 2; ++in) EXPECT_EQ(readout(in), "   2.0" + W("мВ")) << in;
}

// The poll table's texts in the window's own font: the ink of its rows stays off the box's
// inner margin and the box stays in the lower left quarter.
TEST_F(Program, TestWindowTableRowsLieInsideTheirBox) {
    Start();
    F().SpeedButton1Click();
    w.Test->SimulateActivate();
    F().Timer1->Fire();
    TForm3& t = *w.Test;
    vcl::TCanvas& c = t.PaintBox1->Canvas();
    c.Font.Name = "Courier New";
    c.Font.Size = 8;
    const vcl::TRect box = PollBox(c, t.Drawing());
    EXPECT_LE(box.Right, t.Drawing().HalfW);
    EXPECT_LE(box.Bottom, t.Drawing().Height);
    int inkOnMargin = 0, inkInside = 0;
    for (int y = box.Top + 1; y < box.Bottom - 1; ++y)
        for (int x = box.Left + 1; x < box.Right - 1; ++x) {
            if (c.Pixel(x, y) != vcl::clBlack) continue;
            const bool margin = x < box.Left + 3 || x >= box.Right - 3 || y < box.Top + 2 ||
                                y >= box.Bottom - 2;
            (margin ? inkOnMargin : inkInside) += 1;
        }
    EXPECT_GT(inkInside, 200);
    EXPECT_EQ(inkOnMargin, 0);
}

TEST_F(Program, SignalEstimationTicksEvery55Milliseconds) {
    Start();
    F().SpeedButton1Click();
    w.Test->SimulateActivate();
    w.Test->SpeedButton2Click();
    ASSERT_TRUE(w.Estimation->Visible());
    w.Estimation->SimulateActivate();
    EXPECT_EQ(F().Timer1->Interval(), 55);
    EXPECT_EQ(st.CalState, CalEstimating);
    EXPECT_EQ(st.HelpTopic, HelpEstimation);
    F().Timer1->Fire();
    F().Timer1->Fire();
    EXPECT_EQ(w.Estimation->Strip().X, 2);
    w.Estimation->SimulateDeactivate();
    EXPECT_EQ(F().Timer1->Interval(), 1000);
    EXPECT_EQ(st.CalState, CalPolling);
}

}  // namespace
}  // namespace vd::acq
