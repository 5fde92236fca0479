/*
 * Exercises the form layer through GoogleTest cases that build real widgets in-process and drive
 * them with simulated keys, clicks, activations and dialogs. Forms and controls append their
 * events to string vectors, and a test compares the vector with the exact expected sequence, so
 * both missing and extra events fail. Where a box might open, a scripted answerer declared at the
 * start of the test supplies the result and records the request. Declaration order matters
 * throughout: logs, the application and answerers must outlive the forms and handlers that refer
 * to them. Many tests go on with the state left by their earlier steps, so statements cannot be
 * reordered freely.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/vcl/vcl.h"

namespace vd::vcl {
namespace {

using rtl::W;

// A form that logs its events and keys.
class LogForm : public TForm {
public:
    explicit LogForm(std::string_view name = "Form1") : TForm(name, W("Подсказка")) {}
    std::vector<std::string> log;
    std::vector<uint16_t> swallowKeys;  // FormKeyDown sets these keys to 0
    // Zero means no character is swallowed: a key press that is already 0 would just be set to 0
    // again.
    char swallowChar = 0;
    void FormCreate() override { log.push_back("create"); }
    void FormActivate() override { log.push_back("activate"); }
    void FormDeactivate() override { log.push_back("deactivate"); }
    void FormClose(TCloseAction& a) override { log.push_back("close"); }
    // The entry is written before the key may be zeroed, so a swallowed key still shows in the
    // log. Shift is the one modifier that is logged; a key sent with Ctrl reads like the plain
    // key.
    void FormKeyDown(uint16_t& key, TShiftState shift) override {
        log.push_back("down " + std::to_string(key) + ((shift & ssShift) ? " shift" : ""));
        if (std::find(swallowKeys.begin(), swallowKeys.end(), key) != swallowKeys.end()) key = 0;
    }
    void FormKeyPress(char& key) override {
        log.push_back(std::string("press ") + key);
        if (key == swallowChar) key = 0;
    }
};

TEST(ApplicationTest, FormsAreCreatedInOrderAndFirstIsMain) {
    Application app(W("ВД-6. Обработка."));
    // Declared outside the inner block because the forms hold a reference to it and write their
    // "~" entries while the inner application is being destroyed.
    std::vector<std::string> order;
    struct F : TForm {
        F(std::vector<std::string>& o, std::string n) : TForm(n), o_(o), n_(n) {}
        void FormCreate() override { o_.push_back(n_); }
        void FormDestroy() override { o_.push_back("~" + n_); }
        std::vector<std::string>& o_;
        std::string n_;
    };
    {
        Application inner(W("ВД-6. Прием."));
        auto& a = inner.CreateForm<F>(order, "Form1");
        inner.CreateForm<F>(order, "Form2");
        EXPECT_EQ(inner.MainForm(), &a);
        EXPECT_EQ(a.objectName().toStdString(), "Form1");
        EXPECT_FALSE(a.isVisible());  // hidden until shown
        EXPECT_EQ(inner.Title(), W("ВД-6. Прием."));
        // Terminating before Run keeps the test from blocking in the message loop, which nothing
        // here would otherwise end.
        inner.Terminate();
        EXPECT_EQ(inner.Run(), 0);  // a terminated program does not enter the loop
    }
    // Creation runs forward and destruction backward, so the main form goes last and later forms
    // can still rely on it in their FormDestroy.
    EXPECT_EQ(order, (std::vector<std::string>{"Form1", "Form2", "~Form2", "~Form1"}));
}

TEST(ApplicationTest, ToolkitWordsAreRussian) {
    const QString qm = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm";
    // Stops here with the path when the translation file is not installed; otherwise the text
    // comparisons below would fail without naming the cause.
    ASSERT_TRUE(QFile::exists(qm)) << qm.toStdString() << ": the toolkit's translations";
    {
        // The block ends the application's life before the last check, which needs its translator
        // gone.
        Application app(W("ВД-6. Обработка."));
        QMessageBox box(QMessageBox::Question, "t", "?", QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("Отмена"));
        EXPECT_EQ(QApplication::translate("QPlatformTheme", "Open"), QString::fromUtf8("Открыть"));
    }
    // With no translator installed, Qt returns the source text itself, so English here shows that
    // the application took its translation away with it.
    EXPECT_EQ(QApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

TEST(ApplicationTest, DisabledCaptionsStayReadableOnTheButtonFace) {
    Application app(W("ВД-6. Обработка."));
    TForm form("Form1");
    // One button keeps the default font and the other gets its own navy colour, because a colour
    // set by the program must also give way to grey while the button is disabled.
    TSpeedButton plain(&form, "SpeedButton1", "K");
    TSpeedButton styled(&form, "SpeedButton2", "E");
    TFont f = styled.Font();
    f.Color = clNavy;
    styled.SetFont(f);
    for (TSpeedButton* b : {&plain, &styled}) {
        b->SetEnabled(false);
        const QPalette& pal = b->palette();
        const QColor text = pal.color(QPalette::Disabled, QPalette::ButtonText);
        const QColor face = pal.color(QPalette::Disabled, QPalette::Button);
        // the classic grey text colour, whatever grey the toolkit's platform would pick
        EXPECT_EQ(text, QColor(128, 128, 128)) << b->objectName().toStdString();
        // Lightness runs from 0 to 255 and the text is at 128, so the face passes above 168 or
        // below 88.
        EXPECT_GT(std::abs(text.lightness() - face.lightness()), 40) << b->objectName().toStdString();
    }
}

TEST(FormTest, PropertiesKeepTheSystemsValues) {
    LogForm f;
    EXPECT_EQ(f.Caption(), W("Подсказка"));
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Подсказка"));
    f.SetClientWidth(473);
    f.SetClientHeight(408);
    EXPECT_EQ(f.ClientWidth(), 473);
    EXPECT_EQ(f.ClientHeight(), 408);
    EXPECT_EQ(f.ClientArea()->width(), 473);
    f.SetStaysOnTop(true);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    // A menu takes its room above the client area, which keeps its size.
    TMainMenu menu(&f, "MainMenu1");
    // The client height set before the menu existed must survive it: it stays 408 while the client
    // area moves down by the height the bar asks for.
    menu.Add("N1", W("Файл"));
    EXPECT_EQ(f.ClientHeight(), 408);
    EXPECT_EQ(f.ClientArea()->y(), menu.Bar()->sizeHint().height());
    // Controls created on the form go into the client area.
    TPanel p(&f, "Panel1");
    EXPECT_EQ(p.parentWidget(), f.ClientArea());
    EXPECT_EQ(p.objectName().toStdString(), "Panel1");
}

TEST(FormTest, FormCanvasKeepsWhatIsDrawnOutsidePaint) {
    LogForm f;
    f.SetClientWidth(100);
    f.SetClientHeight(50);
    f.SetColor(clWhite);
    // The form has no FormPaint of its own and has not been shown, so whatever the grab below
    // finds must come from the buffer drawn on here.
    f.Canvas().Pen.Color = clRed;
    f.Canvas().MoveTo(0, 10);
    f.Canvas().LineTo(50, 10);
    const QImage shot = f.ClientArea()->grab().toImage();
    // The line runs from x 0 to 50 at y 10: point (20, 10) lies on it, and (20, 20) is background.
    EXPECT_EQ(FromQColor(shot.pixelColor(20, 10)), clRed);
    EXPECT_EQ(FromQColor(shot.pixelColor(20, 20)), clWhite);
    // Growing keeps the drawing; new area takes the form colour.
    f.SetClientWidth(200);
    EXPECT_EQ(f.Canvas().Width(), 200);
    // The old area was 100 wide, so x 20 tests the part that was kept and x 150 the part added by
    // growing.
    EXPECT_EQ(f.Canvas().Pixel(20, 10), clRed);
    EXPECT_EQ(f.Canvas().Pixel(150, 10), clWhite);
}

TEST(FormTest, KeysReachTheFormFirstWithKeyPreview) {
    // No answers are planned: the check at the end of the test shows that no key opened a box on
    // its way.
    ScriptedAnswers answers;
    LogForm f;
    TEdit edit(&f, "Edit1");
    std::vector<std::string> editLog;
    edit.OnKeyDown = [&](uint16_t& k, TShiftState) {
        editLog.push_back("down " + std::to_string(k));
    };
    edit.OnKeyPress = [&](char& c) { editLog.push_back(std::string("press ") + c); };
    f.SetActiveControl(&edit);
    // Fatal on purpose: without the focus in the edit the keys would go to the form itself and
    // every comparison below would mislead.
    ASSERT_EQ(f.focusWidget(), &edit);

    // Without preview only the control sees its keys.
    f.SendKey(VK_F1);
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(editLog, (std::vector<std::string>{"down 112"}));

    f.SetKeyPreview(true);
    f.log.clear();
    editLog.clear();
    f.swallowKeys = {VK_UP, 'Q'};
    f.swallowChar = 'x';
    // One key sent and the entries expected from the form and from the edit. The edit's handler
    // does not log the shift state, so Shift+A reads "down 65 shift" for the form and "down 65"
    // for the edit.
    struct Step {
        uint16_t vk;
        TShiftState shift;
        std::vector<std::string> form, control;
    };
    const Step steps[] = {
        {VK_F1, 0, {"down 112"}, {"down 112"}},
        {VK_UP, 0, {"down 38"}, {}},  // consumed by the form
        {'A', ssShift, {"down 65 shift", "press A"}, {"down 65", "press A"}},
        {'X', 0, {"down 88", "press x"}, {"down 88"}},  // the character consumed
        // The key consumed: its character still comes, as in the original; the edit
        // itself takes nothing.
        {'Q', 0, {"down 81", "press q"}, {"press q"}},
        {VK_RETURN, 0, {"down 13", "press \r"}, {"down 13", "press \r"}},
    };
    for (const Step& s : steps) {
        // Both logs start empty for each step, but the edit's text is not reset and gathers what
        // gets through the whole table.
        f.log.clear();
        editLog.clear();
        f.SendKey(s.vk, s.shift);
        EXPECT_EQ(f.log, s.form) << s.vk;
        EXPECT_EQ(editLog, s.control) << s.vk;
    }
    // Of the whole table just the A is inserted: x is zeroed by the form's key press, and q
    // reaches the edit's handler but not its text, because its key was consumed.
    EXPECT_EQ(edit.Text(), "A");

    // A Cyrillic character arrives as its cp1251 byte, its key as the Latin key's code.
    f.log.clear();
    f.SendChar(W("ж")[0]);
    EXPECT_EQ(f.log, (std::vector<std::string>{"down 186", "press " + W("ж")}));
    EXPECT_EQ(edit.Text(), "A" + W("ж"));
    EXPECT_TRUE(answers.Asked().empty());
}

TEST(FormTest, KeyPressHandlerMayReplaceTheCharacter) {
    LogForm f;
    TEdit edit(&f, "Edit2");
    // The character is passed by reference and the edit takes what the handler leaves in it:
    // "1,5q" becomes "1.5", the comma replaced and the q dropped by setting it to 0.
    edit.OnKeyPress = [](char& c) {
        if (c == ',') c = '.';
        if (c == 'q') c = 0;
    };
    f.SetActiveControl(&edit);
    for (char c : std::string("1,5q")) f.SendChar(c);
    EXPECT_EQ(edit.Text(), "1.5");
}

TEST(FormTest, PreviewCoversEveryKindOfFocusedControl) {
    LogForm f;
    f.SetKeyPreview(true);
    TComboBox edit(&f, "ComboBox1", csDropDown);
    TComboBox list(&f, "ComboBox2", csDropDownList);
    TListBox box(&f, "ListBox1");
    TMemo memo(&f, "Memo1");
    TCheckBox check(&f, "CheckBox1");
    // The list's type is spelled out because the controls are of different classes and the
    // compiler could not deduce a common pointer type from their addresses.
    for (QWidget* w : std::initializer_list<QWidget*>{&edit, &list, &box, &memo, &check}) {
        f.log.clear();
        f.SetActiveControl(w);
        f.SendKey(VK_F1);
        EXPECT_EQ(f.log, std::vector<std::string>{"down 112"}) << w->objectName().toStdString();
    }
    f.SetActiveControl(&edit);
    // Preview must not eat what it passes on: the form sees the 7 first, and the editable combo
    // box still receives it.
    f.SendChar('7');
    EXPECT_EQ(edit.Text(), "7");
}

TEST(FormTest, KeysGoToTheFormItselfWithoutAFocusedControl) {
    LogForm f;
    f.SendKey(VK_NEXT);
    f.SendKey(VK_ESCAPE);
    // KeyPreview is off here and the form still gets the keys, since no control has the focus.
    // Page Down yields no character, while Escape yields a key down and then character 27.
    EXPECT_EQ(f.log, (std::vector<std::string>{"down 34", "down 27", "press \x1b"}));
}

TEST(FormTest, ActivationAndCloseRunTheirHandlers) {
    LogForm f;
    // Simulated before the form is shown, so that these two entries are certain to come first in
    // the log.
    f.SimulateActivate();
    f.SimulateDeactivate();
    f.Show();
    f.Close();
    EXPECT_FALSE(f.isVisible());
    // Showing and closing a real window may add activation entries of the window system's own, so
    // the test fixes the first two entries and the last one but not the total.
    ASSERT_GE(f.log.size(), 3u);
    EXPECT_EQ(f.log[0], "activate");
    EXPECT_EQ(f.log[1], "deactivate");
    EXPECT_EQ(f.log.back(), "close");
}

// Forms that log their activation as "+name" and their deactivation as "-name".
struct Switching : ::testing::Test {
    struct F : TForm {
        F(std::vector<std::string>& log, const char* name) : TForm(name), log_(log), n_(name) {}
        void FormActivate() override { log_.push_back("+" + n_); }
        void FormDeactivate() override {
            log_.push_back("-" + n_);
            // Runs inside FormDeactivate after the entry is logged, which lets a test cause events
            // while the switch is still under way.
            if (onDeactivate) onDeactivate();
        }
        std::function<void()> onDeactivate;
        std::vector<std::string>& log_;
        std::string n_;
    };
    // Members are destroyed in reverse order: the forms go first, then the log they refer to, then
    // the application that keeps track of the active form. The forms are not made with CreateForm,
    // so the application does not own them.
    Application app{W("ВД-6. Обработка.")};
    std::vector<std::string> log;
    F a{log, "a"}, b{log, "b"};
};

TEST_F(Switching, TheFormLeftFinishesItsDeactivationBeforeTheNextIsActivated) {
    ScriptedAnswers answers;
    a.SimulateActivate();
    struct Case {
        bool activationFirst;  // the order X11 may deliver them in
        bool boxOnLeaving;     // the form left asks something, and the toolkit re-activates
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        // Switches from a to b and then back, so every case starts with a active, as the first one
        // does.
        for (F* from : {&a, &b}) {
            F* to = from == &a ? &b : &a;
            log.clear();
            if (c.boxOnLeaving) {
                answers.Push(mrOk);
                // Captures the loop's variables by reference, so it must be cleared before the
                // iteration ends. It imitates a toolkit that takes activation from the next form
                // around the box and gives it back, all before the old form has finished leaving.
                from->onDeactivate = [&] {
                    to->SendWindowDeactivate();
                    Dialogs::ConfirmOkCancel("?");
                    to->SendWindowActivate();
                };
            }
            if (c.activationFirst) {
                to->SendWindowActivate();
                from->SendWindowDeactivate();
            } else {
                from->SendWindowDeactivate();
                to->SendWindowActivate();
            }
            from->onDeactivate = nullptr;
            // Exactly one entry per form whatever the order. With activation first, that event
            // alone must already run the old form's FormDeactivate, and the late deactivation
            // event must add nothing.
            EXPECT_EQ(log, (std::vector<std::string>{"-" + from->n_, "+" + to->n_}))
                << c.activationFirst << c.boxOnLeaving;
            EXPECT_EQ(app.ActiveForm(), to);
        }
    }
    // Another program taking the focus and giving it back is no leaving of the form.
    log.clear();
    // The loop's last switch went from b to a, so a is the active form here.
    a.SendWindowDeactivate();
    a.SendWindowActivate();
    EXPECT_TRUE(log.empty());
    // A form hidden is left; a form the toolkit activates meanwhile waits for the end of it.
    a.Show();
    a.onDeactivate = [&] {
        b.SendWindowActivate();
        log.push_back("a done");
    };
    a.Hide();
    a.onDeactivate = nullptr;
    // The request for b arrives in the middle of a's handler and is held back: "+b" follows "a
    // done" instead of landing between "-a" and it.
    EXPECT_EQ(log, (std::vector<std::string>{"-a", "a done", "+b"}));
    EXPECT_EQ(app.ActiveForm(), &b);
}

// Hiding the active form gives the keyboard to the form active before it, as closing the
// chooser returns to the main window, also where no window manager would choose one.
TEST_F(Switching, HidingTheActiveFormActivatesTheOneBeforeIt) {
    // Handling one window event can post another, so a single round might stop before the
    // activation has settled.
    const auto settle = [&] {
        for (int i = 0; i < 5; ++i) app.ProcessMessages();
    };
    a.Show();
    settle();
    b.Show();
    settle();
    ASSERT_EQ(app.ActiveForm(), &b);
    log.clear();
    b.Hide();
    settle();
    EXPECT_EQ(app.ActiveForm(), &a);
    EXPECT_EQ(log, (std::vector<std::string>{"-b", "+a"}));
    // A form hidden while another is active changes nothing.
    b.Show();
    settle();
    // The form a is already visible; showing it again raises and activates it, which leaves b
    // visible but not active for the next step.
    a.Show();
    settle();
    ASSERT_EQ(app.ActiveForm(), &a);
    log.clear();
    b.Hide();
    settle();
    EXPECT_EQ(app.ActiveForm(), &a);
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
}

TEST_F(Switching, BoxesAndDialogsOpenedByAFormDoNotDeactivateIt) {
    ScriptedAnswers answers;
    ToolkitDialogEvents toolkit(answers, &b);
    TPrinter printer;
    a.SimulateActivate();
    log.clear();
    const std::function<void()> dialogs[] = {
        [] { Dialogs::Information("i"); },
        [] { Dialogs::ConfirmYesNo("?"); },
        [] {
            std::string v;
            Dialogs::InputQuery("c", "p", v);
        },
        [] { Dialogs::Open({}); },
        [] { Dialogs::Save({}); },
        [&] { printer.ExecuteSetup(); },
    };
    for (const auto& open : dialogs) {
        // One planned answer per dialog, because an unplanned box is reported as a failure by
        // default.
        answers.Push(mrCancel);
        open();
    }
    // Proves that all six dialogs really reached the answerer; without this the empty log below
    // could simply mean that nothing had opened.
    EXPECT_EQ(answers.Asked().size(), std::size(dialogs));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(app.ActiveForm(), &a);
}

TEST(GuardTest, ExceptionFromAHandlerShowsOneErrorBoxAndAbandonsOnlyThatHandler) {
    ScriptedAnswers answers;
    // Two answers for two boxes: one for the failing button and one for the timer further down.
    answers.Push(mrOk);
    answers.Push(mrOk);
    LogForm f;
    TSpeedButton failing(&f, "SpeedButton8");
    TSpeedButton next(&f, "SpeedButton9");
    bool afterThrow = false, nextRan = false;
    failing.OnClick = [&] {
        throw rtl::InOutError("/data/H5a.hrm", ENOENT, "open");
        afterThrow = true;
    };
    next.OnClick = [&] { nextRan = true; };
    failing.Click();
    next.Click();
    EXPECT_FALSE(afterThrow);
    EXPECT_TRUE(nextRan);
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].kind, BoxKind::Error);
    EXPECT_NE(answers.Asked()[0].textUtf8.find("/data/H5a.hrm"), std::string::npos);
    // The expected words are taken from a second error with the same code, so the test does not
    // depend on how the system phrases ENOENT.
    EXPECT_NE(answers.Asked()[0].textUtf8.find(rtl::InOutError("x", ENOENT).SystemText()),
              std::string::npos);

    // Any exception, from a timer or a menu item alike.
    TTimer timer(&f, "Timer1");
    // Disabled so that it cannot fire by itself; Fire runs the handler directly and keeps the
    // number of boxes exact.
    timer.SetEnabled(false);
    timer.OnTimer = [] { throw std::runtime_error("boom"); };
    timer.Fire();
    ASSERT_EQ(answers.Asked().size(), 2u);
    EXPECT_EQ(answers.Asked()[1].textUtf8, "boom");
}

TEST(DialogsTest, ScriptedAnswersRecordTextsAndReturnPlannedAnswers) {
    ScriptedAnswers answers;
    answers.Push(mrOk);
    answers.Push(mrCancel);
    answers.Push(mrNo);
    answers.PushInput(W("Новый раздел"));
    // The same pair is planned twice, once per Open call: the first returns both files, the second
    // is cut to one because MultiSelect is off.
    answers.PushFiles({"/tmp/a.hrm", "/tmp/b.hrm"});
    answers.PushFiles({"/tmp/a.hrm", "/tmp/b.hrm"});
    answers.PushFiles({"/tmp/prot"});

    Dialogs::ShowMessage(W("Раздел data уже есть."));
    EXPECT_EQ(Dialogs::ConfirmOkCancel(W("Удалить 2 файла ?")), mrCancel);
    EXPECT_EQ(Dialogs::ConfirmYesNo(W("Файл изменен. Сохранить его?")), mrNo);
    std::string value = "old";
    EXPECT_TRUE(Dialogs::InputQuery(W("Раздел"), W("Имя"), value));
    EXPECT_EQ(value, W("Новый раздел"));
    FileDialogOptions o;
    o.Title = W("Файлы градуировок");
    o.Filter = "*.grd";
    o.MultiSelect = true;
    EXPECT_EQ(Dialogs::Open(o).size(), 2u);
    o.MultiSelect = false;
    EXPECT_EQ(Dialogs::Open(o).size(), 1u);  // one file unless multiple selection
    o.DefaultExt = "htm";
    // The planned name "/tmp/prot" has no extension, so DefaultExt, given without a dot, is
    // appended.
    EXPECT_EQ(Dialogs::Save(o), std::filesystem::path("/tmp/prot.htm"));

    const auto& asked = answers.Asked();
    ASSERT_EQ(asked.size(), 7u);
    const BoxKind kinds[] = {BoxKind::Information, BoxKind::ConfirmOkCancel, BoxKind::ConfirmYesNo,
                             BoxKind::Input,       BoxKind::OpenFile,        BoxKind::OpenFile,
                             BoxKind::SaveFile};
    for (std::size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i].kind, kinds[i]) << i;
    EXPECT_EQ(asked[0].text, W("Раздел data уже есть."));
    EXPECT_EQ(asked[0].textUtf8, "Раздел data уже есть.");
    EXPECT_EQ(asked[1].textUtf8, "Удалить 2 файла ?");
    EXPECT_EQ(asked[4].file.Title, W("Файлы градуировок"));
    // A leftover answer would mean that some call returned without asking.
    EXPECT_EQ(answers.Pending(), 0u);
}

TEST(DialogsTest, FileFiltersMatchNamesWithoutCase) {
    // A filter is pairs of description and masks separated by "|", with ";" between masks. In Qt's
    // form the pairs are joined by ";;", each letter becomes a two-case set such as [gG], and
    // "*.*" becomes "*", so that names without a dot match too. A lone mask serves as its own
    // description.
    struct Case {
        std::string filter;
        const char* qt;
    };
    const Case cases[] = {
        {"*.grd", "*.grd (*.[gG][rR][dD])"},
        {W("Хроматограммы|*.hrm;*.z|Все файлы|*.*"),
         "Хроматограммы (*.[hH][rR][mM] *.[zZ]);;Все файлы (*)"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(QtFileFilter(c.filter).toStdString(), c.qt) << c.qt;
}

TEST(DialogsTest, AnUnplannedBoxIsReportedAndCancelled) {
    ScriptedAnswers answers;
    std::vector<std::string> faults;
    // Replaces the default reaction, which would fail the test, so that the fault can be collected
    // and compared.
    answers.OnUnplanned = [&](const BoxRequest& r) { faults.push_back(r.textUtf8); };
    EXPECT_EQ(Dialogs::ConfirmOkCancel(W("Удалить ?")), mrCancel);
    EXPECT_EQ(faults, std::vector<std::string>{"Удалить ?"});
    {
        // A nested answerer takes over while it lives.
        ScriptedAnswers inner;
        inner.Push(mrOk);
        EXPECT_EQ(Dialogs::ConfirmOkCancel("x"), mrOk);
        EXPECT_EQ(CurrentAnswerer(), &inner);
    }
    EXPECT_EQ(CurrentAnswerer(), &answers);
}

TEST(DialogsTest, AnUnplannedBoxFailsTheRunningTest) {
    ScriptedAnswers answers;  // with the window tests' default for unplanned boxes
    // Passes when the statement produces exactly one non-fatal failure containing the given text,
    // so the box's own words must appear in the report.
    EXPECT_NONFATAL_FAILURE(Dialogs::Warning(W("Нет градуировки")), "Нет градуировки");
    EXPECT_EQ(answers.Asked().size(), 1u);
}

TEST(DialogsTest, NonInteractiveAnswersSendNoticesAwayAndConfirmFixedly) {
    std::vector<std::string> notices;
    NonInteractiveAnswers a([&](const BoxRequest& r) { notices.push_back(r.textUtf8); }, mrOk);
    Answerer* before = SetAnswerer(&a);
    Dialogs::Information(W("Нет пиков"));
    Dialogs::ShowException(rtl::InOutError("/x/part", ENOENT, "open"));
    EXPECT_EQ(Dialogs::ConfirmOkCancel("?"), mrOk);
    EXPECT_EQ(Dialogs::ConfirmYesNo("?"), mrYes);
    std::string v = "keep";
    EXPECT_FALSE(Dialogs::InputQuery("c", "p", v));
    EXPECT_EQ(v, "keep");
    EXPECT_TRUE(Dialogs::Open({}).empty());
    // The answerer is a local object installed globally, so the former one must be put back before
    // it goes out of scope. The checks above are non-fatal, so a failing one does not skip this
    // line.
    SetAnswerer(before);
    // Just the information box and the exception count as notices; the confirmations, the input
    // and the file dialog are answered without one.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], "Нет пиков");
    EXPECT_NE(notices[1].find("/x/part"), std::string::npos);
}

TEST(MenuTest, ItemsKeepNamesShortcutsAndRunGuarded) {
    ScriptedAnswers answers;
    answers.Push(mrOk);
    LogForm f;
    TMainMenu menu(&f, "MainMenu1");
    TMenuItem& file = menu.Add("N1", W("&Файл"));
    int opened = 0;
    TMenuItem& open = file.Add("N12", W("Открыть"), ShortCut(VK_F3, 0));
    TMenuItem& bad = file.Add("N13", W("Печать"), ShortCut('P', ssCtrl));
    open.OnClick = [&] { ++opened; };
    bad.OnClick = [] { throw std::runtime_error("printer"); };
    EXPECT_EQ(menu.Find("N12"), &open);
    EXPECT_EQ(open.Action()->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(bad.Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(file.Caption(), W("&Файл"));
    open.Action()->trigger();
    open.Click();
    open.SetEnabled(false);
    open.Click();
    // The action's trigger and the first Click count one each, and the click on the disabled item
    // counts nothing. The shortcut below then makes it 3.
    EXPECT_EQ(opened, 2);
    open.SetEnabled(true);
    f.SendKey(VK_F3);  // the shortcut, not a key for the form
    EXPECT_EQ(opened, 3);
    // LogForm records any key down it receives, so an empty log shows that the menu took F3 before
    // the form's handlers.
    EXPECT_TRUE(f.log.empty());
    bad.Click();
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].textUtf8, "printer");
}

}  // namespace
}  // namespace vd::vcl
