// The installed working folder of the programs, made from the texts and tables kept here:
// the texts of site/ (UTF-8 here, cp1251 with CR LF there), the settings and calibration
// built from the sample tables, the sample chromatograms and the pictures.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tools/gensamples/samples.h"

namespace vd::gensamples {

// Folder layout of the generator's sources.
struct Sources {
    fs::path Tables;  // tables/*.txt, one per sample
    fs::path Texts;   // site/: the texts copied into the site, same relative paths
};
Sources SourcesBeside(const fs::path& generatorDir);

// Name of the calibration (the "part" file) and its file in space/.
inline constexpr const char* CalibrationName = "uvs1";

// The calibration file: one table per calibration sample, a data line per named peak (and
// per extra level), then the final "#".
std::vector<std::string> CalibrationLines(const std::vector<SampleTable>& tables);

// A UTF-8 text to cp1251 lines; throws std::runtime_error on a character without a code.
std::vector<std::string> TextLines(const fs::path& utf8File);

// Every file the generator writes, as a path relative to the site root; pictures included.
std::vector<fs::path> WriteSite(const Sources& src, const fs::path& siteDir);
// Only the sample chromatograms, into one folder.
std::vector<fs::path> WriteSamples(const Sources& src, const fs::path& dir);

}  // namespace vd::gensamples
