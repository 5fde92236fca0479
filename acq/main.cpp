// vdacq: the acquisition program. Options for running without an operator:
//   --grab FILE MS   saves a picture of the main window MS milliseconds after the start
// SIGTERM closes the program as its window's close does, answering its question with OK.
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "acq/acq_state.h"
#include "acq/ui/acq_windows.h"
#include "acq/ui/vd600u1.h"
#include "platform/board/board.h"
#include "platform/machine/machine.h"
#include "platform/rtl/cmdline.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"

using namespace vd;

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnTerm(int) {
    gStop = 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (!rtl::OptionsKnown(argc, argv, {{"--grab", 2}}, true, "usage: vdacq [--grab FILE.png MS]"))
        return rtl::ExitUnknownOption;
    std::string grabFile;
    int grabMs = 0;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--grab") == 0 && i + 2 < argc) {
            grabFile = argv[i + 1];
            grabMs = std::atoi(argv[i + 2]);
            i += 2;
        }
    vcl::Application app(argc, argv, rtl::W("ВД-6. Прием."));

    acq::AcqState st;
    st.WorkDir = rtl::CurrentDir();
    rtl::StartAuditTrail("vdacq", st.WorkDir);
    std::unique_ptr<machine::Pc> pc;
    std::unique_ptr<board::BoardPorts> ports;
    try {
        pc = machine::Pc::OpenFromEnv();
        st.Memory = pc->Memory();
        ports = std::make_unique<board::BoardPorts>(*pc);
        st.Port = &ports->Port();
    } catch (const std::exception& e) {
        // Without ports the board reads as absent, and the start-up says so.
        vcl::Dialogs::ShowException(e);
    }

    acq::AcqWindows w;
    acq::CreateAcqWindows(app, st, w);

    std::signal(SIGTERM, OnTerm);
    std::signal(SIGINT, OnTerm);
    std::unique_ptr<vcl::NonInteractiveAnswers> closing;
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, [&] {
        if (!gStop) return;
        gStop = 0;
        closing = std::make_unique<vcl::NonInteractiveAnswers>(
            [](const vcl::BoxRequest& r) { std::fprintf(stderr, "%s\n", r.textUtf8.c_str()); });
        vcl::SetAnswerer(closing.get());
        w.Main->Close();
    });
    stopPoll.start(100);
    // A window system that activates nothing (the offscreen platform) still gets the
    // conditions loaded as an activation would load them.
    QTimer::singleShot(200, [&] {
        if (!w.Main->isActiveWindow()) w.Main->SimulateActivate();
    });
    if (!grabFile.empty())
        QTimer::singleShot(grabMs, [&] {
            QPixmap pic = w.Main->grab();
            if (!pic.save(QString::fromStdString(grabFile), "PNG"))
                std::fprintf(stderr, "vdacq: cannot save %s\n", grabFile.c_str());
        });
    return app.Run();
}
