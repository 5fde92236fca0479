// Interchange files of any content through the reader and, when taken, through the conversion
// into a chromatogram and the writer: nothing may crash or allocate beyond the file's size,
// and what is taken must convert and write back with its values.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "proc/interchange/aia_convert.h"
#include "proc/interchange/aia_file.h"

using vd::fuzz::Check;
using namespace vd::proc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const AiaReadResult r = ReadAiaBytes(bytes);
    if (!r.Run) {
        Check(!r.Detail.empty());
        return 0;
    }
    const AiaRun& run = *r.Run;
    Check(!run.Values.empty() && run.Values.size() <= AiaMaxValues);
    Check(run.SamplingInterval > 0);
    const HrmConversion h = ToHrm(run);
    if (!h.Refusal) {
        Check(h.Samples.size() >= run.Values.size());
        const int16_t att = h.Parts.Header[vd::formats::WordAttenuation];
        Check(att > 0);
    }
    const AiaReadResult back = ReadAiaBytes(AiaBytes(run));
    Check(back.Run && back.Run->Values.size() == run.Values.size());
    return 0;
}
