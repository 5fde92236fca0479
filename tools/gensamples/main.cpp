// gensamples: writes the sample site (texts, settings, calibration, chromatograms, pictures)
// or only the sample chromatograms, from the tables and texts kept beside this program.
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <exception>
#include <iostream>

#include "platform/rtl/rtl.h"
#include "tools/gensamples/archive.h"
#include "tools/gensamples/site.h"

// Picks one of three modes from the first argument, reads the tables under SOURCE_DIR, writes the
// requested files and prints each written path on its own line. Paths are printed only after the
// writer returns, so a run that fails halfway lists none. Exit code 2 means wrong usage, 1 a
// failure reported on stderr, 0 success.
int main(int argc, char** argv) {
    using namespace vd::gensamples;
    const bool archive = argc == 5 && std::strcmp(argv[1], "--archive") == 0;
    // strcmp gives nonzero for a difference, so the inner test holds when the argument is neither
    // of the two modes.
    if (!archive &&
        (argc != 4 || (std::strcmp(argv[1], "--site") && std::strcmp(argv[1], "--samples")))) {
        std::cerr << "usage: gensamples --site SITE_DIR SOURCE_DIR\n"
                     "       gensamples --samples OUT_DIR SOURCE_DIR\n"
                     "       gensamples --archive OUT_DIR SOURCE_DIR COUNT\n"
                     "SOURCE_DIR holds tables/ and site/ (tools/gensamples)\n";
        return 2;
    }
    try {
        if (archive) {
            const int count = std::atoi(argv[4]);
            // atoi yields 0 for text without a leading number, so such input ends here too, with
            // exit code 1.
            if (count < 1) throw std::invalid_argument("COUNT must be a positive number");
            const auto tables = ReadSampleTables(SourcesBeside(argv[3]).Tables);
            for (const auto& f : WriteArchive(tables, argv[2], count))
                std::cout << (fs::path(argv[2]) / f).string() << "\n";
            return 0;
        }
        const Sources src = SourcesBeside(argv[3]);
        const bool site = std::strcmp(argv[1], "--site") == 0;
        const auto files = site ? WriteSite(src, argv[2]) : WriteSamples(src, argv[2]);
        for (const auto& f : files) std::cout << (fs::path(argv[2]) / f).string() << "\n";
        return 0;
    } catch (const vd::rtl::InOutError& e) {
        std::cerr << "gensamples: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "gensamples: " << e.what() << "\n";
        return 1;
    }
}
