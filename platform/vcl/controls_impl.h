// What the controls' and forms' code over Qt shares and the users of the window layer never
// see: Qt's mouse buttons, alignments and host paths in the layer's own terms.
#pragma once
#include <QImage>
#include <Qt>
#include <filesystem>
#include <string>

#include "platform/rtl/codepage.h"
#include "platform/vcl/controls.h"

namespace vd::vcl::detail {

inline TMouseButton ButtonOf(Qt::MouseButton b) {
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

inline std::string HostToCp1251(const std::filesystem::path& p) {
    return rtl::Utf8ToCp1251(p.string());
}

inline Qt::Alignment QtAlign(TAlignment a) {
    switch (a) {
        case taRightJustify:
            return Qt::AlignRight | Qt::AlignVCenter;
        case taCenter:
            return Qt::AlignCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Gives a back buffer the size w x h, keeping what was drawn in it and filling new room with
// fill; a size the toolkit cannot allocate leaves no buffer.
void ResizeBuffer(QImage& buffer, int w, int h, TColor fill);

}  // namespace vd::vcl::detail
