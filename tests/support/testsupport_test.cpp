/*
 * Exercises the test helpers against folders, files and environment variables they can change,
 * then checks what is left behind. Most cases put the helper in an inner block, so its destructor
 * has run when the later lines look at the disk, the current folder and VD_DRIVE_C. EnvVar guards
 * stand outside that block and therefore restore the environment last. Since the current folder
 * and the environment belong to the whole process, these cases must not run in parallel threads.
 */
#include "testsupport.h"

#include <cstdlib>

#include "platform/rtl/codepage.h"

namespace vd::test {
namespace {

// Sets an environment variable for one scope.
class EnvVar {
public:
    // The old value is copied into a string before the change, because setenv may invalidate the
    // pointer getenv returned. A null value removes the variable for the scope.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // An empty old_ means the variable was unset before, which differs from being set to an empty
    // text, so it is removed again.
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(TestSupport, TempDirIsFreshAndRemoved) {
    fs::path kept;
    {
        TempDir t;
        kept = t.path();
        EXPECT_TRUE(fs::is_empty(t.path()));
        fs::create_directories(t / "a" / "b");
        // The explicit length 3 keeps the leading zero byte, at which a plain C string would end;
        // the CR LF shows that no newline translation happens.
        WriteBytes(t / "a" / "b" / "f", std::string("\0\r\n", 3));
        EXPECT_EQ(ReadBytes(t / "a" / "b" / "f"), std::string("\0\r\n", 3));
    }
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_THROW(ReadBytes(kept / "f"), std::runtime_error);
}

TEST(TestSupport, ScratchSiteCopiesTheSiteAndRestoresEverything) {
    TempDir src;
    fs::create_directories(src / "space");
    WriteBytes(src / "space" / "part", "x\r\n");
    const fs::path cwd = fs::current_path();
    EnvVar site("VD_SITE_DIR", src.path().c_str());
    EnvVar drive("VD_DRIVE_C", "/nonexistent/before");
    fs::path root;
    {
        ScratchSite s;
        root = s.Root();
        // current_path may come back with symbolic links resolved, so the site path is made
        // canonical before comparing.
        EXPECT_EQ(fs::current_path(), fs::canonical(s.Site()));
        EXPECT_EQ(ReadBytes("space/part"), "x\r\n");
        EXPECT_EQ(std::string(std::getenv("VD_DRIVE_C")), s.DriveC().string());
        EXPECT_TRUE(fs::is_directory(s.DriveC()));
        WriteBytes("space/part", "changed");
    }
    EXPECT_EQ(fs::current_path(), cwd);
    EXPECT_EQ(std::string(std::getenv("VD_DRIVE_C")), "/nonexistent/before");
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(ReadBytes(src / "space" / "part"), "x\r\n");  // the source is untouched
}

TEST(TestSupport, ScratchSiteOfTheRealSiteIsByteForByte) {
    const char* env = std::getenv("VD_SITE_DIR");
    ASSERT_TRUE(env) << "tests run with VD_SITE_DIR set";
    const fs::path src = env;
    ScratchSite s;
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file()) continue;
        const fs::path rel = fs::relative(e.path(), src);
        ASSERT_TRUE(fs::exists(s.Site() / rel)) << rel;
        EXPECT_EQ(ReadBytes(s.Site() / rel), ReadBytes(e.path())) << rel;
        ++files;
    }
    // Without this count an empty source folder would pass with nothing compared.
    EXPECT_GT(files, 0u);
}

TEST(TestSupport, ScratchSiteWithoutASiteFailsClearly) {
    TempDir t;
    const struct {
        const char* value;
        const char* says;
    } cases[] = {{nullptr, "VD_SITE_DIR is not set"}, {"/nonexistent/site", "names no folder"}};
    for (const auto& c : cases) {
        EnvVar site("VD_SITE_DIR", c.value);
        try {
            ScratchSite s;
            ADD_FAILURE() << "no error for " << (c.value ? c.value : "(unset)");
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(TestSupport, Cp1251ComparisonShowsTheDifferingLinesInUtf8) {
    EXPECT_TRUE(Cp1251Equal(rtl::W("а\r\nб\r\n"), rtl::W("а\r\nб\r\n")));
    const auto r = Cp1251Equal(rtl::W("Пик 1\r\nПик 2\r\nтот же\r\n"),
                               rtl::W("Пик 1\r\nПик 3\nтот же\r\nлишний"));
    ASSERT_FALSE(r);
    const std::string m = r.message();
    EXPECT_NE(m.find("line 2:"), std::string::npos) << m;
    EXPECT_NE(m.find("\"Пик 2\\r\\n\""), std::string::npos) << m;
    EXPECT_NE(m.find("\"Пик 3\\n\""), std::string::npos) << m;
    EXPECT_NE(m.find("line 4:"), std::string::npos) << m;
    EXPECT_EQ(m.find("line 1:"), std::string::npos) << m;
    EXPECT_EQ(m.find("line 3:"), std::string::npos) << m;

    TempDir t;
    WriteBytes(t / "f.txt", rtl::W("Да\r\n"));
    EXPECT_TRUE(Cp1251FileEquals(t / "f.txt", rtl::W("Да\r\n")));
    EXPECT_FALSE(Cp1251FileEquals(t / "f.txt", rtl::W("Нет\r\n")));
    EXPECT_FALSE(Cp1251FileEquals(t / "missing.txt", ""));
}

}  // namespace
}  // namespace vd::test
