/*
 * Turns a few sample tables into an archive of any length. WriteArchive asks ArchiveSample for
 * each index, and the name, seed and peak changes follow from that index alone, so a repeated run
 * asks for the same chromatograms.
 */
#include "tools/gensamples/archive.h"

#include <cstdio>
#include <stdexcept>

namespace vd::gensamples {

namespace {

// A fraction in [0, 1) that wanders evenly with k (the golden ratio's steps).
double Wander(int k, int salt) {
    // Keeps the fractional part: with salt 0, k = 0 gives 0.618 and k = 1 gives 1.236 - 1 = 0.236.
    const double x = (k + 1) * 0.6180339887498949 + salt * 0.4142135623730951;
    return x - static_cast<long long>(x);
}

// The channel letter of a sample name: the last character before its point.
char ChannelLetter(const std::string& name) {
    const std::size_t dot = name.find('.');
    return dot == std::string::npos || dot == 0 ? 'a' : name[dot - 1];
}

}  // namespace

SampleTable ArchiveSample(const std::vector<SampleTable>& tables, int k) {
    if (tables.empty()) throw std::invalid_argument("an archive needs at least one sample table");
    // Tables are taken in turn: with three of them, k = 4 uses the second. Heights are then scaled
    // by 0.9 to 1.1 and times by 0.995 to 1.005.
    SampleTable t = tables[std::size_t(k) % tables.size()];
    char name[32];
    std::snprintf(name, sizeof name, "S%04d%c.hrm", k, ChannelLetter(t.FileName));
    t.FileName = name;
    t.Seed = uint64_t(k) + 1;
    for (std::size_t i = 0; i < t.Peaks.size(); ++i) {
        Peak& p = t.Peaks[i];
        p.HeightMv *= 0.9 + 0.2 * Wander(k, int(i));
        p.RetentionSec *= 0.995 + 0.01 * Wander(k, int(i) + 7);
    }
    return t;
}

std::vector<fs::path> WriteArchive(const std::vector<SampleTable>& tables, const fs::path& out,
                                   int count, int perFolder) {
    std::vector<fs::path> files;
    for (int k = 0; k < count; ++k) {
        const SampleTable t = ArchiveSample(tables, k);
        char folder[32];
        // With perFolder 20, k = 45 goes to set02; zero or less puts everything in set00.
        std::snprintf(folder, sizeof folder, "set%02d", perFolder > 0 ? k / perFolder : 0);
        fs::create_directories(out / folder);
        const fs::path rel = fs::path(folder) / t.FileName;
        WriteChromatogram(t, out / rel);
        files.push_back(rel);
    }
    return files;
}

}  // namespace vd::gensamples
