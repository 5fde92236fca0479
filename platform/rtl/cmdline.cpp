/*
 * Checks a whole command line against the options a program declares and stops at the first
 * argument that does not fit, printing the reason and the usage. It only judges: no value is
 * interpreted, stored or handed back. The program's own options are looked up first, and a window
 * program falls back on the toolkit's list.
 */
#include "cmdline.h"

#include <string>

namespace vd::rtl {

namespace {

// What the window toolkit reads from every window program's command line itself; a user may
// give them to any of them, as to any program of the desktop.
constexpr CommandOption kToolkitOptions[] = {
    {"-platform", 1},        {"-platformpluginpath", 1},
    {"-platformtheme", 1},   {"-plugin", 1},
    {"-display", 1},         {"-geometry", 1},
    {"-qwindowgeometry", 1}, {"-qwindowicon", 1},
    {"-qwindowtitle", 1},    {"-style", 1},
    {"-stylesheet", 1},      {"-session", 1},
    {"-reverse", 0},         {"-nograb", 0},
    {"-dograb", 0},          {"-widgetcount", 0},
};

// The toolkit takes its options with one dash or two, and a value also after "=".
const CommandOption* Toolkit(std::string_view arg, bool& valueJoined) {
    // "--style=fusion" becomes the name "-style" with a joined value, while "-reverse=1" finds
    // nothing because -reverse takes no value. A bare "--" is too short to lose a dash and matches
    // nothing.
    if (arg.size() > 2 && arg.substr(0, 2) == "--") arg.remove_prefix(1);
    const std::size_t eq = arg.find('=');
    valueJoined = eq != std::string_view::npos;
    const std::string_view name = arg.substr(0, eq);
    for (const CommandOption& o : kToolkitOptions)
        if (o.name == name && (!valueJoined || o.values == 1)) return &o;
    return nullptr;
}

void Refuse(std::FILE* err, const char* program, const std::string& what, std::string_view usage) {
    std::string text = std::string(program && *program ? program : "program") + ": " + what + "\n" +
                       std::string(usage);
    if (text.back() != '\n') text += '\n';
    std::fwrite(text.data(), 1, text.size(), err);
    std::fflush(err);
}

}  // namespace

bool OptionsKnown(int argc, const char* const* argv, std::initializer_list<CommandOption> known,
                  bool windowProgram, std::string_view usage, std::FILE* err) {
    std::string program = argc > 0 && argv[0] ? argv[0] : "";
    program = program.substr(program.find_last_of('/') + 1);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const CommandOption* option = nullptr;
        for (const CommandOption& o : known)
            if (o.name == arg) option = &o;
        bool joined = false;
        if (!option && windowProgram) {
            option = Toolkit(arg, joined);
            // A joined value sits in the same argument, so no following argument is skipped for
            // it.
            if (option && joined) continue;
        }
        if (!option) {
            Refuse(err, program.c_str(),
                   (arg.substr(0, 1) == "-" ? "unknown option " : "unexpected argument ") +
                       std::string(arg),
                   usage);
            return false;
        }
        // argc - 1 - i arguments are left: with argc 3 and i 2 that is 0, so an option with one
        // value is refused here.
        if (argc - 1 - i < option->values) {
            Refuse(err, program.c_str(),
                   std::string(arg) + " takes " + std::to_string(option->values) + " value" +
                       (option->values == 1 ? "" : "s"),
                   usage);
            return false;
        }
        // The values are stepped over without a look at them, so one that starts with a dash is
        // accepted as a value.
        i += option->values;
    }
    return true;
}

}  // namespace vd::rtl
