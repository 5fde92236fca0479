// The installation manifest "vd.dat" built from a site as it is: one folder line per folder,
// one file line per file with its size, each to be matched exactly.
#pragma once
#include <filesystem>
#include <string>

namespace vd::manifest {

namespace fs = std::filesystem;

constexpr const char* kManifestName = "vd.dat";

// The manifest's text (cp1251, CR LF) for the site folder: the site's own files first under
// the folder line "\", then every subfolder in name order, depth first. The manifest itself
// and hidden names are left out. Throws std::runtime_error naming the file when a name or
// a size does not fit the manifest's columns (names up to 12 characters without blanks,
// sizes up to 8 digits) or a line would exceed 127 characters.
std::string BuildManifest(const fs::path& site);

}  // namespace vd::manifest
