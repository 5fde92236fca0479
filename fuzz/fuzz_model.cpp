// Model files and the acquisition settings the model chromatogram takes its header from, of
// any content. The input is cut at the byte 0x1E into the model, "rsv.dat" and "regim.dat";
// files past the last cut are missing. A model either reads or ends with the input/output
// error; one that reads gives a curve within its arrays, draws, is written and read back as
// it was, and writes a chromatogram that reads back whole.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "formats/hrm_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/canvas.h"
#include "proc/modeling/model.h"
#include "proc/modeling/model_draw.h"

namespace {

namespace fs = std::filesystem;
using namespace vd;
using namespace vd::proc;
using vd::fuzz::Check;

const char* const Files[] = {"m.mod", "space/rsv.dat", "space/regim.dat"};
constexpr char Cut = '\x1E';
// Chromatograms longer than this are not written: the samples add nothing the reader has
// not seen, and each input must stay fast.
constexpr std::size_t SamplesWritten = 100000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const fs::path dir = vd::fuzz::Scratch("model");
    std::error_code ec;
    for (const char* file : Files) fs::remove(dir / file, ec);
    fs::create_directories(dir / "space");
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const char* file : Files) {
        const std::size_t cut = input.find(Cut);
        rtl::WriteAll(dir / file, input.substr(0, cut));
        if (cut == std::string_view::npos) break;
        input.remove_prefix(cut + 1);
    }

    auto m = std::make_unique<ModelData>();
    try {
        LoadModel(*m, dir / "m.mod");
    } catch (const rtl::InOutError&) {
        return 0;
    }
    Check(m->ModelLength > 0);
    Check(m->Table.size() <= std::size_t(ModelTableRows));
    Check(m->SamplesPerPoint >= 1 && m->ModelPoints <= ModelCurvePoints);

    vcl::RecordingCanvas canvas(600, 454);
    m->ModelBaseRow = ModelBaseRowAt(ModelPlotOf(600, 454), 0.75);
    DrawModel(canvas, *m, 600, 454, 0);

    WriteModelFile(dir / "copy.mod", ModelFileOf(*m));
    const ModelFile again = ReadModelFile(dir / "copy.mod");
    Check(again.Length == m->ModelLength && again.Interval == m->ModelInterval);
    Check(again.Peaks.size() == m->Table.size());

    try {
        ReadModelAcquisitionSettings(*m, dir / "space");
    } catch (const rtl::InOutError&) {
        return 0;
    }
    const std::size_t samples = std::size_t(m->ModelPoints) * m->SamplesPerPoint;
    if (samples > SamplesWritten) return 0;
    WriteModelHrm(*m, dir / "H1A.HRM", 1);
    const formats::HrmFile h = formats::ReadHrmFile(dir / "H1A.HRM");
    Check(h.Status == formats::HrmStatus::Ok || samples + 27 < std::size_t(formats::HrmMinWords));
    if (h.Status == formats::HrmStatus::Ok) Check(h.SampleCount == int32_t(samples));
    return 0;
}
