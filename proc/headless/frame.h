// Off-screen drawing of the headless run's frame. Its fonts and painter are the window
// toolkit's, and mapping that toolkit costs more than a whole run without pictures, so it sits
// in a module of its own (vdframe.so beside the program) that the command loads only when its
// settings ask for pictures. The table of entries is plain functions: the module keeps its own
// copies of the libraries it is built from, and only the canvas crosses over.
#pragma once
#include <cstdint>

#include "platform/vcl/canvas.h"

namespace vd::proc {

struct FrameToolkit {
    // Makes the toolkit's application object (platform "offscreen" unless one is chosen) and
    // takes the toolkit's own options (-platform, -display ...) out of argc/argv, which must
    // outlive it. Returns it for Stop.
    void* (*Start)(int* argc, char** argv);
    void (*Stop)(void* application);
    // Paints width x height pixels over the button face with paint(canvas, context), then
    // stores them row by row from the top, 0xRRGGBB, into pixels (width * height of them).
    // An exception of paint leaves through Draw.
    void (*Draw)(int width, int height, void (*paint)(vcl::TCanvas&, void*), void* context,
                 std::uint32_t* pixels);
};

// The module's file beside the program, and its one exported name: a function without
// arguments that returns the table.
inline constexpr const char* FrameModuleFile = "vdframe.so";
inline constexpr const char* FrameModuleEntry = "VdFrameToolkit";

// The same entries linked into the caller (the tests and the module itself).
const FrameToolkit& LinkedFrameToolkit();

}  // namespace vd::proc
