/*
 * Makes the whole review of the log before printing, then takes the exit status from its count of
 * flagged files; an input or output error goes to err as text.
 */
#include "proc/headless/audit_list.h"

#include <ostream>

#include "platform/rtl/audit.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"

namespace vd::proc {

int PrintAuditReview(const std::filesystem::path& workDir, const std::filesystem::path& file,
                     std::ostream& out, std::ostream& err) {
    try {
        // Without a file the filter stays empty; a given one is resolved and put through
        // AuditPathOf first.
        const std::string only = file.empty() ? std::string() : rtl::AuditPathOf(rtl::Resolve(file));
        const rtl::AuditReview review = rtl::ReviewAuditLog(workDir / rtl::AuditLogName, only);
        if (review.Entries.empty()) out << "Записей нет.\n";
        for (const std::string& line : rtl::AuditReviewLines(review)) out << line << '\n';
        out << std::flush;
        return review.FlaggedFiles > 0 ? 1 : 0;
    } catch (const rtl::InOutError& e) {
        err << e.what() << '\n';
        return 2;
    }
}

}  // namespace vd::proc
