// The off-screen paint box of the headless run, and the command's entry with its Qt
// application (needed for the fonts of the frame's texts, and made only for them).
#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

#include "platform/vcl/canvas.h"
#include "platform/vcl/qtcanvas.h"
#include "proc/core/drawing.h"
#include "proc/headless/headless.h"

namespace vd::proc {

pictures::Bitmap RenderPaintBox(ProcState& st, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(vcl::ToQColor(vcl::clBtnFace));
    {
        vcl::QtCanvas canvas(&image);
        Repaint(canvas, st);
    }
    pictures::Bitmap b(width, height);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) b.At(x, y) = row[x] & 0xFFFFFFu;
    }
    return b;
}

namespace {

// Standard error carries the run's boxes and errors only: the toolkit's notes about its
// environment (runtime folders, fonts) are not the user's business here.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << msg.toStdString() << '\n';
}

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
        if (s.starts_with('-') && s != "--process" && s != "--yes" && s != "--json" &&
            s != "--csv")
            return true;
    }
    return false;
}

}  // namespace

int RunHeadless(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(QuietQt);
    std::unique_ptr<QGuiApplication> app;
    const auto prepare = [&] {
        if (!QCoreApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
    };
    if (MayHoldToolkitOptions(argc, argv)) prepare();
    return ProcessFiles(ParseHeadlessArgs(argc, argv), std::cout, std::cerr, prepare);
}

}  // namespace vd::proc
