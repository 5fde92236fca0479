// The help viewer: topic lookup, paging limits, colour runs and the window's keys.
#include "common/help_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/help_window.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/canvas.h"
#include "tests/support/testsupport.h"

namespace vd::common {
namespace {

using rtl::W;

// Every character 10 pixels wide, so positions can be written down.
int TenPerChar(std::string_view s) {
    return static_cast<int>(s.size()) * 10;
}

std::vector<std::string> Numbered(int n) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

void WriteHelp(const std::filesystem::path& p, const std::vector<std::string>& lines) {
    rtl::WriteLines(p, lines);
}

TEST(HelpTopic, FindsTopicsByExactNumberAndStopsAtTheNextHeader) {
    test::TempDir dir;
    // "#20", "#2x" and "#200" all stand before "#2", so a lookup that compared only the beginning
    // of the line would stop at the wrong header for topic 2. Topic 3 has no header at all and
    // must come back empty.
    std::vector<std::string> file = {"intro",  "#1",  "one a",   "one b", "#20",
                                     "twenty", "#2x", "not two", "#200",  W("Подсказка 200"),
                                     "#2"};
    std::string longLine(100, 'x');
    file.push_back(longLine);
    file.push_back("");
    file.push_back("last");
    WriteHelp(dir / "vd600.hlp", file);
    struct Case {
        int topic;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {1, {"one a", "one b"}},
        {20, {"twenty"}},
        {200, {W("Подсказка 200")}},
        // "#2x" is not "#2"; the topic at the end of the file runs to the end, cut to 64.
        {2, {std::string(64, 'x'), "", "last"}},
        {3, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadHelpTopic(dir / "vd600.hlp", c.topic, kProcHelpCapacity), c.lines)
            << "topic " << c.topic;
    }
}

TEST(HelpTopic, KeepsNoMoreLinesThanTheCapacity) {
    test::TempDir dir;
    std::vector<std::string> file = {"#5"};
    // 300 lines exceed both capacities, 80 and 256, so each pass of the loop below has lines to
    // drop.
    for (const auto& l : Numbered(300)) file.push_back(l);
    file.push_back("#6");
    file.push_back("six");
    WriteHelp(dir / "vd600.hlp", file);
    for (std::size_t capacity : {kAcqHelpCapacity, kProcHelpCapacity}) {
        auto lines = ReadHelpTopic(dir / "vd600.hlp", 5, capacity);
        ASSERT_EQ(lines.size(), capacity);
        // The lines kept are the first ones of the topic, so the last of them carries the capacity
        // as its number.
        EXPECT_EQ(lines.back(), "line " + std::to_string(capacity));
    }
    // The search still reaches a topic that follows one too long for the table.
    EXPECT_EQ(ReadHelpTopic(dir / "vd600.hlp", 6, kAcqHelpCapacity),
              std::vector<std::string>{"six"});
}

TEST(HelpPage, ColourRunsAndTheColourCarriedOn) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        HelpColour in;
        std::vector<HelpRun> runs;
        HelpColour out;
    };
    const HelpColour k = HelpColour::Black, r = HelpColour::Red, b = HelpColour::Blue,
                     g = HelpColour::Green;
    // With ten pixels a character and a margin of 6, "Red " is four characters wide and puts
    // "black" at 6 + 40 = 46. The second line is at 6 + 18 = 24. In the third case the capital "R"
    // is no colour letter, so the red that came in stays. In the last, the line holding only "@"
    // makes no run but still takes its row, which puts "blue" at 6 + 2 * 18 = 42.
    const Case cases[] = {
        {"red word then black word; the next line starts black",
         {"@rRed @kblack", "next"},
         k,
         {{6, 6, "Red ", r}, {46, 6, "black", k}, {6, 24, "next", k}},
         k},
        {"a colour left on carries over to the next line",
         {"plain @gGreen", "still"},
         k,
         {{6, 6, "plain ", k}, {66, 6, "Green", g}, {6, 24, "still", g}},
         g},
        {"another letter removes the two characters and keeps the colour",
         {"ab@xcd@Ref"},
         r,
         {{6, 6, "ab", r}, {26, 6, "cd", r}, {46, 6, "ef", r}},
         r},
        {"an escape at the end of a line switches for the lines after it",
         {"text@b", "@", "blue"},
         k,
         {{6, 6, "text", k}, {6, 42, "blue", b}},
         b},
    };
    for (const Case& c : cases) {
        // The layout changes the colour through a reference, so each case works on its own copy
        // and checks what is left in it.
        HelpColour colour = c.in;
        EXPECT_EQ(LayoutHelpPage(c.lines, 0, colour, TenPerChar), c.runs) << c.name;
        EXPECT_EQ(colour, c.out) << c.name;
    }
}

TEST(HelpPage, PagesShowNineteenLinesAndNothingFromLine238) {
    const auto lines = Numbered(256);
    HelpColour colour = HelpColour::Black;
    struct Case {
        int page;
        std::size_t runs;
        const char* first;
        int lastY;
    };
    // Page 12 starts at index 228, before the limit of 238, and shows all of its 19 lines up to
    // index 246. Page 13 would start at 247 and stays blank although nine lines remain. The last
    // row of a full page is 18 line heights below the first.
    const Case cases[] = {
        {0, 19, "line 1", 6 + 18 * 18},
        {1, 19, "line 20", 6 + 18 * 18},
        {12, 19, "line 229", 6 + 18 * 18},
        {13, 0, "", 0},
    };
    for (const Case& c : cases) {
        auto runs = LayoutHelpPage(lines, c.page, colour, TenPerChar);
        ASSERT_EQ(runs.size(), c.runs) << "page " << c.page;
        // The checks below use front() and back(), which need at least one run.
        if (runs.empty()) continue;
        EXPECT_EQ(runs.front().Text, c.first);
        EXPECT_EQ(runs.front().Y, 6);
        EXPECT_EQ(runs.back().Y, c.lastY);
    }
    // A short last page shows only the lines it has.
    EXPECT_EQ(LayoutHelpPage(Numbered(21), 1, colour, TenPerChar).size(), 2u);
}

TEST(HelpPage, PagingLimits) {
    struct Case {
        std::size_t lines;
        int lastPage;  // the page that paging forward from 0 ends on
    };
    // A topic of exactly 19 lines pages forward once, to an empty page.
    const Case cases[] = {{0, 0}, {18, 0}, {19, 1}, {37, 1}, {38, 2}, {256, 13}};
    for (const Case& c : cases) {
        // For 256 lines the division gives 13, so the step from page 12 is still allowed and the
        // one from page 13 is not.
        int page = 0;
        while (CanPageForward(c.lines, page)) ++page;
        EXPECT_EQ(page, c.lastPage) << c.lines << " lines";
        EXPECT_EQ(CanPageBack(page), page > 0);
    }
    EXPECT_FALSE(CanPageBack(0));
}

// Each topic has its own use: 10 changes colour within a line and ends in black, 11 has exactly 19
// lines without escapes and so allows one step forward, and 12 turns blue on and never off.
class HelpFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> file = {"#10", W("@rКрасный @kчерный"), W("второй"), "#11"};
        for (const auto& l : Numbered(19)) file.push_back(l);
        file.push_back("#12");
        file.push_back("@bblue");
        WriteHelp(dir / "vd600.hlp", file);
    }
    test::TempDir dir;
};

TEST_F(HelpFile, DrawPagePaintsWhiteAboveTheButtonsAndTheRunsInTheirColours) {
    HelpViewer viewer(dir.path(), kProcHelpCapacity);
    viewer.LoadTopic(10);
    vcl::RecordingCanvas canvas(473, 408);
    viewer.DrawPage(canvas, 473, 408);
    auto fills = canvas.CallsOf(vcl::RecordingCanvas::Op::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    // The fill ends at 408 - 20 = 388, which leaves the button strip unpainted.
    EXPECT_EQ(fills[0].points, (std::vector<vcl::TPoint>{{0, 0}, {473, 388}}));
    EXPECT_EQ(fills[0].brush.Color, vcl::clWhite);
    auto texts = canvas.CallsOf(vcl::RecordingCanvas::Op::TextOut);
    // The first line gives two runs, split at "@k", and the second line gives one.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, W("Красный "));
    EXPECT_EQ(texts[0].font.Color, vcl::clRed);
    EXPECT_EQ(texts[0].font.Height(), 16);
    EXPECT_EQ(texts[0].font.Name, "Arial");
    EXPECT_EQ(texts[1].font.Color, vcl::clBlack);
    // The expected position is measured on the canvas itself, since the width depends on its font.
    EXPECT_EQ(texts[1].points[0].x, 6 + canvas.TextWidth(W("Красный ")));
    EXPECT_EQ(texts[2].text, W("второй"));
    EXPECT_EQ(texts[2].points[0], (vcl::TPoint{6, 24}));
    EXPECT_EQ(texts[2].font.Color, vcl::clBlack);
}

TEST_F(HelpFile, MissingTopicShowsAnEmptyPageAndTheColourSurvivesOpenings) {
    HelpViewer viewer(dir.path(), kAcqHelpCapacity);
    viewer.LoadTopic(12);
    vcl::RecordingCanvas canvas(473, 408);
    viewer.DrawPage(canvas, 473, 408);
    EXPECT_EQ(viewer.Colour(), HelpColour::Blue);

    // An unknown topic is no error: it replaces the lines with an empty list, unlike a help file
    // that cannot be opened.
    viewer.LoadTopic(99);
    EXPECT_TRUE(viewer.Lines().empty());
    canvas.Clear();
    viewer.DrawPage(canvas, 473, 408);
    EXPECT_TRUE(canvas.CallsOf(vcl::RecordingCanvas::Op::TextOut).empty());
    // The background is still painted once, which wipes the topic shown before.
    EXPECT_EQ(canvas.CallsOf(vcl::RecordingCanvas::Op::FillRect).size(), 1u);

    viewer.LoadTopic(11);
    canvas.Clear();
    viewer.DrawPage(canvas, 473, 408);
    auto texts = canvas.CallsOf(vcl::RecordingCanvas::Op::TextOut);
    ASSERT_FALSE(texts.empty());
    // Topic 11 has no escapes, so this blue can only be the one topic 12 left behind, carried
    // through two more loads.
    EXPECT_EQ(texts[0].font.Color, vcl::clBlue);
}

TEST_F(HelpFile, MissingHelpFileIsAnInputOutputErrorAndKeepsTheShownTopic) {
    HelpViewer viewer(dir.path(), kProcHelpCapacity);
    viewer.LoadTopic(11);
    // Moving off page 0 first lets the last check tell a kept page from one that was reset.
    ASSERT_TRUE(viewer.PageForward());
    std::filesystem::remove(dir / "vd600.hlp");
    EXPECT_THROW(viewer.LoadTopic(10), rtl::InOutError);
    EXPECT_EQ(viewer.Lines().size(), 19u);
    EXPECT_EQ(viewer.Page(), 1);
}

TEST_F(HelpFile, WindowPagesWithItsKeysAndButtons) {
    TForm2 form(dir.path(), kProcHelpCapacity);
    EXPECT_EQ(form.Caption(), W("Подсказка"));
    EXPECT_EQ(form.ClientWidth(), 473);
    EXPECT_EQ(form.ClientHeight(), 408);
    EXPECT_TRUE(form.StaysOnTop());
    EXPECT_TRUE(form.KeyPreview());
    EXPECT_EQ(form.SpeedButton1().Caption(), W("Назад"));
    EXPECT_EQ(form.SpeedButton2().Caption(), W("Вперед"));

    form.ShowTopic(11);
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Viewer().Lines().size(), 19u);
    struct Step {
        uint16_t key;
        int page;
    };
    // 19 lines: one page forward (to the empty page) and no further; back stops at 0.
    const Step steps[] = {
        {vcl::VK_DOWN, 1}, {vcl::VK_DOWN, 1}, {vcl::VK_UP, 0}, {vcl::VK_UP, 0}, {vcl::VK_DOWN, 1}};
    // The repeated keys try both limits: the second Down stays on page 1 and the second Up on page
    // 0.
    for (const Step& s : steps) {
        form.SendKey(s.key);
        EXPECT_EQ(form.Viewer().Page(), s.page);
    }
    form.SpeedButton1().Click();
    EXPECT_EQ(form.Viewer().Page(), 0);
    form.SpeedButton2().Click();
    EXPECT_EQ(form.Viewer().Page(), 1);
    // Opening another topic starts at its first page.
    form.ShowTopic(10);
    EXPECT_EQ(form.Viewer().Page(), 0);
    form.Hide();
}

}  // namespace
}  // namespace vd::common
