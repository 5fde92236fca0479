// The chromatogram file as the processing program uses it: the format itself lives in
// formats/; here its names join the engine's namespace and the marking is saved from the
// peak table.
#pragma once
#include "formats/hrm_file.h"
#include "proc/core/state.h"

namespace vd::proc {

namespace fs = std::filesystem;

using formats::AcquisitionTailTime;
using formats::ChannelFactorWord;
using formats::ChannelLetterOf;
using formats::DecodeChannelFactor;
using formats::DecodeFrequency;
using formats::EncodeFrequency;
using formats::FactorRounding;
using formats::FileNumberOf;
using formats::HrmFile;
using formats::HrmHeaderWords;
using formats::HrmMinWords;
using formats::HrmParts;
using formats::HrmRecordWords;
using formats::HrmStatus;
using formats::HrmWord;
using formats::InvertHrmFile;
using formats::MarkRecord;
using formats::NextCopyName;
using formats::ReadHrmFile;
using formats::ReadRunNote;
using formats::SaveRunNote;
using formats::WriteHrmCopy;
using formats::WriteHrmFile;
using enum formats::HrmWord;

// Stores the marking of peaks 1..Count (see formats::SaveMarking).
void SaveMarking(const fs::path& path, const PeakTable& peaks, double vZoom, int16_t filterTimeMs);

}  // namespace vd::proc
