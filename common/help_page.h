// The help text and its pages: topic lookup in "vd600.hlp", paging, and the colour runs of a
// page. No window here, so the same rules serve both programs and can be checked as numbers.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vd::vcl {
class TCanvas;
}

namespace vd::common {

inline constexpr int kHelpLinesPerPage = 19;
inline constexpr std::size_t kHelpLineWidth = 64;
// A page whose first line would be 238 or beyond is left blank.
inline constexpr int kHelpLastLine = 238;
inline constexpr int kHelpLineHeight = 18;
inline constexpr int kHelpMargin = 6;
// The buttons live in the bottom strip, which the page never paints over.
inline constexpr int kHelpButtonStrip = 20;

// Capacities of the line table in the two programs.
inline constexpr std::size_t kProcHelpCapacity = 256;
inline constexpr std::size_t kAcqHelpCapacity = 80;

// The escape letter after "@"; any other letter leaves the colour as it is.
enum class HelpColour : char { Black = 'k', Blue = 'b', Green = 'g', Red = 'r' };

// One piece of a line drawn in one colour at (X, Y) of the client area.
struct HelpRun {
    int X = 0;
    int Y = 0;
    std::string Text;  // cp1251
    HelpColour Colour = HelpColour::Black;
    friend bool operator==(const HelpRun&, const HelpRun&) = default;
};

using TextWidthFn = std::function<int(std::string_view)>;

// Lines of topic n of an open help file: after the line that is exactly "#n", up to the next
// line beginning with "#"; each cut to 64 characters, at most capacity of them kept.
std::vector<std::string> ReadHelpTopic(const std::filesystem::path& helpFile, int n,
                                       std::size_t capacity);

// The runs of one page. The colour comes in as it was left by the last drawing and goes out
// as this page leaves it: the viewer keeps one colour across lines, pages and openings.
std::vector<HelpRun> LayoutHelpPage(const std::vector<std::string>& lines, int page,
                                    HelpColour& colour, const TextWidthFn& textWidth);

bool CanPageBack(int page);
bool CanPageForward(std::size_t lineCount, int page);

// What the viewer holds between its events: the topic's lines, the page, the colour.
class HelpViewer {
public:
    HelpViewer(std::filesystem::path workDir, std::size_t capacity);

    // Throws rtl::InOutError when the help file cannot be opened; the shown topic then stays.
    void LoadTopic(int n);
    bool PageBack();     // false when already on the first page
    bool PageForward();  // false when no further page is allowed
    // Paints the client area (width x height) on the canvas: white but for the button strip,
    // then the runs of the current page in the window's font.
    void DrawPage(vcl::TCanvas& canvas, int width, int height);

    const std::vector<std::string>& Lines() const { return lines_; }
    int Page() const { return page_; }
    HelpColour Colour() const { return colour_; }
    std::size_t Capacity() const { return capacity_; }
    const std::filesystem::path& WorkDir() const { return workDir_; }

private:
    std::filesystem::path workDir_;
    std::size_t capacity_;
    std::vector<std::string> lines_;
    int page_ = 0;
    HelpColour colour_ = HelpColour::Black;
};

}  // namespace vd::common
