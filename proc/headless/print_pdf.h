// The headless run's printouts on the window toolkit's printer; linked into vdprocw only.
#pragma once
#include "proc/headless/headless.h"

namespace vd::proc {

fs::path PrintPdf(const fs::path& pdf, std::string_view titleCp1251,
                  const std::function<void(PageStream&, int dpiX, int dpiY)>& draw);

}  // namespace vd::proc
