// The model command: what the modeling window's F4 writes, into the file named.
#include "proc/headless/model_command.h"

#include <memory>
#include <ostream>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "proc/headless/headless.h"
#include "proc/modeling/model.h"

namespace vd::proc {

namespace {

// The noise of the command follows from the model file alone, so the same model gives the
// same chromatogram each time: a file for checking a method can be made again.
uint32_t SeedOf(std::string_view bytes) {
    uint32_t h = 2166136261u;
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

}  // namespace

int WriteModelCommand(const std::filesystem::path& modelFile, const std::filesystem::path& out,
                      std::ostream& err) {
    try {
        auto m = std::make_unique<ModelData>();
        ReadModelAcquisitionSettings(*m, rtl::Resolve(rtl::CurrentDir() / "space"));
        LoadModel(*m, rtl::Resolve(modelFile));
        if (const int row = CheckModelTable(m->Table)) {
            err << rtl::Cp1251ToUtf8(FixRowText(row)) << '\n';
            return ExitEmptyFile;
        }
        WriteModelHrm(*m, out, SeedOf(rtl::ReadAll(rtl::Resolve(modelFile))));
        return ExitOk;
    } catch (const rtl::InOutError& e) {
        err << e.what() << '\n';
        return ExitInOut;
    }
}

}  // namespace vd::proc
