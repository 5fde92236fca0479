// The processing program's configuration in the folder "space" of the working folder:
// "part", "pictfms", "metod", "treat.dat", "files.dat"; read at start, written at exit.
// All files are cp1251 text with CR LF; names are found without regard to case.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formats/change_kinds.h"
#include "platform/rtl/audit.h"
#include "platform/rtl/files.h"
#include "proc/core/state.h"

namespace vd::proc {

namespace fs = std::filesystem;

// workDir/space/name, with every component found without regard to case (the given name
// when the file does not exist yet). A name that is not one entry of the folder (a method
// name with "..", a control byte) throws rtl::InOutError (BadName).
fs::path SpaceFile(const fs::path& workDir, std::string_view name);

// Rewrites a text file as CR LF lines through a temporary file renamed over it.
void RewriteTextFile(const fs::path& file, const std::vector<std::string>& lines,
                     rtl::Durability durability,
                     std::string_view changeKind = formats::ChangeKind::Settings);

// "pictfms": the formats named anywhere in the line; written "bmp", "jpg", "gif" in order.
PictureFormats ParsePictFormats(std::string_view line);
std::string PictFormatsLine(const PictureFormats& f);

// Reading the configuration at start: "part", "pictfms", "metod", "treat.dat", "files.dat"
// in that order, then reference and standard peak numbers 0 become 1. WorkDir is set to
// workDir. A missing file throws rtl::InOutError naming it; malformed numbers read as 0.
// A data folder line with a control byte, or a file name that is no plain name, throws
// rtl::InOutError (BadName) naming "files.dat".
void ReadConfiguration(ProcState& st, const fs::path& workDir);

// The documents folder: when it does not exist it is created, receives workDir/doc/lab3.gif,
// and the data folder and file name go back to the sample section (first run on this
// machine). Returns whether it was created.
bool PrepareDocumentsFolder(ProcState& st, const fs::path& workDir);

// Start-up of the configuration as the main window's creation does it: ReadConfiguration,
// PrepareDocumentsFolder, HelpTopic 10, ViewState 0. Returns whether this was a first run.
// Temporaries left by a killed run in the working folder, "space" and the data folder go.
bool StartUpConfiguration(ProcState& st, const fs::path& workDir);

// Writing the configuration at exit: "part", "pictfms", "metod", "treat.dat", "files.dat",
// and "suit.dat" when the dead time differs from the one it holds.
// The caller has set DataDir to the folder the chooser shows when a chromatogram is open.
void WriteConfiguration(const ProcState& st, const fs::path& workDir);

}  // namespace vd::proc
