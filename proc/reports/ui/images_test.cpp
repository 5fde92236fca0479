// The picture viewer: pictures of each format shown unscaled, the file choice, the caption.
#include "proc/reports/ui/images.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <QScrollBar>
#include <cstdlib>
#include <optional>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"

namespace vd::proc {
namespace {

namespace fs = std::filesystem;
using rtl::W;

// Drives the viewer through its real handlers against a temporary tree that stands for drive C:
// and the work folder. SetUp builds the tree, Create brings up and activates the form, and the
// tests then send keys or clicks and check picture size, pixels and caption. Dialogs are answered
// from a queue, so each answer must be pushed before the action that opens its dialog. The start
// picture must likewise be in the work folder before Create, or creation raises an error box.
// Small pictures are built from bytes here, so only the test of all formats needs installed files.
void Le(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 24-bit BMP of 3 x 2 pixels: red, green, blue over black, white, grey.
std::string SmallBmp() {
    // Colours are 0xRRGGBB, the form the pixel test compares with.
    const uint32_t rows[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0x000000, 0xFFFFFF, 0x808080}};
    const int stride = 12;  // 9 bytes of pixels, padded to 4
    std::string s = "BM";
    // The file size: 14 + 40 bytes of headers and two rows of 12, 78 in all.
    Le(s, 54 + 2 * stride, 4);
    Le(s, 0, 4);
    Le(s, 54, 4);
    Le(s, 40, 4);
    Le(s, 3, 4);
    // A positive height means that the rows are stored from the bottom up, which the loop below
    // follows.
    Le(s, 2, 4);
    Le(s, 1, 2);
    Le(s, 24, 2);
    Le(s, 0, 4);
    Le(s, 2 * stride, 4);
    Le(s, 2835, 4);
    Le(s, 2835, 4);
    Le(s, 0, 4);
    Le(s, 0, 4);
    for (int y = 1; y >= 0; --y) {  // bottom row first
        for (uint32_t p : rows[y]) {
            // BMP stores blue, green, red, so the lowest byte goes first.
            s.push_back(static_cast<char>(p & 0xFF));
            s.push_back(static_cast<char>((p >> 8) & 0xFF));
            s.push_back(static_cast<char>((p >> 16) & 0xFF));
        }
        s.append(3, '\0');
    }
    return s;
}

// Width and height as a picture file's header gives them.
std::pair<int, int> HeaderSize(const std::string& b) {
    // The casts keep bytes from 0x80 up from turning negative and setting the upper bits of the
    // result.
    auto u16 = [&](std::size_t i) { return (uint8_t)b[i] | ((uint8_t)b[i + 1] << 8); };
    auto be16 = [&](std::size_t i) { return ((uint8_t)b[i] << 8) | (uint8_t)b[i + 1]; };
    // BMP sizes have four bytes; the lower two are enough for pictures under 65536 pixels.
    if (b.rfind("BM", 0) == 0) return {u16(18), u16(22)};
    if (b.rfind("GIF8", 0) == 0) return {u16(6), u16(8)};
    // Starts after the two-byte start marker. The bound keeps the farthest read, at i + 8, inside
    // the data.
    for (std::size_t i = 2; i + 9 < b.size();) {  // JPEG: walk the segments to the frame
        const uint8_t m = (uint8_t)b[i + 1];
        // The frame header gives the height before the width, hence the higher offset for the
        // first value.
        if (m >= 0xC0 && m <= 0xC2) return {be16(i + 7), be16(i + 5)};
        // A segment's length counts its own two bytes but not the marker's: a length of 16 at i =
        // 2 leads to 20.
        i += 2 + be16(i + 2);
    }
    return {0, 0};
}

class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vdimages.XXXXXX").string();
        // mkdtemp writes the final name into the buffer, so tmpl is the real folder only after
        // this call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        tmp = tmpl;
        // The variable belongs to the whole process, so TearDown puts it back; the optional tells
        // unset from empty.
        const char* c = std::getenv("VD_DRIVE_C");
        if (c) oldDriveC = c;
        ::setenv("VD_DRIVE_C", (tmp / "c").string().c_str(), 1);
        // Must follow the change of VD_DRIVE_C, so that the documents folder lies in the temporary
        // tree.
        fs::create_directories(rtl::VdDocDir());
        work = tmp / "work";
        fs::create_directories(work);
        const char* site = std::getenv("VD_SITE_DIR");
        // Installed pictures are optional. Without them the work folder has no m4.jpg, and a test
        // that needs one copies 3.bmp there.
        if (site && fs::exists(fs::path(site) / "m4.jpg")) {
            for (const char* name : {"m4.jpg", "p24.gif", "tr11.bmp"})
                if (fs::exists(fs::path(site) / name))
                    fs::copy_file(fs::path(site) / name, rtl::VdDocDir() / name);
            fs::copy_file(fs::path(site) / "m4.jpg", work / "m4.jpg");
        }
        rtl::WriteAll(rtl::VdDocDir() / "3.bmp", SmallBmp());
        st.files.WorkDir = work.string();
    }
    void TearDown() override {
        if (oldDriveC)
            ::setenv("VD_DRIVE_C", oldDriveC->c_str(), 1);
        else
            ::unsetenv("VD_DRIVE_C");
        std::error_code ec;
        // The overload with an error code does not throw when the removal fails.
        fs::remove_all(tmp, ec);
    }
    // Activation is simulated after Show, so FormActivate has set the help topic by the time a
    // test gets the form.
    TForm14& Create() {
        TForm14& f = app.CreateForm<TForm14>(st);
        f.Show();
        f.SimulateActivate();
        return f;
    }
    fs::path tmp, work;
    std::optional<std::string> oldDriveC;
    // Declared before app, so it exists before the application is built and until after it is
    // destroyed.
    vcl::ScriptedAnswers answers;
    vcl::Application app{W("ВД-6. Обработка.")};
    ProcState st;
};

// "c:\vddoc\" has 9 characters, so the part starts at the file name, and 20 letters are cut to 16.
// In "c:\pictures\set1\a.bmp" the first 9 end after "pictur", leaving "es\set1\a.bmp"; "c:\a.bmp"
// has only 8 and gives an empty part.
TEST_F(Viewer, CaptionShowsTheNameInTheDocumentsFolderOrCharactersTenToTwentyFive) {
    const fs::path c = rtl::DriveC();
    const struct {
        fs::path file;
        const char* part;
    } cases[] = {{rtl::VdDocDir() / "5.jpg", "5.jpg"},
                 {rtl::VdDocDir() / "abcdefghijklmnopqrst.gif", "abcdefghijklmnop"},
                 {c / "pictures" / "set1" / "a.bmp", "es\\set1\\a.bmp"},
                 {c / "a.bmp", ""}};
    for (const auto& k : cases) EXPECT_EQ(PictureCaptionPart(k.file), k.part) << k.file;
}

TEST_F(Viewer, ShowsEachFormatUnscaledWithItsNameInTheCaption) {
    if (!fs::exists(work / "m4.jpg")) GTEST_SKIP() << "needs the installed site's pictures";
    TForm14& f = Create();
    EXPECT_TRUE(answers.Asked().empty());
    // FormCreate sets the plain title after loading, so the start picture's name is not shown.
    EXPECT_EQ(f.Caption(), W("Изображения"));
    const int w = f.Picture1->Width(), h = f.Picture1->Height();
    for (const char* name : {"m4.jpg", "p24.gif", "tr11.bmp", "3.bmp"}) {
        const fs::path file = rtl::VdDocDir() / name;
        if (!fs::exists(file)) continue;
        answers.PushFiles({file});
        f.SendKey(vcl::VK_F3);
        const auto [pw, ph] = HeaderSize(rtl::ReadAll(file));
        // HeaderSize returns zeros for a header it cannot follow; this keeps such a result from
        // being taken for a size.
        EXPECT_GT(pw, 0) << name;
        EXPECT_EQ(f.Picture1->PictureWidth(), pw) << name;
        EXPECT_EQ(f.Picture1->PictureHeight(), ph) << name;
        // The view keeps its size whatever the picture's.
        EXPECT_EQ(f.Picture1->Width(), w);
        EXPECT_EQ(f.Picture1->Height(), h);
        EXPECT_EQ(f.Caption(), W("Изображения. Файл ") + name);
    }
    // The list cannot be empty here: SetUp always writes 3.bmp, so the loop opened at least one
    // dialog.
    const vcl::BoxRequest& dialog = answers.Asked().back();
    EXPECT_EQ(dialog.kind, vcl::BoxKind::OpenFile);
    EXPECT_EQ(dialog.file.Title, W("Загрузка изображений"));
    EXPECT_EQ(dialog.file.Filter, "bmp, jpg, gif |*.BMP;*.JPG;*.GIF;");
    EXPECT_EQ(dialog.file.InitialDir, rtl::VdDocDir());
    EXPECT_TRUE(dialog.file.MultiSelect);
}

TEST_F(Viewer, PixelsStandAtTheTopLeftAsTheyAre) {
    // The BMP data bears a .jpg name, so the loader has to go by content. Overwriting is allowed
    // because SetUp may have put the installed picture there.
    fs::copy_file(rtl::VdDocDir() / "3.bmp", work / "m4.jpg", fs::copy_options::overwrite_existing);
    TForm14& f = Create();
    const QImage shown = f.Picture1->grab().toImage();
    // The last three points lie outside the 3 x 2 picture and must show the white background.
    const struct {
        int x, y;
        QRgb rgb;
    } pixels[] = {{0, 0, 0xFF0000}, {1, 0, 0x00FF00}, {2, 0, 0x0000FF},
                  {0, 1, 0x000000}, {1, 1, 0xFFFFFF}, {2, 1, 0x808080},
                  {3, 0, 0xFFFFFF}, {0, 2, 0xFFFFFF}, {40, 40, 0xFFFFFF}};
    ASSERT_GT(shown.width(), 40);
    ASSERT_GT(shown.height(), 40);
    // The mask drops the alpha byte of the grabbed image.
    for (const auto& p : pixels)
        EXPECT_EQ(shown.pixel(p.x, p.y) & 0xFFFFFF, p.rgb) << p.x << "," << p.y;
}

TEST_F(Viewer, TheFirstOfSeveralChosenFilesIsShownAndCancelKeepsThePicture) {
    fs::copy_file(rtl::VdDocDir() / "3.bmp", work / "m4.jpg", fs::copy_options::overwrite_existing);
    // The explicit length is needed because the data contains zero bytes, at which a plain literal
    // would end.
    const std::string gif(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00\x21\xF9\x04\x01"
        "\x00\x00\x00\x00\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
        43);
    rtl::WriteAll(rtl::VdDocDir() / "7.gif", gif);
    TForm14& f = Create();
    // The widths tell the files apart: 1 for 7.gif, 3 for 3.bmp.
    answers.PushFiles({rtl::VdDocDir() / "7.gif", rtl::VdDocDir() / "3.bmp"});
    f.SpeedButton1->Click();
    EXPECT_EQ(f.Picture1->PictureWidth(), 1);
    EXPECT_EQ(f.Caption(), W("Изображения. Файл 7.gif"));
    answers.PushFiles({});
    f.SendKey(vcl::VK_F3);
    EXPECT_EQ(f.Picture1->PictureWidth(), 1);
    EXPECT_EQ(f.Caption(), W("Изображения. Файл 7.gif"));
}

TEST_F(Viewer, WhatIsNoPictureIsReportedAndTheShownOneStays) {
    // Without its own picture the viewer reports the file at creation and still comes up.
    std::error_code ec;
    fs::remove(work / "m4.jpg", ec);
    // Answers the error box that Create itself raises.
    answers.Push(vcl::mrOk);
    TForm14& f = Create();
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].kind, vcl::BoxKind::Error);
    EXPECT_NE(answers.Asked()[0].textUtf8.find("m4.jpg"), std::string::npos);

    // A good picture first, so that every failure below has a known width and caption to preserve.
    answers.PushFiles({rtl::VdDocDir() / "3.bmp"});
    f.SendKey(vcl::VK_F3);
    ASSERT_EQ(f.Picture1->PictureWidth(), 3);
    // Neither the name nor the first bytes are enough: cut.bmp ends at byte 30 of its 54-byte
    // header, and fake.jpg has only a JPEG start before its text.
    const struct {
        const char* name;
        std::string bytes;
    } bad[] = {{"text.bmp", "not a picture at all"},
               {"cut.bmp", SmallBmp().substr(0, 30)},
               {"empty.gif", ""},
               {"fake.jpg", std::string("\xFF\xD8\xFF\xE0garbage", 11)}};
    for (const auto& b : bad) {
        rtl::WriteAll(rtl::VdDocDir() / b.name, b.bytes);
        // Drops the earlier requests too, so the count of 2 below is this file's dialog and its
        // error box.
        answers.Clear();
        answers.PushFiles({rtl::VdDocDir() / b.name});
        answers.Push(vcl::mrOk);
        f.SendKey(vcl::VK_F3);
        ASSERT_EQ(answers.Asked().size(), 2u) << b.name;
        EXPECT_EQ(answers.Asked()[1].kind, vcl::BoxKind::Error) << b.name;
        EXPECT_EQ(f.Picture1->PictureWidth(), 3) << b.name;
        // LoadPicture changes the caption only after the load succeeds, so a throw leaves the old
        // one.
        EXPECT_EQ(f.Caption(), W("Изображения. Файл 3.bmp")) << b.name;
    }
}

TEST_F(Viewer, HelpTopicWhileActive) {
    fs::copy_file(rtl::VdDocDir() / "3.bmp", work / "m4.jpg", fs::copy_options::overwrite_existing);
    // Differs from the viewer's own topic, so both the switch and the return can be seen.
    st.view.HelpTopic = HelpChromatogram;
    TForm14& f = Create();
    EXPECT_EQ(st.view.HelpTopic, HelpPictures);
    int shown = 0;
    f.ShowHelp = [&](int topic) { shown = topic; };
    f.SpeedButton2->Click();
    EXPECT_EQ(shown, 36);
    f.SimulateDeactivate();
    EXPECT_EQ(st.view.HelpTopic, HelpChromatogram);
}

TEST_F(Viewer, PictureAreaAndButtonsFollowTheWindowSize) {
    fs::copy_file(rtl::VdDocDir() / "3.bmp", work / "m4.jpg", fs::copy_options::overwrite_existing);
    TForm14& f = Create();
    f.SetBounds(10, 10, 700, 500);
    // Lets pending resize events reach FormResize before the layout is measured. At 700 x 500 the
    // picture area is 669 x 434.
    app.ProcessMessages();
    EXPECT_EQ(f.Picture1->Width(), f.Width() - 31);
    EXPECT_EQ(f.Picture1->Height(), f.Height() - 66);
    EXPECT_EQ(f.SpeedButton1->Top(), f.ClientHeight() - 32);
    EXPECT_EQ(f.SpeedButton2->Top(), f.ClientHeight() - 32);
    EXPECT_EQ(f.SpeedButton2->Left(), f.Width() - 40);
}

// A frame picture of a wide main window (784 pixels) in the smaller viewer: scroll bars
// reach every pixel of it; a picture that fits gets none.
TEST_F(Viewer, PicturesLargerThanTheViewScroll) {
    fs::copy_file(rtl::VdDocDir() / "3.bmp", work / "m4.jpg", fs::copy_options::overwrite_existing);
    TForm14& f = Create();
    QImage wide(784, 600, QImage::Format_RGB32);
    wide.fill(Qt::white);
    for (int y = 0; y < wide.height(); ++y) wide.setPixel(783, y, qRgb(255, 0, 0));
    // Drawn after the red column, so the shared corner pixel is blue.
    for (int x = 0; x < wide.width(); ++x) wide.setPixel(x, 599, qRgb(0, 0, 255));
    const fs::path file = rtl::VdDocDir() / "784.bmp";
    ASSERT_TRUE(wide.save(QString::fromStdString(file.string()), "BMP"));
    auto bar = [&](Qt::Orientation o) -> QScrollBar* {
        // Visibility is asked relative to the picture control, so a bar that exists but is hidden
        // counts as none.
        for (QScrollBar* b : f.Picture1->findChildren<QScrollBar*>())
            if (b->orientation() == o && b->isVisibleTo(f.Picture1)) return b;
        return nullptr;
    };
    EXPECT_EQ(bar(Qt::Horizontal), nullptr);
    EXPECT_EQ(bar(Qt::Vertical), nullptr);

    const int w = f.Picture1->Width(), h = f.Picture1->Height();
    // The horizontal bar appears only if the view is narrower than the picture.
    ASSERT_LT(w, 784);
    f.LoadPicture(file);
    EXPECT_EQ(f.Picture1->Width(), w);
    QScrollBar* across = bar(Qt::Horizontal);
    QScrollBar* down = bar(Qt::Vertical);
    ASSERT_NE(across, nullptr);
    ASSERT_NE(down, nullptr);
    across->setValue(across->maximum());
    down->setValue(down->maximum());
    const QImage shown = f.Picture1->grab().toImage();
    // The last column and row of the picture stand just inside the bars.
    const int right = across->geometry().width() - 1, bottom = down->geometry().height() - 1;
    // Row 10 and column 10 are sampled to stay clear of the corner, where the two lines meet.
    EXPECT_EQ(shown.pixel(right, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(10, bottom) & 0xFFFFFF, 0x0000FFu);
    // White one pixel further in shows that the coloured lines are exactly the last ones.
    EXPECT_EQ(shown.pixel(right - 1, bottom - 1) & 0xFFFFFF, 0xFFFFFFu);
    // The bars take their room inside the control, whose own size has not changed.
    EXPECT_LT(right, w - 1);
    EXPECT_LT(bottom, h - 1);

    f.LoadPicture(rtl::VdDocDir() / "3.bmp");
    EXPECT_EQ(bar(Qt::Horizontal), nullptr);
    EXPECT_EQ(bar(Qt::Vertical), nullptr);
    // The earlier scrolling must not carry over: the small picture starts again with its red pixel
    // at the top left.
    EXPECT_EQ(f.Picture1->grab().toImage().pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
}  // namespace vd::proc
