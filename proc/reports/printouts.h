// The two printouts of the peak table: the table with the chromatogram's passport, and the
// shown part of the chromatogram with its marking and peak list, time running down the page.
// Both draw on the pages of a page stream at the printer's resolution.
#pragma once
#include "platform/vcl/canvas.h"
#include "proc/core/state.h"

namespace vd::proc {

// The pages of one document: the canvas of the current page, and the start of the next.
class PageStream {
public:
    virtual ~PageStream() = default;
    virtual vcl::TCanvas& Canvas() = 0;
    virtual void NewPage() = 0;
};

inline constexpr int PrintLinesPerPage = 70;

// The sizes of both printouts given in dots are those of a printer of up to 300 dots per inch;
// a finer printer multiplies them by its whole multiple of 300, so that the text, drawn at its
// size in points, still fits its cells and lines.
int DotScale(int dpi);

// "tabl.txt" of a single chromatogram, or "arc.txt" within a series (BatchSize 2 or more) and
// where the caller shows a finished series' summary; then, unless a series is going on, the
// passport "pasp.txt".
void PrintTableAndPassport(const ProgramFiles& files, int dpiX, PageStream& pages,
                           bool summary = false);

// The shown part of the open chromatogram.
void PrintPicture(ProcState& st, int dpiX, int dpiY, PageStream& pages);

}  // namespace vd::proc
