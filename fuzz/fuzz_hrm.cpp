// Chromatogram files of any content through the reader and, where the sections fit, through
// the three rewriters: each must keep the samples and produce a file that reads back.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/rtl/rtl.h"
#include "proc/core/hrm_file.h"

namespace {

namespace fs = std::filesystem;
using namespace vd::proc;

const fs::path& ScratchFolder() {
    return vd::fuzz::Scratch("hrm");
}

using vd::fuzz::Check;

// The samples as the file holds them, right after the header, read without the reader.
std::vector<int16_t> SamplesOnDisk(const fs::path& file, int32_t count) {
    const std::string bytes = vd::rtl::ReadAll(file);
    std::vector<int16_t> w;
    for (int32_t k = 0; k < count; ++k) {
        const std::size_t at = 2 * (std::size_t(HrmHeaderWords) + k);
        if (at + 1 >= bytes.size()) break;
        w.push_back(static_cast<int16_t>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
    }
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const fs::path dir = ScratchFolder();
    const fs::path file = dir / "H1A.HRM";
    vd::rtl::WriteAll(file, std::string(reinterpret_cast<const char*>(data), size));

    HrmFile h = ReadHrmFile(file, true);
    Check(h.FileWords == int64_t(size / 2));
    Check(h.Empty == (h.Status != HrmStatus::Ok));
    if (h.Status == HrmStatus::TooShort || h.Status == HrmStatus::BadLayout) {
        try {
            InvertHrmFile(file);
            Check(false);  // a file whose sections do not fit is never rewritten
        } catch (const vd::rtl::InOutError&) {
        }
        return 0;
    }
    Check(h.SampleCount + 21 + h.NoteLength + 3 * h.MarkCount == h.FileWords);
    Check(h.Samples.size() == std::size_t(h.SampleCount));
    Check(h.RunNote.size() == std::size_t(h.NoteLength));

    SaveRunNote(file, "note");
    // A shorter note can leave the file under the least length of a chromatogram: it is then
    // empty to every reader, but its samples must still stand where they stood.
    if (h.FileWords - h.NoteLength + 4 < HrmMinWords) {
        HrmFile n = ReadHrmFile(file, true);
        Check(n.Status == HrmStatus::TooShort && n.FileWords == h.FileWords - h.NoteLength + 4);
        Check(SamplesOnDisk(file, h.SampleCount) == h.Samples);
        return 0;
    }
    HrmFile n = ReadHrmFile(file, true);
    Check(n.Samples == h.Samples && n.RunNote == "note" && n.Marks == h.Marks &&
          n.TailFilterTime == h.TailFilterTime);

    PeakTable peaks;
    peaks.Count = 2;
    peaks.Start[1] = 1, peaks.End[1] = 2, peaks.Kind[1] = 'B';
    peaks.Start[2] = 2, peaks.End[2] = 3, peaks.Kind[2] = 'E';
    SaveMarking(file, peaks, 3.5, 400);
    HrmFile m = ReadHrmFile(file, true);
    // Two marks in place of M likewise.
    if (n.FileWords - 3 * n.MarkCount + 6 < HrmMinWords) {
        Check(m.Status == HrmStatus::TooShort && m.FileWords == n.FileWords - 3 * n.MarkCount + 6);
        Check(SamplesOnDisk(file, h.SampleCount) == h.Samples);
        return 0;
    }
    Check(m.Samples == h.Samples && m.MarkCount == 2 && m.TailFilterTime == 400 &&
          m.Header[WordZoomAtSave] == 3);

    InvertHrmFile(file);
    // Without its two marks the file may fall under the least length: it is then empty and
    // never rewritten again.
    if (m.FileWords - 6 < HrmMinWords) {
        Check(ReadHrmFile(file, true).Status == HrmStatus::TooShort);
        try {
            InvertHrmFile(file);
            Check(false);
        } catch (const vd::rtl::InOutError&) {
        }
        return 0;
    }
    InvertHrmFile(file);
    HrmFile i = ReadHrmFile(file, true);
    Check(i.Samples == h.Samples && i.MarkCount == 0 && i.RunNote == "note");
    Check(!fs::exists(dir / "z.hrm"));
    return 0;
}
