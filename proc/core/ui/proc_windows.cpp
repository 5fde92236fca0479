// The box of the commands that later work brings.
#include "proc/core/ui/proc_windows.h"

#include "platform/rtl/codepage.h"
#include "platform/vcl/dialogs.h"

namespace vd::proc {

std::string NotYetAvailableText() {
    return rtl::W("Эта функция будет доступна позже");
}

void SayNotYetAvailable() {
    vcl::Dialogs::Information(NotYetAvailableText());
}

}  // namespace vd::proc
