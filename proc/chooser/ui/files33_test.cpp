// The chooser: what it shows when it comes up and what it hands over when it goes.
#include "proc/chooser/ui/files33.h"

#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/chooser/ui/choice.h"
#include "proc/core/hrm_file.h"
#include "proc/core/run.h"
#include "proc/core/ui/ui_testing.h"
#include "proc/core/ui/vd6main.h"

namespace vd::proc {
namespace {

using rtl::W;
using test::Program;
using test::WorkFolder;

TEST(ChooseBatch, SelectedNamesOrTheCurrentFile) {
    struct Case {
        std::vector<std::string> selected;
        const char* current;
        int size;
    };
    std::vector<std::string> forty;
    for (int i = 1; i <= 40; ++i) forty.push_back("H" + std::to_string(i) + "a.hrm");
    const Case cases[] = {
        {{}, "H5a.hrm", 1},
        {{}, "", 0},
        {{"H1a.hrm"}, "H5a.hrm", 1},
        {{"H1a.hrm", "H3a.hrm", "H5a.hrm"}, "H3a.hrm", 3},
        {{"averyveryverylongname.hrm", "b.hrm"}, "b.hrm", 2},
        {forty, "H1a.hrm", MaxBatch},
    };
    for (const Case& c : cases) {
        ProgramFiles f;
        f.ChromFileName = c.current;
        EXPECT_EQ(ChooseBatch(f, c.selected), c.size);
        EXPECT_EQ(f.BatchSize, c.size);
        const int named = std::min<int>(static_cast<int>(c.selected.size()), MaxBatch);
        for (int i = 1; i <= named; ++i)
            EXPECT_EQ(f.BatchNames[i].str(), c.selected[i - 1].substr(0, 16)) << i;
    }
}

class Chooser : public ::testing::Test {
protected:
    void SetUp() override {
        if (!work.Installed()) GTEST_SKIP() << "needs the installed site's samples";
        main = &p.CreateMain();
        ASSERT_TRUE(main->StartedUp());
        main->Show();
        main->SetBounds(0, 0, 800, 600);
        p.st->files.DataDir = samples.string();
        p.st->files.ChromFileName = "H5a.hrm";
        chooser = &p.app.CreateForm<TForm17>(*p.st, p.windows);
        p.windows.AcceptSelection = [this] { main->AcceptSelection(); };
        p.windows.Form17 = chooser;
        p.st->view.HelpTopic = 10;
    }
    void Open() {
        chooser->Show();
        chooser->SimulateActivate();
    }
    WorkFolder work;
    fs::path samples = work.Site() / "data" / "samples";
    Program p;
    TForm1* main = nullptr;
    TForm17* chooser = nullptr;
};

TEST_F(Chooser, ComesUpOnTheCurrentFileWithItsComment) {
    Open();
    EXPECT_EQ(chooser->Caption(), W("Выбор хроматограмм"));
    EXPECT_EQ(p.st->view.HelpTopic, 39);
    EXPECT_EQ(chooser->ShownFolder(), samples);
    EXPECT_GE(chooser->FileList->ItemCount(), 2);
    EXPECT_EQ(chooser->Edit1->Text(), "H5a.hrm");
    EXPECT_EQ(chooser->Label2->Caption(), ReadRunNote(p.st->files));
    EXPECT_FALSE(chooser->Label2->Caption().empty());
    EXPECT_EQ(chooser->FileList->SelCount(), 0);

    // A name that is not in the section gives way to the section's first file.
    chooser->Hide();
    p.st->view.ClickMode = 254;
    chooser->SimulateDeactivate();
    p.st->files.ChromFileName = "H99z.hrm";
    Open();
    EXPECT_EQ(p.st->files.ChromFileName.str(), chooser->FileList->Item(0));
}

TEST_F(Chooser, EnterOpensTheCurrentFileInTheMainWindow) {
    Open();
    chooser->SendChar('\r');
    EXPECT_FALSE(chooser->Visible());
    EXPECT_EQ(p.st->view.ViewState, 1);
    EXPECT_EQ(p.st->files.BatchSize, 1);
    EXPECT_EQ(main->Caption(), W("Ведалит-6.  Файл H5a.hrm"));
    EXPECT_EQ(p.st->view.HelpTopic, 12);
    // The main window keeps the folder the chooser showed, at exit.
    p.windows.ChooserFolder = [this] { return chooser->ShownFolder(); };
    EXPECT_EQ(p.windows.ChooserFolder(), samples);
}

TEST_F(Chooser, EscCancelsARequestAndOpensNothing) {
    Open();
    p.st->view.SecondLoad = true;
    p.st->view.SubtractMode = true;
    p.st->view.OverlayCount = 2;
    chooser->SendChar(27);
    EXPECT_FALSE(chooser->Visible());
    EXPECT_EQ(p.st->view.ClickMode, 254);
    EXPECT_FALSE(p.st->view.SecondLoad);
    EXPECT_FALSE(p.st->view.SubtractMode);
    EXPECT_EQ(p.st->view.OverlayCount, 0);
    EXPECT_EQ(p.st->view.ViewState, 0);
    EXPECT_EQ(p.st->view.HelpTopic, 10);
}

TEST_F(Chooser, SeveralSelectedFilesStartASeriesInListOrder) {
    Open();
    chooser->FileList->SetSelected(2, true);
    chooser->FileList->SetSelected(0, true);
    chooser->SpeedButton3->Click();
    EXPECT_EQ(p.st->files.BatchSize, 2);
    EXPECT_EQ(p.st->files.BatchPos, 1);
    EXPECT_EQ(p.st->files.BatchNames[1].str(), chooser->FileList->Item(0));
    EXPECT_EQ(p.st->files.BatchNames[2].str(), chooser->FileList->Item(2));
    EXPECT_EQ(p.st->files.ChromFileName.str(), chooser->FileList->Item(0));
    EXPECT_EQ(p.st->view.ViewState, 1);
}

TEST_F(Chooser, OverlayAndSubtractionTakeTheSecondFileFromTheChooser) {
    Open();
    chooser->SendChar('\r');
    ASSERT_EQ(p.st->view.ViewState, 1);

    main->SendChar('n');
    EXPECT_TRUE(chooser->Visible());
    EXPECT_TRUE(p.st->view.SecondLoad);
    EXPECT_EQ(p.st->view.OverlayCount, 1);
    chooser->SimulateActivate();
    chooser->FileList->SetFileName(samples / "H4a.hrm");
    chooser->SendChar('\r');
    EXPECT_FALSE(p.st->view.SecondLoad);
    EXPECT_EQ(p.st->view.OverlayCount, 1);
    EXPECT_EQ(p.st->files.ChromFileName.str(), "H4a.hrm");

    main->SendChar('s');
    EXPECT_TRUE(p.st->view.SubtractMode);
    chooser->SimulateActivate();
    chooser->FileList->SetFileName(samples / "H1a.hrm");
    chooser->SendChar('\r');
    // After the subtraction the shown chromatogram keeps the name it had.
    EXPECT_FALSE(p.st->view.SecondLoad);
    EXPECT_FALSE(p.st->view.SubtractMode);
    EXPECT_EQ(p.st->files.ChromFileName.str(), "H4a.hrm");
    EXPECT_EQ(p.st->view.ViewState, 1);
}

TEST_F(Chooser, MissingSectionFallsBackToTheWorkingFolder) {
    p.st->files.DataDir = (work.Site() / "gone").string();
    p.answers.Push(vcl::mrOk);
    Open();
    ASSERT_EQ(p.answers.Asked().size(), 1u);
    EXPECT_EQ(p.answers.Asked()[0].text, W("Раздел отсутствует."));
    EXPECT_EQ(p.st->files.DataDir.str(), p.st->files.WorkDir.str());
    EXPECT_EQ(chooser->ShownFolder(), work.Site());
    // The working folder holds no chromatogram: closing opens nothing.
    EXPECT_EQ(chooser->FileList->ItemCount(), 0);
    chooser->SendChar('\r');
    EXPECT_EQ(p.st->view.ViewState, 0);
}

TEST_F(Chooser, DosCommentShownConvertedEveryTimeAlike) {
    const fs::path file = samples / "H5a.hrm";
    // "Проба" typed in the DOS code page.
    const std::string dos = rtl::Utf8ToCp866("Проба 1");
    SaveRunNote(rtl::Resolve(file), dos);
    Open();
    EXPECT_EQ(chooser->Label2->Caption(), dos);
    chooser->SendChar('w');
    EXPECT_EQ(chooser->Label2->Caption(), W("Проба 1"));
    chooser->SpeedButton7->Click();
    EXPECT_EQ(chooser->Label2->Caption(), W("Проба 1"));
    EXPECT_EQ(ReadRunNote(p.st->files), dos);
}

}  // namespace
}  // namespace vd::proc
