/*
 * Turns one interchange file into a chromatogram inside a section folder and maps the outcome to
 * an exit status: a refusal gives ExitDeclined, an exception gives ExitInOut.
 */
#include "proc/headless/import_step.h"

#include <memory>
#include <ostream>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "proc/core/config.h"
#include "proc/interchange/aia_convert.h"

namespace vd::proc {

int ImportCommand(const HeadlessArgs& args, std::ostream& out, std::ostream& err) {
    try {
        fs::path section = args.ImportFolder;
        // The settings are read only when no folder is named, so a run with an explicit folder
        // does not depend on them.
        if (section.empty()) {
            auto st = std::make_unique<ProcState>();
            StartUpConfiguration(*st, rtl::CurrentDir());
            section = DataDirPath(st->files);
        }
        const ImportResult r = ImportAia(args.Import, section);
        if (!r) {
            err << rtl::Cp1251ToUtf8(r.Refusal) << '\n';
            return ExitDeclined;
        }
        out << (rtl::Resolve(section) / rtl::HostPathOf(r.FileName)).string() << '\n' << std::flush;
        return ExitOk;
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return ExitInOut;
    }
}

}  // namespace vd::proc
