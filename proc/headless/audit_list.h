// vdproc --audit [FILE]: the log of changes of the working folder, newest first, with each
// file checked against its last record.
#pragma once
#include <filesystem>
#include <iosfwd>

namespace vd::proc {

// The list on out (UTF-8); 0 when every file is as its last record says, 1 when one was
// changed outside the programs or is gone, 2 when the log cannot be read.
int PrintAuditReview(const std::filesystem::path& workDir, const std::filesystem::path& file,
                     std::ostream& out, std::ostream& err);

}  // namespace vd::proc
