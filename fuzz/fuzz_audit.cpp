// The log of changes of any content: read, appended to, and read again.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/rtl/audit.h"
#include "platform/rtl/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace vd::rtl;
    using vd::fuzz::Check;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto log = vd::fuzz::Scratch("audit") / "audit.log";
    WriteAll(log, bytes);
    const AuditLog before = ReadAuditLog(log);
    // Every record read is one the writer would write again.
    for (const AuditRecord& r : before.Records) Check(ParseAuditRecord(FormatAuditRecord(r)).has_value());
    const AuditRecord added{"2026-12-20T19:38:01Z", "fuzz", "u", "changed", "-",
                            std::string(64, '0'), "/f"};
    AppendAuditRecord(log, added);
    const AuditLog after = ReadAuditLog(log);
    // Whatever the log held, the new record comes out whole and last, and nothing read
    // before is lost.
    Check(after.Records.size() == before.Records.size() + 1);
    Check(after.Records.back().File == "/f" && after.Records.back().After == added.After);
    (void)AuditReviewLines(ReviewAuditLog(log));
    return 0;
}
