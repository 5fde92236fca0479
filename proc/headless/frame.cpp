// The frame toolkit over Qt Gui: an offscreen application for the fonts, a QImage and the
// QtCanvas. No widgets: the frame is a picture, not a window.
#include "proc/headless/frame.h"

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <iostream>

#include "platform/vcl/qtcanvas.h"

namespace vd::proc {

namespace {

// Standard error carries the run's boxes and errors only: the toolkit's notes about its
// environment (runtime folders, fonts) are not the user's business here.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << msg.toStdString() << '\n';
}

void* Start(int* argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(QuietQt);
    return new QGuiApplication(*argc, argv);
}

void Stop(void* application) {
    delete static_cast<QGuiApplication*>(application);
}

void Draw(int width, int height, void (*paint)(vcl::TCanvas&, void*), void* context,
          std::uint32_t* pixels) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(vcl::ToQColor(vcl::clBtnFace));
    {
        vcl::QtCanvas canvas(&image);
        paint(canvas, context);
    }
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) *pixels++ = row[x] & 0xFFFFFFu;
    }
}

}  // namespace

const FrameToolkit& LinkedFrameToolkit() {
    static constexpr FrameToolkit toolkit{Start, Stop, Draw};
    return toolkit;
}

}  // namespace vd::proc
