/*
 * The lock lives until the function returns, so it covers the whole of the change, and the result
 * tells whether the change ran.
 */
#include "folder_lock.h"

#include "platform/rtl/rtl.h"
#include "platform/vcl/dialogs.h"

namespace vd::proc {

bool WithFolderLock(const std::filesystem::path& workDir, const std::function<void()>& change) {
    const rtl::FileLock lock(rtl::FolderLockPath(workDir), rtl::FolderWait);
    if (!lock.Held()) {
        vcl::Dialogs::Information(rtl::W("Папка занята другой обработкой"));
        return false;
    }
    change();
    return true;
}

}  // namespace vd::proc
