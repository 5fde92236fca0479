// An archive of many chromatograms for reprocessing tests and benchmarks: the sample tables
// again and again, each time with other noise, heights and retention times, spread over folders.
#pragma once
#include <filesystem>
#include <vector>

#include "tools/gensamples/samples.h"

namespace vd::gensamples {

// The k-th chromatogram of an archive made from these tables (k from 0): a table in turn,
// its peaks' heights and times varied within a few per cent, its noise seeded by k.
SampleTable ArchiveSample(const std::vector<SampleTable>& tables, int k);

// count chromatograms in folders of perFolder files ("set00/S0000a.hrm", ...); returns their
// paths relative to out, in the order written.
std::vector<fs::path> WriteArchive(const std::vector<SampleTable>& tables, const fs::path& out,
                                   int count, int perFolder = 20);

}  // namespace vd::gensamples
