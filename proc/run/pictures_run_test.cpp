// Picture numbers, the frame's crop and the picture files of a save.
#include "proc/run/pictures_run.h"

#include <gtest/gtest.h>

#include "platform/rtl/files.h"
#include "proc/run/run_testing.h"

namespace vd::proc {
namespace {

// The number comes from the digits before the first dot, and reading stops at the first other
// character. "15a" gives 15, "3.14.gif" keeps only "3", and ".bmp" has an empty stem and gives 0.
// For "99999" the last step, 9999 * 10 + 9, is capped at 65535 so the result still fits 16 bits.
TEST(PictureNumbers, LeadingDigitsBeforeThePoint) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"7.gif", 7}, {"15a.jpg", 15},  {"gif.gif", 0},       {".bmp", 0},
        {"12", 12},   {"0012.bmp", 12}, {"99999.bmp", 65535}, {"3.14.gif", 3},
    };
    for (const auto& [name, n] : cases) EXPECT_EQ(PictureNumberOf(name), n) << name;
}

// The largest number over all three masks counts, so "7.gif" beside "12.bmp" gives 13. Names
// without leading digits count as 0 and leave the next number at 1.
TEST(PictureNumbers, NextAfterTheLargestOfThePictureFiles) {
    struct Case {
        std::vector<std::string> files;
        int next;
    };
    const std::vector<Case> cases = {
        {{}, 1},
        {{"7.gif", "12.bmp"}, 13},
        {{"gif.gif", "gif.bmp"}, 1},
        // Names are matched without case; other extensions do not count.
        {{"20.GIF", "5.Jpg", "40.txt", "50.jpeg", "60"}, 21},
        {{"65535.bmp", "3.gif"}, 0},  // no number is free
        {{"65534.jpg"}, 65535},
    };
    for (const Case& tc : cases) {
        // Each case needs its own folder, since files left from an earlier case would raise the
        // maximum.
        test::TempDir dir;
        for (const std::string& f : tc.files) rtl::WriteAll(dir / f, "x");
        EXPECT_EQ(NextPictureNumber(dir.path()), tc.next) << testing::PrintToString(tc.files);
    }
    // A folder that does not exist lists as empty instead of throwing, so numbering starts at 1.
    EXPECT_EQ(NextPictureNumber("/nonexistent/vd/folder"), 1);
}

TEST(CapturePicture, FrameOfThePaintBox) {
    pictures::Bitmap box(100, 80);
    // Each pixel stores its own position as y * 1000 + x, unique because x stays below 1000, so a
    // shifted crop shows in the value.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) box.At(x, y) = uint32_t(y * 1000 + x);
    ViewStateRecord v;
    v.FrameTop = 10;
    v.FrameBottom = 70;
    const pictures::Bitmap f = CropFrame(box, v);
    // The left edge is 8 and the right edge 100 - 8 = 92, which leaves 84 columns; rows 10 to 69
    // make 60.
    EXPECT_EQ(f.Width, 84);
    EXPECT_EQ(f.Height, 60);
    EXPECT_EQ(f.At(0, 0), 10u * 1000 + 8);
    // Right and bottom lie outside the frame, so the last pixel comes from column 8 + 83 = 91 and
    // row 10 + 59 = 69.
    EXPECT_EQ(f.At(83, 59), 69u * 1000 + 91);

    // A frame reaching below the paint box is white there.
    v.FrameBottom = 90;
    const pictures::Bitmap g = CropFrame(box, v);
    // The height follows the frame, 90 - 10 = 80, and is not cut to the paint box. Row 69 reads
    // box row 79, the last one; row 70 would need row 80 and keeps the white fill.
    EXPECT_EQ(g.Height, 80);
    EXPECT_EQ(g.At(0, 69), 79u * 1000 + 8);
    EXPECT_EQ(g.At(0, 70), 0xFFFFFFu);
    // A frame upside down gives an empty picture.
    v.FrameBottom = 5;
    // The height 5 - 10 = -5 is clamped to 0 before the bitmap is made.
    EXPECT_TRUE(CropFrame(box, v).Empty());
}

// Counts the captures and keeps the box texts, so a test can tell whether a frame was drawn and
// what the user was told.
class PlainFrame : public FrameCapture {
public:
    pictures::Bitmap CapturePicture(ProcState&) override {
        ++captures;
        return pictures::Bitmap(30, 20, 0xFF0000);
    }
    int captures = 0;
    void Info(const std::string& text) override { boxes.push_back(text); }
    std::vector<std::string> boxes;
};

TEST(SavePictureOnDemand, WithNoNumberFreeNothingIsOverwrittenAndTheUserIsTold) {
    runtest::RunSite site;
    // One file numbered 65535 is enough to exhaust the numbering, however many lower numbers are
    // unused.
    rtl::WriteAll(site.DocDir() / "65535.gif", "old");
    auto st = std::make_unique<ProcState>();
    st->files.WorkDir = site.Work().string();
    st->pictures = {true, true, true};
    PlainFrame frame;
    EXPECT_EQ(SavePictureOnDemand(*st, frame), 0);
    // The third line switches the run to base mode; outside it the name would be "gif" and the
    // numbering would not be consulted.
    runtest::RunSite::Text(site.Work() / "prot.dat", {"a", "b", "base.htm"});
    EXPECT_EQ(SaveRunPictures(*st, frame), "");
    EXPECT_EQ(frame.boxes, std::vector<std::string>(2, NoPictureNumberText()));
    // Both calls check the number before asking for the frame.
    EXPECT_EQ(frame.captures, 0);
    EXPECT_EQ(rtl::ListFolder(site.DocDir()), std::vector<std::string>{"65535.gif"});
    EXPECT_EQ(rtl::ReadAll(site.DocDir() / "65535.gif"), "old");
}

TEST(SavePictureOnDemand, AllTickedFormatsShareTheNextNumber) {
    runtest::RunSite site;
    rtl::WriteAll(site.DocDir() / "4.gif", "x");
    auto st = std::make_unique<ProcState>();
    st->files.WorkDir = site.Work().string();
    PlainFrame frame;

    st->pictures = {true, true, true};
    EXPECT_EQ(SavePictureOnDemand(*st, frame), 5);
    EXPECT_EQ(pictures::ReadBmp(site.DocDir() / "5.bmp"), pictures::Bitmap(30, 20, 0xFF0000));
    // JPEG is lossy, so only the width is compared, not the pixels.
    EXPECT_EQ(pictures::ReadJpeg(site.DocDir() / "5.jpg").Width, 30);
    // Pure red is a colour of the system palette: the GIF keeps it exactly.
    EXPECT_EQ(pictures::ReadGif(site.DocDir() / "5.gif"), pictures::Bitmap(30, 20, 0xFF0000));

    // Nothing ticked: nothing written, the number stays, and no frame is drawn for it, in
    // the run's base mode either.
    EXPECT_EQ(frame.captures, 1);
    st->pictures = {};
    EXPECT_EQ(SavePictureOnDemand(*st, frame), 6);
    EXPECT_EQ(NextPictureNumber(site.DocDir()), 6);
    runtest::RunSite::Text(site.Work() / "prot.dat", {"a", "b", "base.htm"});
    EXPECT_EQ(SaveRunPictures(*st, frame), "6");
    EXPECT_EQ(frame.captures, 1);

    // Without the documents folder the save fails with the file error.
    fs::remove_all(site.DocDir());
    // One format has to be ticked here: with none the save returns before it touches the folder.
    // The number search itself does not fail, so the error comes from the write.
    st->pictures = {false, true, false};
    EXPECT_THROW(SavePictureOnDemand(*st, frame), rtl::InOutError);
}

TEST(SaveRunPictures, OutsideBaseModeEveryRunOverwritesTheSameFiles) {
    runtest::RunSite site;
    auto st = std::make_unique<ProcState>();
    st->files.WorkDir = site.Work().string();
    st->pictures = {true, false, true};
    PlainFrame frame;
    EXPECT_EQ(SaveRunPictures(*st, frame), "gif");
    EXPECT_EQ(SaveRunPictures(*st, frame), "gif");
    EXPECT_EQ(rtl::ListFolder(site.DocDir()), (std::vector<std::string>{"gif.bmp", "gif.gif"}));

    // Only the first four characters are compared, and only in two spellings. "bas" is shorter
    // than that and simply does not match.
    const std::vector<std::pair<std::string, bool>> lines = {{"base.htm", true},
                                                             {"Base2.htm", true},
                                                             {"BASE.htm", false},
                                                             {"prot.htm", false},
                                                             {"bas", false}};
    for (const auto& [line, base] : lines) {
        runtest::RunSite::Text(site.Work() / "prot.dat", {"a", "b", line});
        EXPECT_EQ(ProtocolBaseMode(site.Work()), base) << line;
    }
    // The mode is read before a name is chosen, so without "prot.dat" the run's save throws
    // instead of falling back to "gif".
    fs::remove(site.Work() / "prot.dat");
    EXPECT_THROW(SaveRunPictures(*st, frame), rtl::InOutError);
}

}  // namespace
}  // namespace vd::proc
