// mkmanifest SITE [OUT]: writes the manifest of the site folder to OUT (default SITE/vd.dat),
// replacing the old one in one rename.
#include <cstdio>
#include <exception>

#include "platform/rtl/rtl.h"
#include "tools/mkmanifest/manifest_gen.h"

int main(int argc, char** argv) {
    using namespace vd;
    if (argc < 2 || argc > 3) {
        std::fputs("usage: mkmanifest SITE [OUT]\n", stderr);
        return 2;
    }
    try {
        const rtl::fs::path site = argv[1];
        const rtl::fs::path out =
            argc == 3 ? rtl::fs::path(argv[2]) : site / manifest::kManifestName;
        rtl::ReplaceFileAtomically(out, manifest::BuildManifest(site), rtl::Durability::Flush);
        std::printf("%s\n", out.string().c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkmanifest: %s\n", e.what());
        return 1;
    }
}
