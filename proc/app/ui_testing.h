// Test helpers of the processing program's windows: a working folder and the program's
// windows as its entry makes them.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/run/run.h"
#include "proc/app/vd6main.h"
#include "tests/support/testsupport.h"

namespace vd::proc::test {

namespace fs = std::filesystem;
using rtl::W;

// The smallest GIF there is: one pixel.
inline const unsigned char kGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
    0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

// A working folder for the program: a scratch copy of the installed site when there is one,
// else a small installation made here with what start-up reads. Either way drive C: is a
// fresh empty folder and the working folder is current.
class WorkFolder {
public:
    WorkFolder() {
        const char* site = std::getenv("VD_SITE_DIR");
        if (site && fs::is_directory(fs::path(site) / "space")) {
            scratch_.emplace();
            site_ = scratch_->Site();
            driveC_ = scratch_->DriveC();
            return;
        }
        own_.emplace();
        site_ = own_->path() / "site";
        driveC_ = own_->path() / "c";
        fs::create_directories(site_ / "space");
        fs::create_directories(site_ / "doc");
        fs::create_directories(site_ / "data" / "samples");
        fs::create_directories(driveC_);
        const std::string gif(reinterpret_cast<const char*>(kGif), sizeof kGif);
        rtl::WriteAll(site_ / "p24.gif", gif);
        // Pictures are told by their content, whatever their names say.
        rtl::WriteAll(site_ / "pic17.jpg", gif);
        rtl::WriteAll(site_ / "doc" / "lab3.gif", gif);
        rtl::WriteLines(site_ / "space" / "part", {"calib"});
        rtl::WriteLines(site_ / "space" / "pictfms", {"gif"});
        rtl::WriteLines(site_ / "space" / "metod", {"ma.trp", "mb.trp", "", "md.trp"});
        rtl::WriteLines(site_ / "space" / "treat.dat",
                        {"300", "300", "5", "0", "0.1", "0", "0", "0", "1", "?", "data", "0", "7",
                         "m1", "0", "0", "1", "H1a.hrm", "0"});
        rtl::WriteLines(site_ / "space" / "files.dat",
                        {(site_ / "data" / "samples").string(), "H1a.hrm"});
        rtl::WriteLines(site_ / "vd600.hlp", {"#10", W("Главное окно"), "#11", "x"});
        if (const char* c = std::getenv("VD_DRIVE_C")) oldDriveC_ = c;
        ::setenv("VD_DRIVE_C", driveC_.c_str(), 1);
        oldCwd_ = fs::current_path();
        fs::current_path(site_);
    }
    ~WorkFolder() {
        if (!own_) return;
        std::error_code ec;
        fs::current_path(oldCwd_, ec);
        if (oldDriveC_)
            ::setenv("VD_DRIVE_C", oldDriveC_->c_str(), 1);
        else
            ::unsetenv("VD_DRIVE_C");
    }
    const fs::path& Site() const { return site_; }
    // A copy of the installed site, with its sample chromatograms.
    bool Installed() const { return scratch_.has_value(); }
    fs::path Space(const char* name) const { return rtl::Resolve(site_ / "space" / name); }

private:
    std::optional<vd::test::ScratchSite> scratch_;
    std::optional<vd::test::TempDir> own_;
    fs::path site_, driveC_, oldCwd_;
    std::optional<std::string> oldDriveC_;
};

// The program as its entry makes it, as far as these tests need: the main window first.
// Message boxes are answered by the script: a box nobody planned is recorded, not shown.
// The records outlive the application, whose forms reach them as they are destroyed.
struct Program {
    Program() : st(std::make_unique<ProcState>()), app(W("ВД-6. Обработка.")) {
        answers.OnUnplanned = [](const vcl::BoxRequest&) {};
    }
    TForm1& CreateMain() { return app.CreateForm<TForm1>(*st, windows); }
    vcl::ScriptedAnswers answers;
    std::unique_ptr<ProcState> st;
    ProcWindows windows;
    vcl::Application app;
};

// The main window at its designed size with the sample "H5a.hrm" handed over by the chooser.
class OpenedSample : public ::testing::Test {
protected:
    void SetUp() override {
        if (!work.Installed()) GTEST_SKIP() << "needs the installed site's samples";
        form = &p.CreateMain();
        ASSERT_TRUE(form->StartedUp());
        form->Show();
        form->SetBounds(0, 0, 800, 600);
        p.app.ProcessMessages();
        BeforeOpening();
        p.st->files.DataDir = (work.Site() / "data" / "samples").string();
        p.st->files.ChromFileName = "H5a.hrm";
        ASSERT_TRUE(AcceptChooserSelection(*p.st, form->Ui()));
    }
    // Settings a fixture wants in force when the sample is opened.
    virtual void BeforeOpening() {}
    void TearDown() override {
        if (form) form->Hide();
    }
    WorkFolder work;
    Program p;
    TForm1* form = nullptr;
};

}  // namespace vd::proc::test
