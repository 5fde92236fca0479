// The working folder's lock around a change the database windows make to its files.
#pragma once
#include <filesystem>
#include <functional>

namespace vd::proc {

// Runs `change` holding the lock of the working folder; when another program keeps it past
// the usual wait, says so in a box and changes nothing (false).
bool WithFolderLock(const std::filesystem::path& workDir, const std::function<void()>& change);

}  // namespace vd::proc
