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
        WriteModelHrm(*m, out, ClockSeed());
        return ExitOk;
    } catch (const rtl::InOutError& e) {
        err << e.what() << '\n';
        return ExitInOut;
    }
}

}  // namespace vd::proc
