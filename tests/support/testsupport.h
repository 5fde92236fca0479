// Helpers shared by the tests: scratch folders, a scratch copy of the site, byte files, and
// cp1251 comparison that reports differing lines readably.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vd::test {

namespace fs = std::filesystem;

// A fresh empty folder, removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& p) const { return path_ / p; }

private:
    fs::path path_;
};

// A copy of the site folder ($VD_SITE_DIR) in a temporary folder, with a fresh drive C:
// folder beside it. While it lives, VD_DRIVE_C points at that folder and the site copy is the
// current folder; both are put back at the end. Throws (failing the test with the reason)
// when VD_SITE_DIR is not set or is not a folder.
class ScratchSite {
public:
    ScratchSite();
    ~ScratchSite();
    ScratchSite(const ScratchSite&) = delete;
    ScratchSite& operator=(const ScratchSite&) = delete;
    const fs::path& Root() const { return tmp_.path(); }
    const fs::path& Site() const { return site_; }      // the working folder
    const fs::path& DriveC() const { return driveC_; }  // what VD_DRIVE_C names

private:
    TempDir tmp_;
    fs::path site_, driveC_, oldCwd_;
    std::optional<std::string> oldDriveC_;
};

std::string ReadBytes(const fs::path& p);  // throws std::runtime_error when unreadable
void WriteBytes(const fs::path& p, std::string_view bytes);

// Compares two cp1251 texts; on a difference says which lines differ, shown in UTF-8 with
// CR and other control bytes made visible.
::testing::AssertionResult Cp1251Equal(std::string_view expected, std::string_view actual);
// The same for a file's content.
::testing::AssertionResult Cp1251FileEquals(const fs::path& p, std::string_view expected);

}  // namespace vd::test

#define EXPECT_CP1251_EQ(expected, actual) \
    EXPECT_TRUE(::vd::test::Cp1251Equal((expected), (actual)))
#define ASSERT_CP1251_EQ(expected, actual) \
    ASSERT_TRUE(::vd::test::Cp1251Equal((expected), (actual)))
