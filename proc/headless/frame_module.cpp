// The loadable frame module: its one visible name hands out the entries it is built with.
#include "proc/headless/frame.h"

extern "C" __attribute__((visibility("default"))) const vd::proc::FrameToolkit* VdFrameToolkit() {
    return &vd::proc::LinkedFrameToolkit();
}
