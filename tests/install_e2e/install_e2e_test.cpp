// setup -> vdboot -> vdtsr resident -> bufadr: the installation as a PC goes through it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "install/setup/set_u1.h"
#include "platform/machine/machine.h"
#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

// The code stays -1 when the shell could not be started or did not exit normally, so it never
// matches an expected exit status.
struct Result {
    int code = -1;
    std::string output;  // standard output and error together
};

// The redirection is appended to the text of the command, so in "cd / && x" it applies to x alone.
// The pipe is read to its end before pclose, because a child blocked on a full pipe would never
// exit.
Result Shell(const std::string& cmd) {
    Result r;
    if (std::FILE* p = ::popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
        const int st = ::pclose(p);
        r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return r;
}

class InstallChain : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("VD_BIN_DIR");
        // An empty VD_BIN_DIR counts as unset.
        if (!bin || !*bin) bin = VD_BUILD_BIN_DIR;
        bin_ = bin;
        // The process number keeps test processes running at the same time on separate simulated
        // PCs.
        pcName_ = "install-e2e-" + std::to_string(::getpid());
        try {
            pc_ = machine::Pc::Open(pcName_);
        } catch (const machine::MachineError& e) {
            // The empty name tells TearDown that no PC was opened and there is none to discard.
            pcName_.clear();
            GTEST_SKIP() << "no shared memory for a simulated PC: " << e.what();
        }
        ::setenv("VD_PC", pcName_.c_str(), 1);
        ::setenv("VD_PORTS", "sim", 1);
    }
    void TearDown() override {
        // The test's own hold on the PC is let go before the PC is discarded by name.
        pc_.reset();
        if (!pcName_.empty()) machine::Pc::Discard(pcName_);
        ::unsetenv("VD_PC");
    }
    // Built before SetUp and destroyed after TearDown, so the scratch site is in place for the
    // whole test.
    test::ScratchSite site;
    fs::path bin_;
    std::string pcName_;
    std::unique_ptr<machine::Pc> pc_;
};

TEST_F(InstallChain, SetupThenBootLeavesTheDriverResidentWithItsAddresses) {
    test::WriteBytes(site.DriveC() / "autoexec.bat",
                     "@echo off\r\nrem the laboratory PC\r\nmode con cp select=866\r\n");
    {
        vcl::ScriptedAnswers answers;
        setup::TForm1 form;
        form.FormCreate();
        form.ComboBox1->SetText(rtl::W("486 DX"));
        form.Edit2->SetText("30");  // delay factor 1: the driver's pauses stay short
        // The answer is queued before the click, since the box comes up while Button1Click runs.
        answers.Push(vcl::mrOk);
        form.Button1Click();
        ASSERT_EQ(answers.Asked().size(), 1u);
        ASSERT_EQ(answers.Asked()[0].kind, vcl::BoxKind::Warning) << answers.Asked()[0].textUtf8;
    }
    EXPECT_EQ(test::ReadBytes(site.Site() / "space" / "timer.dat"), "1\r\n");
    // With no bufadr yet, the one read further down must come from the boot.
    ASSERT_FALSE(fs::exists(site.DriveC() / "bufadr"));

    Result boot = Shell("cd / && env LANG=C.UTF-8 " + (bin_ / "vdboot").string());
    ASSERT_EQ(boot.code, 0) << boot.output;
    for (const char* line : {"Адреса 1 буфера хроматограмм с ", "Адреса 2 буфера хроматограмм с ",
                             "Адрес общего флага активности ", "Адрес флага активной пары "})
        EXPECT_NE(boot.output.find(line), std::string::npos) << line << "\n" << boot.output;
    EXPECT_NE(boot.output.find("echo off"), std::string::npos) << boot.output;
    // This line was in autoexec.bat before setup ran, so finding it shows that setup kept it.
    EXPECT_NE(boot.output.find("mode con cp select=866"), std::string::npos) << boot.output;

    EXPECT_NE(pc_->ResidentPid(), 0);
    const uint16_t segment = pc_->State().residentSegment.load();
    ASSERT_NE(segment, 0);
    const std::string words = test::ReadBytes(site.DriveC() / "bufadr");
    ASSERT_EQ(words.size(), 16u);
    // Four pairs, each the resident segment followed by a fixed number.
    const uint16_t expected[8] = {segment, 642, segment, 906, segment, 92, segment, 90};
    for (int i = 0; i < 8; ++i) {
        // Words are stored low byte first: bytes 0x82 0x02 give 0x0282, which is 642. Without the
        // uint8_t casts a signed char of 0x82 would extend its sign over the high byte.
        const uint16_t w = uint16_t(uint8_t(words[2 * i]) | uint8_t(words[2 * i + 1]) << 8);
        EXPECT_EQ(w, expected[i]) << "word " << i;
    }

    // A second boot finds the driver resident and leaves it so.
    Result again = Shell("cd / && " + (bin_ / "vdboot").string());
    EXPECT_EQ(again.code, 0) << again.output;
    EXPECT_NE(again.output.find("vdtsr.exe ended with code "), std::string::npos) << again.output;
    // An unchanged segment shows that no second copy took the first one's place.
    EXPECT_EQ(pc_->State().residentSegment.load(), segment);
}

TEST_F(InstallChain, BootWithoutBatchFileFails) {
    // An empty drive C: is a new PC's and gets its start-up batch file; this one is in use.
    rtl::WriteLines(site.DriveC() / "config.sys", {"files=20"});
    Result boot = Shell((bin_ / "vdboot").string());
    EXPECT_EQ(boot.code, 1);
    EXPECT_NE(boot.output.find("autoexec.bat"), std::string::npos) << boot.output;
    // The failed boot must also not have left a driver behind.
    EXPECT_EQ(pc_->ResidentPid(), 0);
}

}  // namespace
}  // namespace vd
