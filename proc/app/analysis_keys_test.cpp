// A whole analysis carried by the keyboard alone, as a chemist new to the program does it: the
// chooser from the menu key, the current file opened, processed, a peak deleted in the marking
// editor, processed again and the picture written. The main window, its help, parameters,
// passport and chooser are made as the program's entry makes them.
//
// With VD_SHOT_DIR set, the main window is saved as a PNG before and after processing (run it
// once with a real display to look at the window as the user sees it).
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/help_window.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/chooser/ui/files33.h"
#include "proc/core/drawing.h"
#include "proc/core/ui/parameters.h"
#include "proc/core/ui/pasport3.h"
#include "proc/app/ui_testing.h"
#include "proc/app/vd6main.h"

namespace vd::proc {
namespace {

using rtl::W;
using test::Program;
using test::WorkFolder;

class KeyboardAnalysis : public ::testing::Test {
protected:
    void SetUp() override {
        if (!work.Installed()) GTEST_SKIP() << "needs the installed site's samples";
        main = &p.CreateMain();
        ASSERT_TRUE(main->StartedUp());
        ProcWindows& w = p.windows;
        w.Form2 = &p.app.CreateForm<common::TForm2>(rtl::CurrentDir(), common::kProcHelpCapacity);
        w.Form3 = &p.app.CreateForm<TForm3>(*p.st, w);
        w.Form4 = &p.app.CreateForm<TForm4>(*p.st, w);
        chooser = &p.app.CreateForm<TForm17>(*p.st, w);
        w.Form17 = chooser;
        w.ChooserFolder = [this] { return chooser->ShownFolder(); };
        w.AcceptSelection = [this] { main->AcceptSelection(); };
        w.Reopen = [this] { OpenChromatogram(main->State(), main->Ui()); };
        main->Show();
        main->SetBounds(0, 0, 800, 600);
        p.app.ProcessMessages();
    }
    void TearDown() override {
        if (chooser) chooser->Hide();
        if (main) main->Hide();
    }

    // A window shown by a key becomes the active one; where the window system sends no
    // activation (off screen) it is sent here, once.
    void Activated(vcl::TForm& form) {
        p.app.ProcessMessages();
        if (!form.isActiveWindow()) form.SimulateActivate();
    }
    // Ctrl+T and Enter in the chooser: the current file of the data folder.
    void OpenCurrentFile() {
        main->SendKey('T', vcl::ssCtrl);
        ASSERT_TRUE(chooser->Visible());
        Activated(*chooser);
        EXPECT_EQ(p.st->view.HelpTopic, HelpChooser);
        EXPECT_EQ(chooser->Edit1->Text(), "H5a.hrm");
        chooser->SendChar('\r');
        EXPECT_FALSE(chooser->Visible());
        p.app.ProcessMessages();
    }
    void Shot(const char* name) {
        const char* dir = std::getenv("VD_SHOT_DIR");
        if (!dir) return;
        p.app.ProcessMessages();
        const fs::path file = fs::path(dir) / name;
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(main->grab().save(QString::fromStdString(file.string()), "PNG")) << file;
    }
    // The rows of the peak grid that hold a peak: number in column 0.
    int GridPeakRows() {
        int n = 0;
        for (int r = 1; r < main->StringGrid1->RowCount(); ++r)
            if (!main->StringGrid1->Cell(0, r).empty()) ++n;
        return n;
    }
    std::vector<std::string> Pictures() {
        std::vector<std::string> names;
        for (const char* mask : {"*.bmp", "*.jpg", "*.gif"})
            for (const std::string& n : rtl::ListFolder(rtl::VdDocDir(), mask))
                if (PictureNumberOf(n) > 0) names.push_back(n);
        return names;
    }

    WorkFolder work;
    Program p;
    TForm1* main = nullptr;
    TForm17* chooser = nullptr;
};

TEST_F(KeyboardAnalysis, OpenProcessDeleteAPeakProcessAgainAndWriteThePicture) {
    const ViewStateRecord& v = p.st->view;
    const PeakTable& pk = p.st->peaks;
    const fs::path table = work.Site() / "tabl.txt";
    fs::remove(table);

    OpenCurrentFile();
    ASSERT_EQ(v.ViewState, ViewShown);
    EXPECT_EQ(main->Caption(), W("Ведалит-6.  Файл H5a.hrm"));
    EXPECT_TRUE(main->Panel1->Visible());
    EXPECT_FALSE(main->Picture1->Visible());
    const int found = pk.Count;
    ASSERT_GE(found, 3);
    Shot("before.png");

    main->SendChar('\r');
    ASSERT_EQ(v.ViewState, ViewProcessed);
    EXPECT_EQ(main->Panel3->Height(), 120);
    EXPECT_EQ(GridPeakRows(), found);
    EXPECT_EQ(std::stoi(main->StringGrid1->Cell(0, found)), found);
    EXPECT_TRUE(fs::exists(table));
    Shot("after.png");

    // A table once built belongs to its marking: the editor key does nothing now, and the
    // file is opened again to correct the marking.
    main->SendChar('k');
    EXPECT_EQ(v.ViewState, ViewProcessed);
    OpenCurrentFile();
    ASSERT_EQ(v.ViewState, ViewShown);
    EXPECT_EQ(main->Panel3->Height(), 4);
    const int count = pk.Count;
    ASSERT_GE(count, 3);
    std::vector<int> starts(pk.Start + 1, pk.Start + 1 + count);

    main->SendChar('k');
    EXPECT_EQ(v.ViewState, ViewEditor);
    EXPECT_TRUE(main->Panel4->Visible());
    main->SendChar('d');
    EXPECT_EQ(v.ClickMode, EditDeletePeak);
    EXPECT_EQ(rtl::Cp1251ToUtf8(main->Label4->Caption()), "Укажите пик");
    Shot("editor.png");
    const int x = ColumnOfPoint(v, starts[1]), y = (v.PlotTop + v.PlotBottom) / 2;
    main->PaintBox1->SimulateMouseDown(vcl::mbLeft, x, y);
    main->PaintBox1->SimulateMouseUp(vcl::mbLeft, x, y);
    ASSERT_EQ(pk.Count, count - 1);
    starts.erase(starts.begin() + 1);
    EXPECT_EQ(std::vector<int>(pk.Start + 1, pk.Start + 1 + pk.Count), starts);
    main->SendChar('k');
    EXPECT_EQ(v.ViewState, ViewShown);
    EXPECT_FALSE(main->Label4->Visible());

    main->SendChar('\r');
    ASSERT_EQ(v.ViewState, ViewProcessed);
    EXPECT_EQ(GridPeakRows(), count - 1);
    Shot("deleted.png");

    // Z: the next number, in every ticked format ("bmpgif" on the installed site).
    const std::vector<std::string> earlier = Pictures();
    main->SendChar('z');
    std::vector<std::string> written;
    for (const std::string& n : Pictures())
        if (std::find(earlier.begin(), earlier.end(), n) == earlier.end()) written.push_back(n);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(PictureNumberOf(written[0]), PictureNumberOf(written[1]));
    for (const std::string& n : written) EXPECT_GT(fs::file_size(rtl::VdDocDir() / n), 100u) << n;
    EXPECT_TRUE(p.answers.Asked().empty());
}

// Bad input on the way in: the box the program gives, and the window still carries an
// analysis afterwards.
class BadInput : public KeyboardAnalysis {
protected:
    fs::path Samples() const { return work.Site() / "data" / "samples"; }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& a : p.answers.Asked()) out.push_back(a.textUtf8);
        return out;
    }
    // The sample opened and processed as if nothing had gone before.
    void StillCarriesAnAnalysis() {
        p.st->files.DataDir = Samples().string();
        p.st->files.ChromFileName = "H5a.hrm";
        OpenCurrentFile();
        ASSERT_EQ(p.st->view.ViewState, ViewShown);
        ASSERT_GE(p.st->peaks.Count, 3);
        main->SendChar('\r');
        EXPECT_EQ(p.st->view.ViewState, ViewProcessed);
        EXPECT_EQ(GridPeakRows(), p.st->peaks.Count);
    }
};

TEST_F(BadInput, EmptyOrCutChromatogramIsReportedAndNothingOpens) {
    const std::string sample = rtl::ReadAll(Samples() / "H5a.hrm");
    // No words at all, and a header cut short of its 100 words.
    const struct {
        const char* name;
        std::size_t bytes;
    } cases[] = {{"H7a.hrm", 0}, {"H8a.hrm", 150}};
    for (const auto& c : cases) {
        rtl::WriteAll(Samples() / c.name, sample.substr(0, c.bytes));
        p.answers.Clear();
        p.st->files.ChromFileName = c.name;
        main->SendKey('T', vcl::ssCtrl);
        Activated(*chooser);
        EXPECT_EQ(chooser->Edit1->Text(), c.name);
        chooser->SendChar('\r');
        EXPECT_EQ(Texts(), std::vector<std::string>{"Файл пустой"}) << c.name;
        EXPECT_EQ(p.st->view.ViewState, ViewNothing) << c.name;
        EXPECT_FALSE(main->Panel1->Visible()) << c.name;
        main->SendChar('\r');
        EXPECT_EQ(p.st->view.ViewState, ViewNothing) << c.name;
    }
    StillCarriesAnAnalysis();
}

TEST_F(BadInput, DamagedHeaderOrSamplesAreSurvived) {
    const std::string sample = rtl::ReadAll(Samples() / "H5a.hrm");
    ASSERT_GT(sample.size(), 2000u);
    // Every word of the header garbage: no point count to trust, so nothing to load.
    std::string garbage = sample;
    for (std::size_t i = 0; i < 200; ++i) garbage[i] = static_cast<char>(0xFF - i);
    rtl::WriteAll(Samples() / "H7a.hrm", garbage);
    p.st->files.ChromFileName = "H7a.hrm";
    main->SendKey('T', vcl::ssCtrl);
    Activated(*chooser);
    chooser->SendChar('\r');
    EXPECT_EQ(Texts(), std::vector<std::string>{"Файл пустой"});
    EXPECT_EQ(p.st->view.ViewState, ViewNothing);

    // Samples cut in the middle of a word: the points that are there are processed.
    StillCarriesAnAnalysis();
    const int whole = p.st->peaks.Count, points = p.st->chrom.PointCount;
    rtl::WriteAll(Samples() / "H8a.hrm", sample.substr(0, sample.size() / 2 + 1));
    p.answers.Clear();
    p.st->files.ChromFileName = "H8a.hrm";
    main->SendKey('T', vcl::ssCtrl);
    Activated(*chooser);
    chooser->SendChar('\r');
    ASSERT_EQ(p.st->view.ViewState, ViewShown);
    EXPECT_LT(p.st->chrom.PointCount, points);
    EXPECT_GT(p.st->chrom.PointCount, points / 3);
    main->SendChar('\r');
    EXPECT_EQ(p.st->view.ViewState, ViewProcessed);
    EXPECT_GE(p.st->peaks.Count, 1);
    EXPECT_LT(p.st->peaks.Count, whole);
    EXPECT_EQ(GridPeakRows(), p.st->peaks.Count);
    EXPECT_TRUE(p.answers.Asked().empty());
}

TEST_F(BadInput, MissingListFileStopsOpeningWithTheErrorBox) {
    const fs::path temp = work.Space("temp");
    const std::string kept = rtl::ReadAll(temp);
    fs::remove(temp);
    main->SendKey('T', vcl::ssCtrl);
    Activated(*chooser);
    chooser->SendChar('\r');
    ASSERT_EQ(p.answers.Asked().size(), 1u);
    EXPECT_EQ(p.answers.Asked()[0].kind, vcl::BoxKind::Error);
    EXPECT_NE(p.answers.Asked()[0].textUtf8.find("temp"), std::string::npos)
        << p.answers.Asked()[0].textUtf8;
    rtl::WriteAll(temp, kept);
    p.answers.Clear();
    StillCarriesAnAnalysis();
    EXPECT_TRUE(p.answers.Asked().empty());
}

TEST_F(BadInput, MissingSectionFallsBackToTheWorkingFolderAndEscKeepsTheOpenFile) {
    OpenCurrentFile();
    ASSERT_EQ(p.st->view.ViewState, ViewShown);
    const int count = p.st->peaks.Count;
    p.st->files.DataDir = (work.Site() / "data" / "gone").string();
    main->SendKey('T', vcl::ssCtrl);
    Activated(*chooser);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Раздел отсутствует."});
    EXPECT_EQ(chooser->ShownFolder(), work.Site());
    chooser->SendChar(27);
    EXPECT_FALSE(chooser->Visible());
    EXPECT_EQ(p.st->view.ViewState, ViewShown);
    EXPECT_EQ(p.st->peaks.Count, count);
    p.answers.Clear();
    StillCarriesAnAnalysis();
}

}  // namespace
}  // namespace vd::proc
