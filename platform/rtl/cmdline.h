// The command lines of the programs. Each program names the options it takes; anything else
// is refused with its usage on standard error and exit status 3, before any window, device or
// file is opened, so that a mistyped option never starts the program as if it were not there.
#pragma once
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace vd::rtl {

inline constexpr int ExitUnknownOption = 3;

struct CommandOption {
    std::string_view name;  // "--grab"
    int values = 0;         // how many arguments follow it
};

// Whether every argument after the program's name is one of the known options with its
// values (a window program also takes the toolkit's own, "-platform offscreen"). When not,
// tells "<program>: unknown option X" (or the missing value) and the usage on err.
bool OptionsKnown(int argc, const char* const* argv, std::initializer_list<CommandOption> known,
                  bool windowProgram, std::string_view usage, std::FILE* err = stderr);

}  // namespace vd::rtl
