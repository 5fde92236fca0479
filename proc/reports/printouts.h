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

// "tabl.txt" (a single chromatogram, then the passport "pasp.txt") or "arc.txt" (a series).
void PrintTableAndPassport(const ProgramFiles& files, int dpiX, PageStream& pages);

// The shown part of the open chromatogram.
void PrintPicture(ProcState& st, int dpiX, int dpiY, PageStream& pages);

}  // namespace vd::proc
