// The headless command's entry and its frames. The frames are drawn by the frame toolkit,
// which the program loads from its module beside it only when its settings ask for pictures.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <future>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "proc/core/config.h"
#include "proc/core/drawing.h"
#include "proc/headless/headless.h"

namespace vd::proc {

namespace {

void PaintFrame(vcl::TCanvas& canvas, void* st) {
    Repaint(canvas, *static_cast<ProcState*>(st));
}

}  // namespace

pictures::Bitmap RenderPaintBox(const FrameToolkit& toolkit, ProcState& st, int width,
                                int height) {
    pictures::Bitmap b(width, height);
    toolkit.Draw(width, height, PaintFrame, &st, b.Pixels.data());
    return b;
}

fs::path ProgramFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw rtl::InOutError("/proc/self/exe", ec.value(), "open");
    return self.parent_path();
}

namespace {

// The module stays loaded to the end of the process: the toolkit it maps keeps handlers and
// threads of its own that must not lose their code.
const FrameToolkit& LoadFrameToolkit(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) throw rtl::InOutError(file.string(), errno, "open");
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) throw std::runtime_error(std::string("vdproc: ") + ::dlerror());
    using Entry = const FrameToolkit* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, FrameModuleEntry));
    if (!entry) {
        throw std::runtime_error("vdproc: " + file.string() + " has no " + FrameModuleEntry);
    }
    return *entry();
}

// Whether the working folder's settings ask for pictures. Unreadable settings ask for none
// here: the run itself tells what is wrong with them.
bool PicturesTicked() {
    try {
        rtl::TextReader r(SpaceFile(rtl::CurrentDir(), "pictfms"));
        const PictureFormats f = ParsePictFormats(r.ReadLine());
        return f.Bmp || f.Jpg || f.Gif;
    } catch (const rtl::InOutError&) {
        return false;
    }
}

// The toolkit of one command: loaded and started at the first frame, stopped at the end.
class FrameSession {
public:
    FrameSession(int& argc, char** argv) : argc_(argc), argv_(argv) {}
    ~FrameSession() {
        if (application_) toolkit_->Stop(application_);
    }
    FrameSession(const FrameSession&) = delete;
    FrameSession& operator=(const FrameSession&) = delete;

    // Maps the module on a thread of its own while the run computes and waits for the disk,
    // so that the first frame finds it loaded; a failure to load is told at that frame.
    void LoadAhead() {
        try {
            ahead_ = std::async(std::launch::async,
                                [] { return &LoadFrameToolkit(ProgramFolder() / FrameModuleFile); });
        } catch (const std::system_error&) {
            // No thread to spare: the module is loaded at the first frame.
        }
    }

    const FrameToolkit& Started() {
        if (!toolkit_) {
            toolkit_ = ahead_.valid() ? ahead_.get()
                                      : &LoadFrameToolkit(ProgramFolder() / FrameModuleFile);
            application_ = toolkit_->Start(&argc_, argv_);
        }
        return *toolkit_;
    }

private:
    int& argc_;
    char** argv_;
    std::future<const FrameToolkit*> ahead_;  // waited for when it goes unused
    const FrameToolkit* toolkit_ = nullptr;
    void* application_ = nullptr;
};

// The toolkit takes its own options (-platform, -display ...) out of the command line when
// its application is made; a command line that may hold one has it made first, as always.
bool MayHoldToolkitOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view s = argv[i];
        // The batch's runs are forked from this process, which must not have made it then.
        if (s == "--batch" || s == "--jobs") {
            ++i;
            continue;
        }
        if (s.starts_with('-') && s != "--process" && s != "--yes" && s != "--model" &&
            s != "--json" && s != "--csv")
            return true;
    }
    return false;
}

}  // namespace

int RunHeadless(int argc, char** argv, const HeadlessExtras& extras) {
    FrameSession frames(argc, argv);
    if (MayHoldToolkitOptions(argc, argv)) {
        try {
            frames.Started();
        } catch (const std::exception& e) {
            std::cerr << e.what() << '\n';
            return ExitInOut;
        }
    } else if (PicturesTicked()) {
        frames.LoadAhead();
    }
    return ProcessFiles(ParseHeadlessArgs(argc, argv), std::cout, std::cerr,
                        [&]() -> const FrameToolkit& { return frames.Started(); }, extras);
}

}  // namespace vd::proc
