/*
 * Checks the manifest text on small temporary sites, the refusal of unfit names, and the real
 * site's stored manifest against a newly built one. The last test needs the site's path in the
 * environment; the others make their own folders.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"
#include "tools/mkmanifest/manifest_gen.h"

namespace vd::manifest {
namespace {

TEST(Manifest, FoldersAndFilesInNameOrderWithSizesInTheirColumns) {
    test::TempDir d;
    test::WriteBytes(d / "vd600.hlp", std::string(6334, 'h'));
    test::WriteBytes(d / "A.txt", "abc");
    test::WriteBytes(d / "vd.dat", "old manifest");
    test::WriteBytes(d / ".hidden", "x");
    fs::create_directories(d / "space");
    fs::create_directories(d / "data" / "samples");
    // A folder without files must still get its line.
    fs::create_directories(d / "data" / "empty");
    test::WriteBytes(d / "space" / "treat.dat", std::string(173, 't'));
    // Eight digits fill the size column completely, leaving only the blank of column 13 before
    // them.
    test::WriteBytes(d / "data" / "samples" / "H1A.HRM", std::string(12345678, 's'));
    EXPECT_EQ(BuildManifest(d.path()),
              "\\\r\n"
              "A.txt               3 1\r\n"
              "vd600.hlp        6334 1\r\n"
              "\\data\r\n"
              "\\data\\empty\r\n"
              "\\data\\samples\r\n"
              "H1A.HRM      12345678 1\r\n"
              "\\space\r\n"
              "treat.dat         173 1\r\n");
}

TEST(Manifest, NamesThatDoNotFitTheColumnsAreRefused) {
    // The first name is one character over the limit of 12; the second is short enough but has a
    // blank.
    for (const char* name : {"thirteen.char", "two words"}) {
        SCOPED_TRACE(name);
        test::TempDir d;
        test::WriteBytes(d / name, "x");
        EXPECT_THROW(BuildManifest(d.path()), std::runtime_error);
    }
    EXPECT_THROW(BuildManifest("/nonexistent/site"), std::runtime_error);
}

// The site's manifest is generated; when this fails the site changed after the last
// generation: cmake --build <build> --target vd_manifest, and commit site/vd.dat.
TEST(Manifest, TheSitesManifestIsCurrent) {
    const char* site = std::getenv("VD_SITE_DIR");
    // Stops the test here, as a path cannot be built from a null pointer.
    ASSERT_NE(site, nullptr);
    EXPECT_CP1251_EQ(BuildManifest(site), test::ReadBytes(fs::path(site) / kManifestName));
}

}  // namespace
}  // namespace vd::manifest
