// setup: records the computer's speed class and makes the PC's start-up load the driver.
#include "install/setup/set_u1.h"
#include "platform/rtl/cmdline.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"

int main(int argc, char** argv) {
    using namespace vd;
    if (!rtl::OptionsKnown(argc, argv, {}, true,
                           "usage: setup   (run in the system's working folder; no options)"))
        return rtl::ExitUnknownOption;
    vcl::Application app(argc, argv, rtl::W("Установка программы Ведалит-6"));
    app.CreateForm<setup::TForm1>();
    return app.Run();
}
