/*
 * Exercises the controls as real widgets on a TForm, under GoogleTest. A test builds a form, puts
 * controls on it, acts through setters or through calls that stand for the user (Click, Choose,
 * ClickItem, SimulateMouseDown), and compares the state and the handler calls counted or logged by
 * lambdas. Painting is checked by grabbing a widget into a QImage and reading pixels, file lists
 * by working in a temporary folder. The menu test at the end also needs a window that the platform
 * really activates, because it follows the keyboard focus. Controls are declared after their form,
 * so they are destroyed before it.
 */
#include "platform/vcl/controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/vcl/forms.h"
#include "tests/support/testsupport.h"

namespace vd::vcl {
namespace {

using rtl::W;
namespace fs = std::filesystem;

// The first drawing happens before any paint event, so it can appear in the grab only if the
// canvas keeps it.
TEST(PaintBoxTest, BackBufferKeepsDrawingMadeOutsidePaint) {
    TForm form("Form1");
    TPaintBox box(&form, "PaintBox1");
    box.SetBounds(0, 0, 120, 80);
    box.Canvas().Brush.Color = clWhite;
    box.Canvas().FillRect({0, 0, 120, 80});
    box.Canvas().Pen.Color = clNavy;
    box.Canvas().MoveTo(0, 40);
    box.Canvas().LineTo(120, 40);
    int paints = 0;
    box.OnPaint = [&] {
        ++paints;
        box.Canvas().SetPixel(5, 5, clRed);
    };
    // Grabbing renders the widget and so runs OnPaint. How many paints that takes is left open,
    // hence "at least one".
    const QImage shot = box.grab().toImage();
    EXPECT_GE(paints, 1);
    // (60,40) lies on the navy line, (60,60) on the white fill and (5,5) is the point OnPaint
    // sets.
    EXPECT_EQ(FromQColor(shot.pixelColor(60, 40)), clNavy);
    EXPECT_EQ(FromQColor(shot.pixelColor(5, 5)), clRed);
    EXPECT_EQ(FromQColor(shot.pixelColor(60, 60)), clWhite);
    // A ruler in XOR shows on the control and goes away when drawn again.
    box.OnPaint = nullptr;
    box.Canvas().Pen.Mode = pmXor;
    box.Canvas().Pen.Color = clTeal;
    box.Canvas().MoveTo(60, 0);
    box.Canvas().LineTo(60, 80);
    // Checked where the ruler crosses the navy line. The second pass restores it, because p ^ teal
    // ^ teal = p, and the whole image must equal the first shot.
    EXPECT_EQ(FromQColor(box.grab().toImage().pixelColor(60, 40)), clNavy ^ clTeal);
    box.Canvas().MoveTo(60, 0);
    box.Canvas().LineTo(60, 80);
    EXPECT_EQ(box.grab().toImage(), shot);
    // Resizing keeps what was drawn.
    box.SetBounds(0, 0, 200, 100);
    // The canvas takes the new width with the control, and the navy pixel from before the resize
    // is still there.
    EXPECT_EQ(box.Canvas().Width(), 200);
    EXPECT_EQ(box.Canvas().Pixel(60, 40), clNavy);
}

// One log takes the calls of all five handlers, so the test fixes their order as well as their
// arguments.
TEST(PaintBoxTest, MouseEventsCarryButtonShiftAndPosition) {
    TForm form("Form1");
    TPaintBox box(&form, "PaintBox1");
    box.SetBounds(0, 0, 100, 100);
    std::vector<std::string> log;
    box.OnMouseDown = [&](TMouseButton b, TShiftState s, int x, int y) {
        // The first number is the button, the second the shift state. The state holds more than
        // the keys passed in: the right press below passes none and still logs 16.
        log.push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " +
                      std::to_string(x) + "," + std::to_string(y));
    };
    box.OnMouseMove = [&](TShiftState s, int x, int y) {
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    box.OnMouseUp = [&](TMouseButton b, TShiftState, int x, int y) {
        log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    };
    box.OnClick = [&] { log.push_back("click"); };
    box.OnDblClick = [&] { log.push_back("dbl"); };
    box.SimulateMouseDown(mbLeft, 10, 20, ssShift);
    box.SimulateMouseMove(30, 40);
    box.SimulateMouseUp(mbLeft, 30, 40);
    box.SimulateMouseDown(mbRight, 1, 2);
    box.SimulateMouseUp(mbRight, 1, 2);  // no click for the right button
    box.SimulateDblClick(7, 8);
    // For the left button the click comes before the up. A double click logs dbl first and then a
    // full down, click and up of its own.
    const std::vector<std::string> expected{
        "down 0 9 10,20", "move 30,40", "click",         "up 30,40", "down 1 16 1,2",
        "up 1,2",         "dbl",        "down 0 72 7,8", "click",    "up 7,8"};
    EXPECT_EQ(log, expected);
}

// Rectangles are left, top, right, bottom. The top panel takes the full width, 400 by 40; the
// others share what is left below y = 40.
TEST(AlignTest, AlignedPanelsShareTheParentAndSplitterResizesItsNeighbour) {
    TForm form("Form1");
    form.SetClientWidth(400);
    form.SetClientHeight(300);
    TPanel top(&form, "Panel1");
    top.SetHeight(40);
    top.SetAlign(alTop);
    TPanel left(&form, "Panel2");
    left.SetWidth(100);
    left.SetAlign(alLeft);
    TSplitter split(&form, "Splitter1", alLeft);
    TPanel rest(&form, "Panel3");
    rest.SetAlign(alClient);
    EXPECT_EQ(top.BoundsRect(), (TRect{0, 0, 400, 40}));
    EXPECT_EQ(left.BoundsRect(), (TRect{0, 40, 100, 300}));
    // The splitter is 3 wide and sits right of its neighbour, from 100 to 103; the client panel
    // gets the rest.
    EXPECT_EQ(split.BoundsRect(), (TRect{100, 40, 103, 300}));
    EXPECT_EQ(rest.BoundsRect(), (TRect{103, 40, 400, 300}));
    int moved = 0;
    split.OnMoved = [&] { ++moved; };
    // 100 + 50 = 150 for the left panel, so the client panel now starts at 153.
    split.DragBy(50);
    EXPECT_EQ(left.Width(), 150);
    EXPECT_EQ(rest.BoundsRect(), (TRect{153, 40, 400, 300}));
    // 150 - 500 would be negative, so the width stops at MinSize. The drag still counts as a move,
    // which makes two.
    split.DragBy(-500);  // not below the minimum
    EXPECT_EQ(left.Width(), split.MinSize);
    EXPECT_EQ(moved, 2);
    form.SetClientHeight(200);
    // 200 less the 40 of the top panel.
    EXPECT_EQ(rest.Height(), 160);
}

TEST(ControlsTest, ComboBoxItemsIndexAndText) {
    TForm form("Form1");
    TComboBox list(&form, "ComboBox1", csDropDownList);
    int changes = 0, clicks = 0;
    list.OnChange = [&] { ++changes; };
    list.OnClick = [&] { ++clicks; };
    list.SetItems({W("Азот"), W("Гелий"), W("Водород")});
    // Filling the list chooses nothing.
    EXPECT_EQ(list.ItemIndex(), -1);
    list.SetItemIndex(1);
    EXPECT_EQ(list.Text(), W("Гелий"));
    // In a list-only box, setting a text that matches an item chooses that item.
    list.SetText(W("Водород"));
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_EQ(changes + clicks, 0);  // the program's changes fire nothing
    // Choose stands for the user, so both handlers run, once each.
    list.Choose(0);
    EXPECT_EQ(list.Text(), W("Азот"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(clicks, 1);

    TComboBox edit(&form, "ComboBox2", csDropDown);
    edit.AddItem("1");
    // An editable box accepts a text that is not among its items: the index stays -1 and the text
    // is not added to the list.
    edit.SetText(W("свой текст"));
    EXPECT_EQ(edit.Text(), W("свой текст"));
    EXPECT_EQ(edit.ItemIndex(), -1);
    EXPECT_EQ(edit.Items(), std::vector<std::string>{"1"});
}

TEST(ControlsTest, SpeedButtonsOfOneGroupAreExclusive) {
    TForm form("Form1");
    TSpeedButton a(&form, "SpeedButton1", W("Назад"));
    TSpeedButton b(&form, "SpeedButton2", W("Вперед"));
    TSpeedButton free(&form, "SpeedButton3");
    for (TSpeedButton* s : {&a, &b}) s->SetGroupIndex(1);
    // The first button starts down, so the click on the second has something to release.
    a.SetDown(true);
    b.Click();
    EXPECT_FALSE(a.Down());
    EXPECT_TRUE(b.Down());
    b.Click();  // without AllowAllUp it stays down
    EXPECT_TRUE(b.Down());
    // Set on the button being clicked, this lets the group end with no button down.
    b.AllowAllUp = true;
    b.Click();
    EXPECT_FALSE(b.Down());
    free.SetDown(true);  // no group: never stays down
    EXPECT_FALSE(free.Down());
    EXPECT_EQ(a.Caption(), W("Назад"));
    a.SetHint(W("Помощь (F1)"));
    // The tool tip is Qt's Unicode text, while Hint() gives back the same bytes that were set.
    EXPECT_EQ(a.toolTip(), QString::fromUtf8("Помощь (F1)"));
    EXPECT_EQ(a.Hint(), W("Помощь (F1)"));
}

TEST(ControlsTest, RadioButtonClicksOnlyWhenChosenAndBarsReportTheirPosition) {
    TForm form("Form1");
    TRadioButton radio(&form, "RadioButton1", W("Площадь"));
    EXPECT_EQ(radio.Caption(), W("Площадь"));
    int clicks = 0;
    radio.OnClick = [&] { ++clicks; };
    // Only the change to checked counts: setting it again and clearing it add no click.
    radio.SetChecked(true);
    radio.SetChecked(true);
    radio.SetChecked(false);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(radio.Checked());
    TTrackBar track(&form, "TrackBar1", trVertical);
    TScrollBar bar(&form, "ScrollBar1");
    EXPECT_EQ(track.orientation(), Qt::Vertical);
    EXPECT_EQ(bar.orientation(), Qt::Horizontal);
    // The default ranges differ, 10 for the track bar and 100 for the scroll bar.
    EXPECT_EQ(track.Max(), 10);
    EXPECT_EQ(bar.Max(), 100);
    int changes = 0;
    track.OnChange = [&] { ++changes; };
    bar.OnChange = [&] { ++changes; };
    track.SetPosition(4);
    // Setting the same position again is no change. With the scroll bar's move from its start to
    // 100 the total is two.
    track.SetPosition(4);
    bar.SetPosition(250);  // held at the end of the range
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(track.Position(), 4);
    EXPECT_EQ(bar.Position(), 100);
}

TEST(ControlsTest, CheckBoxAndEditReportChanges) {
    TForm form("Form1");
    TCheckBox box(&form, "CheckBox1", W("Печать"));
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    // Unlike the combo box above, a check box runs OnClick for the program's change too, but only
    // when the state really changes.
    box.SetChecked(true);
    box.SetChecked(true);
    EXPECT_EQ(clicks, 1);
    TEdit edit(&form, "Edit1");
    std::vector<std::string> texts;
    // The handler reads the text back, which proves that the edit already holds the new text when
    // OnChange runs.
    edit.OnChange = [&] { texts.push_back(edit.Text()); };
    edit.SetText(W("Новый раздел"));
    EXPECT_EQ(texts, std::vector<std::string>{W("Новый раздел")});
    TMemo memo(&form, "Memo1");
    memo.SetText("a\r\nb");
    memo.AddLine(W("в"));
    EXPECT_EQ(memo.Lines(), (std::vector<std::string>{"a", "b", W("в")}));
    // Lines are joined with CRLF, and none follows the last line.
    EXPECT_EQ(memo.Text(), "a\r\nb\r\n" + W("в"));
}

TEST(ControlsTest, ListBoxMultipleSelection) {
    TForm form("Form1");
    TListBox list(&form, "ListBox1");
    list.SetItems({"a", "b", "c", "d"});
    list.SetMultiSelect(true);
    int clicks = 0;
    list.OnClick = [&] { ++clicks; };
    list.ClickItem(1);
    // With Ctrl the item joins the selection instead of replacing it.
    list.ClickItem(3, ssCtrl);
    EXPECT_EQ(list.SelCount(), 2);
    EXPECT_TRUE(list.Selected(1));
    EXPECT_TRUE(list.Selected(3));
    // A second Ctrl click takes item 1 out of the selection but still makes it the current one,
    // and counts as the third click.
    list.ClickItem(1, ssCtrl);
    EXPECT_FALSE(list.Selected(1));
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(clicks, 3);
    list.ClearSelection();
    list.SetItemIndex(2);  // focus moves, nothing gets selected
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_EQ(list.SelCount(), 0);
}

// The names mix cases on purpose, in the folders and in the extensions, to test both matching and
// sorting.
TEST(FileListTest, FoldersAndFilesWithMaskWithoutCase) {
    test::TempDir dir;
    fs::create_directories(dir / "data" / "sec1");
    fs::create_directories(dir / "data" / "Sec0");
    fs::create_directories(dir / "data" / ".cache");
    for (const char* n : {"H1A.HRM", "h2b.hrm", "note.txt", "H3c.Hrm"})
        test::WriteBytes(dir / "data" / n, "x");
    TForm form("Form17");
    TDirectoryListBox dirs(&form, "DirList");
    TFileListBox files(&form, "FileList");
    // With this link, changing the folder in one list moves the file list along.
    dirs.FileList = &files;
    files.SetMask("*.hrm");
    files.SetMultiSelect(true);
    int dirChanges = 0, fileChanges = 0;
    dirs.OnChange = [&] { ++dirChanges; };
    files.OnChange = [&] { ++fileChanges; };
    dirs.SetDirectory(dir / "data");
    EXPECT_EQ(dirChanges, 1);
    EXPECT_EQ(files.Directory(), dir.path() / "data");
    // The order ignores case as well: a plain byte order would put h2b.hrm last.
    EXPECT_EQ(files.Items(), (std::vector<std::string>{"H1A.HRM", "h2b.hrm", "H3c.Hrm"}));
    files.SetMask("*.*");
    // Only the four files count; the subfolders of data are not in this list.
    EXPECT_EQ(files.ItemCount(), 4);
    files.SetMask("*.hrm");

    // The folder list: the chain down to the folder, then its subfolders.
    const auto items = dirs.Items();
    ASSERT_GE(items.size(), 3u);
    // With "data" third from the end, just Sec0 and sec1 can follow it, so the hidden .cache
    // folder is left out.
    EXPECT_EQ(items[items.size() - 3], "data");
    EXPECT_EQ(items[items.size() - 2], "Sec0");
    EXPECT_EQ(items.back(), "sec1");
    EXPECT_EQ(dirs.ItemPath(dirs.ItemIndex()), dir.path() / "data");
    // The last entry is sec1. It holds no files, so the linked list becomes empty and its FileName
    // an empty path.
    dirs.DblClickItem(static_cast<int>(items.size()) - 1);
    EXPECT_EQ(dirs.Directory(), dir.path() / "data" / "sec1");
    EXPECT_EQ(files.ItemCount(), 0);
    EXPECT_EQ(files.FileName(), fs::path());
    dirs.SetDirectory(dir / "data");

    files.SetFileName(dir / "data" / "h2b.hrm");
    EXPECT_EQ(files.FileName(), dir.path() / "data" / "h2b.hrm");
    // In a multi-select list, naming a file makes it current without selecting it.
    EXPECT_EQ(files.SelCount(), 0);
    EXPECT_GE(fileChanges, 1);
    files.ClickItem(0);
    files.ClickItem(2, ssCtrl);
    EXPECT_EQ(files.SelCount(), 2);
    // A file that disappears leaves the list on the next reading.
    fs::remove(dir / "data" / "H1A.HRM");
    files.Update();
    EXPECT_EQ(files.Items(), (std::vector<std::string>{"h2b.hrm", "H3c.Hrm"}));
    // A folder that does not exist is reported by an exception.
    EXPECT_THROW(dirs.SetDirectory(dir / "missing"), rtl::InOutError);
}

// The first part reads the real machine, so it asserts little; the second uses a fixed set of
// drives.
TEST(FileListTest, DrivesListRootAndDriveCAndFindTheDriveOfAFolder) {
    const auto drives = TDriveComboBox::ListDrives();
    ASSERT_GE(drives.size(), 2u);
    EXPECT_EQ(drives[0], fs::path("/"));
    const std::vector<fs::path> set{"/", "/home/u/c", "/media/u/STICK"};
    struct Case {
        const char* path;
        const char* drive;
    };
    // The deepest drive that holds the folder wins, as "/" holds them all. /home/u/cc begins with
    // the letters of /home/u/c but is not inside it, so whole path parts must match.
    for (Case c : {Case{"/home/u/c/vddoc", "/home/u/c"}, Case{"/home/u/cc", "/"},
                   Case{"/media/u/STICK", "/media/u/STICK"}, Case{"/tmp", "/"}})
        EXPECT_EQ(TDriveComboBox::DriveOf(c.path, set), fs::path(c.drive)) << c.path;
}

TEST(ImageTest, PictureIsShownUnscaledAndDrawableAndBadFilesAreInputErrors) {
    test::TempDir dir;
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 0));
    // The file holds PNG data under a .gif name, so loading has to go by the content and not by
    // the extension.
    ASSERT_TRUE(img.save(QString::fromStdString((dir / "p24.gif").string()), "PNG"));
    TForm form("Form1");
    TImage image(&form, "Image1");
    image.SetBounds(0, 0, 100, 100);
    image.SetColor(clWhite);
    image.LoadFromFile((dir / "p24.gif").string());
    EXPECT_EQ(image.PictureWidth(), 30);
    EXPECT_EQ(image.Canvas().Width(), 30);
    // Drawing on the canvas changes the picture itself, so the pixel shows in the next grab.
    image.Canvas().SetPixel(1, 1, clLime);
    const QImage shot = image.grab().toImage();
    EXPECT_EQ(FromQColor(shot.pixelColor(10, 10)), clRed);
    EXPECT_EQ(FromQColor(shot.pixelColor(1, 1)), clLime);
    // The picture is 30 by 20, so (50,50) lies outside it and shows the control's colour.
    EXPECT_EQ(FromQColor(shot.pixelColor(50, 50)), clWhite);  // not stretched
    // A file that is no image and a file that does not exist raise the same exception.
    test::WriteBytes(dir / "bad.jpg", std::string(100, '\0'));
    EXPECT_THROW(image.LoadFromFile((dir / "bad.jpg").string()), rtl::InOutError);
    EXPECT_THROW(image.LoadFromFile((dir / "none.bmp").string()), rtl::InOutError);
    EXPECT_EQ(image.PictureWidth(), 30);  // the old picture stays
}

TEST(TimerTest, TicksRunTheHandlerWhileEnabled) {
    TForm form("Form1");
    TTimer timer(&form, "Timer1");
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(1000);
    EXPECT_EQ(timer.Interval(), 1000);
    // The tick is called by hand, so the test does not wait a second for the interval.
    timer.Fire();
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace vd::vcl

namespace vd::vcl {
namespace {

// Esc that closes a drop-down menu closes only the menu: the next Esc is the form's, as the
// windows that Esc closes rely on.
TEST(MenuTest, EscClosingAMenuLeavesTheNextEscToTheForm) {
    // Records the keys that reach the form; key preview is switched on below so that the form sees
    // them although the edit has the focus.
    struct KeyForm : TForm {
        KeyForm() : TForm("Form1") {}
        void FormKeyDown(uint16_t& key, TShiftState) override { keys.push_back(key); }
        std::vector<uint16_t> keys;
    } f;
    f.SetKeyPreview(true);
    TEdit edit(&f, "Edit1");
    TMainMenu menu(&f, "MainMenu1");
    TMenuItem& file = menu.Add("N1", W("&Файл"));
    file.Add("N12", W("Открыть"));
    f.Show();
    f.SetActiveControl(&edit);
    // A window becomes active only after the platform's events are handled, so this allows up to
    // 20 rounds. Without an active window the focus checks below would mean nothing, hence the
    // ASSERT.
    for (int i = 0; i < 20 && !f.isActiveWindow(); ++i) QApplication::processEvents();
    ASSERT_TRUE(f.isActiveWindow());

    // The second round shows that the first left the bar in a state from which the menu opens and
    // closes the same way again.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        f.keys.clear();
        // Opens the drop-down menu from the bar.
        menu.Bar()->setActiveAction(file.Action());
        QApplication::processEvents();
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        QApplication::sendEvent(popup, &esc);
        // Runs the call that the menu's Esc filter has queued. It must happen before the next Esc
        // is sent, or the bar could still hold the focus.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(f.keys.empty()) << "the first Esc is the menu's";
        f.SendKey(VK_ESCAPE);
        EXPECT_EQ(f.keys, (std::vector<uint16_t>{VK_ESCAPE}));
        // The focus is back in the edit, where it was before the menu opened.
        EXPECT_EQ(f.focusWidget(), &edit);
    }
}

}  // namespace
}  // namespace vd::vcl
