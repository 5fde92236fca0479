// Topic lookup, paging and the colour runs of the help viewer.
#include "help_page.h"

#include <algorithm>
#include <utility>

#include "platform/rtl/rtl.h"
#include "platform/vcl/canvas.h"

namespace vd::common {

namespace {

// These letters are the values of the HelpColour enumerators, so the cast in LayoutHelpPage can
// only produce a named colour. A new colour has to be added here, in the enum and in ToColor.
bool IsColourLetter(char c) {
    return c == 'b' || c == 'g' || c == 'k' || c == 'r';
}

vcl::TColor ToColor(HelpColour c) {
    switch (c) {
        case HelpColour::Blue:
            return vcl::clBlue;
        case HelpColour::Green:
            return vcl::clGreen;
        case HelpColour::Red:
            return vcl::clRed;
        case HelpColour::Black:
            break;
    }
    return vcl::clBlack;
}

}  // namespace

std::vector<std::string> ReadHelpTopic(const std::filesystem::path& helpFile, int n,
                                       std::size_t capacity) {
    rtl::TextReader in(helpFile);
    const std::string header = "#" + rtl::Str(static_cast<int64_t>(n));
    std::vector<std::string> lines;
    bool found = false;
    while (!in.Eof()) {
        std::string line = in.ReadLine();
        if (!found) {
            // The whole line must match, so for topic 2 the lines "#20" and "#2x" are passed over.
            // A topic that is absent gives an empty result.
            found = line == header;
            continue;
        }
        if (!line.empty() && line[0] == '#') break;
        // Lines past the capacity are read and dropped, as the table has no room for them.
        if (lines.size() < capacity) lines.push_back(line.substr(0, kHelpLineWidth));
    }
    return lines;
}

std::vector<HelpRun> LayoutHelpPage(const std::vector<std::string>& lines, int page,
                                    HelpColour& colour, const TextWidthFn& textWidth) {
    std::vector<HelpRun> runs;
    const int first = page * kHelpLinesPerPage;
    // Page 12 starts at index 228 and is laid out in full; page 13 would start at 247 and is
    // blank, with the colour untouched.
    if (first >= kHelpLastLine) return runs;
    for (int index = first; index < first + kHelpLinesPerPage; ++index) {
        if (index >= static_cast<int>(lines.size())) break;
        std::string_view rest = lines[static_cast<std::size_t>(index)];
        int x = kHelpMargin;
        const int y = kHelpLineHeight * (index - first) + kHelpMargin;
        auto put = [&](std::string_view text) {
            // An escape at the start of a line leaves nothing before it, and no run is made for
            // that.
            if (text.empty()) return;
            runs.push_back(HelpRun{x, y, std::string(text), colour});
            x += textWidth(text);
        };
        for (std::size_t at = rest.find('@'); at != std::string_view::npos; at = rest.find('@')) {
            put(rest.substr(0, at));
            if (at + 1 < rest.size() && IsColourLetter(rest[at + 1]))
                colour = static_cast<HelpColour>(rest[at + 1]);
            // The min covers a lone "@" ending the line, where removing two characters would run
            // past the end of the view.
            rest.remove_prefix(std::min(rest.size(), at + 2));
        }
        put(rest);
    }
    return runs;
}

bool CanPageBack(int page) {
    return page > 0;
}

bool CanPageForward(std::size_t lineCount, int page) {
    // The division drops the remainder: 18 lines give -1 and stay on page 0, 19 give 0 and allow
    // page 1, 38 give 1 and allow page 2.
    return static_cast<int>(lineCount) / kHelpLinesPerPage - 1 >= page;
}

HelpViewer::HelpViewer(std::filesystem::path workDir, std::size_t capacity)
    : workDir_(std::move(workDir)), capacity_(capacity) {}

void HelpViewer::LoadTopic(int n) {
    rtl::ChDir(workDir_);
    // The topic is read into a local first, so an exception leaves both the page and the lines as
    // they were.
    auto lines = ReadHelpTopic(rtl::Resolve(workDir_ / "vd600.hlp"), n, capacity_);
    page_ = 0;
    lines_ = std::move(lines);
}

bool HelpViewer::PageBack() {
    if (!CanPageBack(page_)) return false;
    --page_;
    return true;
}

bool HelpViewer::PageForward() {
    if (!CanPageForward(lines_.size(), page_)) return false;
    ++page_;
    return true;
}

void HelpViewer::DrawPage(vcl::TCanvas& canvas, int width, int height) {
    canvas.Brush.Color = vcl::clWhite;
    canvas.Brush.Style = vcl::bsSolid;
    canvas.FillRect(vcl::Rect(0, 0, width, height - kHelpButtonStrip));
    canvas.Font.Name = "Arial";
    // The font is set before the layout, because the text widths that place the runs are measured
    // on this canvas.
    canvas.Font.SetHeight(16);
    canvas.Font.Orientation = 0;
    auto runs = LayoutHelpPage(lines_, page_, colour_,
                               [&](std::string_view t) { return canvas.TextWidth(t); });
    for (const HelpRun& run : runs) {
        canvas.Font.Color = ToColor(run.Colour);
        canvas.TextOut(run.X, run.Y, run.Text);
    }
}

}  // namespace vd::common
