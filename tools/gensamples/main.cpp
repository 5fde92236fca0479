// gensamples: writes the sample site (texts, settings, calibration, chromatograms, pictures)
// or only the sample chromatograms, from the tables and texts kept beside this program.
#include <cstring>
#include <exception>
#include <iostream>

#include "platform/rtl/rtl.h"
#include "tools/gensamples/site.h"

int main(int argc, char** argv) {
    using namespace vd::gensamples;
    if (argc != 4 || (std::strcmp(argv[1], "--site") && std::strcmp(argv[1], "--samples"))) {
        std::cerr << "usage: gensamples --site SITE_DIR SOURCE_DIR\n"
                     "       gensamples --samples OUT_DIR SOURCE_DIR\n"
                     "SOURCE_DIR holds tables/ and site/ (tools/gensamples)\n";
        return 2;
    }
    try {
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
