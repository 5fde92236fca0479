// vdcheck: compares the installation in the current folder with its manifest "vd.dat".
#include "install/vdcheck/prgrtst.h"
#include "platform/rtl/cmdline.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"

int main(int argc, char** argv) {
    using namespace vd;
    if (!rtl::OptionsKnown(argc, argv, {}, true,
                           "usage: vdcheck   (compares the installation in the current folder "
                           "with its manifest vd.dat)"))
        return rtl::ExitUnknownOption;
    vcl::Application app(argc, argv, rtl::W("Проверка"));
    app.CreateForm<check::TForm1>();
    return app.Run();
}
