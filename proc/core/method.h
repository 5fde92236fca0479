// Processing parameters on disk: "treat.dat" (the parameters in effect, kept across runs)
// and the named methods ".trp" in the folder "space" of the working folder.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/method_file.h"
#include "proc/core/state.h"

namespace vd::proc {

namespace fs = std::filesystem;

// "treat.dat": 19 lines; besides the method it carries DataDir, an integer kept for the
// next writing, the method name, the chromatogram name and the temperature toggle.
void ReadTreatDat(ProcState& st, const fs::path& file);
std::vector<std::string> TreatDatLines(const ProcState& st);
void WriteTreatDat(const ProcState& st, const fs::path& file);

// A method file: 13 lines. MethodName is not part of it.
using formats::MethodFileLines;
using formats::ReadMethodFile;
void WriteMethodFile(const ProcessingMethod& m, const fs::path& file);

// MethodName + ".trp" in WorkDir/space, found without regard to case.
fs::path MethodFilePath(const ProcState& st);

// Reads the method named by MethodName; a missing file throws rtl::InOutError.
void LoadMethod(ProcState& st);
// Writes the current parameters under MethodName. When the file exists confirm is asked
// "Методикa <name> уже есть. Переписать?" (cp1251); a refusal sets MethodName to "?" and
// writes nothing. Returns whether the file was written.
bool SaveMethod(ProcState& st, const std::function<bool(const std::string& text)>& confirm);

}  // namespace vd::proc
