// The kinds of change the programs name in the log of changes (platform/rtl/audit.h).
#pragma once
#include <string_view>

#include "platform/rtl/audit.h"

namespace vd::formats {

namespace ChangeKind {
inline constexpr std::string_view Changed = rtl::UnnamedChange;
inline constexpr std::string_view Marking = "marking";
inline constexpr std::string_view Passport = "passport";
inline constexpr std::string_view Inversion = "inversion";
inline constexpr std::string_view Calibration = "calibration";
inline constexpr std::string_view Method = "method";
inline constexpr std::string_view PassportCopy = "passport-copy";
inline constexpr std::string_view Settings = "settings";
inline constexpr std::string_view Database = "database";
inline constexpr std::string_view RunFile = "run-file";
inline constexpr std::string_view BoardCalibration = "board-calibration";
// A file erased, or moved away from (after "-") and to (before "-") a name.
inline constexpr std::string_view Removed = "removed";
inline constexpr std::string_view Moved = "moved";
}  // namespace ChangeKind

}  // namespace vd::formats
