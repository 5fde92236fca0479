// The chooser: what it shows when it comes up and what it hands over when it goes.
#include "proc/chooser/ui/files33.h"

#include <gtest/gtest.h>

#include "common/help_window.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/chooser/sections.h"
#include "proc/chooser/ui/choice.h"
#include "proc/core/hrm_file.h"
#include "proc/run/run.h"
#include "proc/app/ui_testing.h"
#include "proc/app/vd6main.h"

namespace vd::proc {
namespace {

using rtl::W;
using test::Program;
using test::WorkFolder;

// ChooseBatch is expected to prefer the selection to the current file, take the current file as a
// series of one when nothing is selected, and give 0 when that name is empty too. The returned
// size and BatchSize must agree.
TEST(ChooseBatch, SelectedNamesOrTheCurrentFile) {
    struct Case {
        // selected stands for the names marked in the list, current for ChromFileName before the
        // call, size for both the returned value and BatchSize after it.
        std::vector<std::string> selected;
        const char* current;
        int size;
    };
    std::vector<std::string> forty;
    // Gives H1a.hrm to H40a.hrm. The row that uses them expects MaxBatch, so a longer selection is
    // cut at that limit instead of being refused or overrunning BatchNames.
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
        // A fresh record for each row, so names and sizes left by the row before cannot make a
        // check pass.
        ProgramFiles f;
        f.ChromFileName = c.current;
        EXPECT_EQ(ChooseBatch(f, c.selected), c.size);
        EXPECT_EQ(f.BatchSize, c.size);
        // With an empty selection this is 0 and the loop below compares nothing: the rows that
        // fall back on the current file are checked by size alone.
        const int named = std::min<int>(static_cast<int>(c.selected.size()), MaxBatch);
        // BatchNames counts from 1 and selected from 0, hence the i - 1. Names are compared by
        // their first 16 characters: averyveryverylongname.hrm is expected to be kept as
        // averyveryverylon.
        for (int i = 1; i <= named; ++i)
            EXPECT_EQ(f.BatchNames[i].str(), c.selected[i - 1].substr(0, 16)) << i;
    }
}

// Builds the program with its main window and a chooser that is created but not yet shown, set to
// the samples section with H5a.hrm as the current file. A test may still change the state before
// it calls Open, which is when the chooser reads it.
class Chooser : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP leaves SetUp here and the test body does not run, so main and chooser staying
        // null does no harm.
        if (!work.Installed()) GTEST_SKIP() << "needs the installed site's samples";
        main = &p.CreateMain();
        ASSERT_TRUE(main->StartedUp());
        main->Show();
        main->SetBounds(0, 0, 800, 600);
        // The section and the current file are set before Open, because the chooser takes what it
        // shows from these two fields when it is activated.
        p.st->files.DataDir = samples.string();
        p.st->files.ChromFileName = "H5a.hrm";
        chooser = &p.app.CreateForm<TForm17>(*p.st, p.windows);
        // The way from the chooser back to the main window. The tests that expect ViewShown depend
        // on this callback, since it is what makes the main window take the chosen files.
        p.windows.AcceptSelection = [this] { main->AcceptSelection(); };
        // The main window finds the chooser through this pointer when a second file is asked for;
        // the overlay test expects the 'n' key to show this same form.
        p.windows.Form17 = chooser;
        // A known starting topic, so a test can see it change to HelpChooser on opening and come
        // back to HelpStart after a cancel.
        p.st->view.HelpTopic = HelpStart;
    }
    void Open() {
        // Activation is sent by hand after Show. Tests that bring the chooser up through the main
        // window likewise call SimulateActivate themselves before they go on.
        chooser->Show();
        chooser->SimulateActivate();
    }
    // Typing a name into Edit1 and pressing Enter there, as the keyboard does.
    void Type(const std::string& cp1251) {
        chooser->Edit1->SetText(cp1251);
        // Key preview has to be off, or the form would see the Enter before Edit1 does and could
        // take it as "open". A failed ASSERT leaves just this helper; the calling test runs on.
        ASSERT_FALSE(chooser->KeyPreview());
        chooser->Edit1->SetFocus();
        chooser->SendChar('\r');
    }
    // Index of the entry in the folder list, or -1 when it is not there. The comparison is exact
    // and the list holds cp1251, so Russian names must be passed through W.
    int DirEntry(const std::string& name) const {
        const auto items = chooser->DirList->Items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == name) return static_cast<int>(i);
        return -1;
    }
    // Sets or clears the mark on every row, so the names given replace an earlier selection
    // instead of adding to it. A name that is not in the list is passed over silently.
    void Select(const std::vector<std::string>& names) {
        for (int i = 0; i < chooser->FileList->ItemCount(); ++i)
            chooser->FileList->SetSelected(i, std::find(names.begin(), names.end(),
                                                        chooser->FileList->Item(i)) != names.end());
    }
    std::vector<std::string> Files(const fs::path& dir) const { return rtl::ListFolder(dir); }
    // The texts of the boxes shown since the last answers.Clear, in order. Tests compare the whole
    // vector, so an unexpected extra box fails them as well as a wrong text.
    std::vector<std::string> AskedTexts() const {
        std::vector<std::string> out;
        for (const auto& a : p.answers.Asked()) out.push_back(a.text);
        return out;
    }
    // The order of these members matters: samples is initialised from work, so work must be
    // declared first. Destruction runs backwards, so the program goes before the folder its files
    // lie in.
    WorkFolder work;
    fs::path samples = work.Site() / "data" / "samples";
    Program p;
    // Both point at forms created through p. SetUp fills them in and nothing here deletes them.
    TForm1* main = nullptr;
    TForm17* chooser = nullptr;
};

TEST_F(Chooser, ComesUpOnTheCurrentFileWithItsComment) {
    Open();
    EXPECT_EQ(chooser->Caption(), W("Выбор хроматограмм"));
    EXPECT_EQ(p.st->view.HelpTopic, HelpChooser);
    EXPECT_EQ(chooser->ShownFolder(), samples);
    EXPECT_GE(chooser->FileList->ItemCount(), 2);
    EXPECT_EQ(chooser->Edit1->Text(), "H5a.hrm");
    EXPECT_EQ(chooser->Label2->Caption(), ReadRunNote(p.st->files));
    // Without this the comparison above would also pass if both the label and the file's comment
    // were empty.
    EXPECT_FALSE(chooser->Label2->Caption().empty());
    // The current file and the selection are separate things: H5a.hrm is shown in the edit box
    // while no row is marked.
    EXPECT_EQ(chooser->FileList->SelCount(), 0);

    // A name that is not in the section gives way to the section's first file.
    chooser->Hide();
    // Set before the deactivation, which would otherwise count as a choice and hand the current
    // file to the main window.
    p.st->view.ClickMode = ChooserCancel;
    chooser->SimulateDeactivate();
    p.st->files.ChromFileName = "H99z.hrm";
    Open();
    EXPECT_EQ(p.st->files.ChromFileName.str(), chooser->FileList->Item(0));
}

TEST_F(Chooser, EnterOpensTheCurrentFileInTheMainWindow) {
    Open();
    chooser->SendChar('\r');
    EXPECT_FALSE(chooser->Visible());
    EXPECT_EQ(p.st->view.ViewState, ViewShown);
    // No row is marked, so the series consists of the current file alone.
    EXPECT_EQ(p.st->files.BatchSize, 1);
    EXPECT_EQ(main->Caption(), W("Ведалит-6.  Файл H5a.hrm"));
    EXPECT_EQ(p.st->view.HelpTopic, HelpChromatogram);
    // The main window keeps the folder the chooser showed, at exit.
    p.windows.ChooserFolder = [this] { return chooser->ShownFolder(); };
    // Read after the chooser has been hidden: the folder must outlast the window's closing.
    EXPECT_EQ(p.windows.ChooserFolder(), samples);
}

// A section and a chromatogram named in Russian: shown and kept in cp1251, opened from the
// UTF-8 names of the host.
TEST_F(Chooser, RussianSectionAndFileAreShownAndOpened) {
    const fs::path oil = samples / "Нефть";
    fs::create_directories(oil);
    fs::copy_file(samples / "H5a.hrm", oil / "Проба.hrm");
    // Left out of the list rather than shown under a damaged name, which is why the count below is
    // 1 with two files in the folder.
    fs::copy_file(samples / "H5a.hrm", oil / "日本.hrm");  // cp1251 cannot name it
    p.st->files.DataDir = W(oil.string());
    p.st->files.ChromFileName = W("ПРОБА.HRM");  // as typed, without regard to case
    Open();
    EXPECT_EQ(chooser->ShownFolder(), oil);
    ASSERT_EQ(chooser->FileList->ItemCount(), 1);
    EXPECT_EQ(chooser->FileList->Item(0), W("Проба.hrm"));
    EXPECT_EQ(chooser->Edit1->Text(), W("Проба.hrm"));
    // The spelling found on the disk replaces the typed ПРОБА.HRM in the state, so later steps can
    // open the file on a host that tells case apart.
    EXPECT_EQ(p.st->files.ChromFileName.str(), W("Проба.hrm"));
    EXPECT_EQ(chooser->Label2->Caption(), ReadRunNote(p.st->files));
    chooser->SendChar('\r');
    EXPECT_EQ(p.st->view.ViewState, ViewShown);
    EXPECT_EQ(main->Caption(), W("Ведалит-6.  Файл Проба.hrm"));
    EXPECT_EQ(p.st->files.DataDir.str(), W(oil.string()));
}

// A chromatogram the acquisition program is still writing is not handed over, alone or in a
// series; the file stays as the recording writes it.
TEST_F(Chooser, ARecordingInProgressIsRefused) {
    const std::string bytes = vd::test::ReadBytes(samples / "H5a.hrm");
    // Stays open until the test ends, so H9a.hrm is still being written in both rounds of the
    // loop.
    rtl::WordFile recording(samples / "H9a.hrm", rtl::WordFile::Mode::Create);
    // Written as 16-bit words, so an odd last byte would be dropped. The comparison with bytes
    // below therefore relies on the sample having an even length.
    recording.Write(reinterpret_cast<const int16_t*>(bytes.data()), bytes.size() / 2);
    for (const bool series : {false, true}) {
        SCOPED_TRACE(series);
        // Clears the box of the previous round, so that AskedTexts below holds just this round's
        // notice, then queues one OK for it.
        p.answers.Clear();
        p.answers.Push(vcl::mrOk);
        p.st->files.ChromFileName = "H9a.hrm";
        Open();
        if (series) {
            Select({"H5a.hrm", "H9a.hrm"});
            chooser->SpeedButton3->Click();
        } else {
            chooser->SendChar('\r');
        }
        EXPECT_EQ(AskedTexts(), std::vector<std::string>{W("Файл H9a.hrm еще записывается.")});
        // In the series H5a.hrm is complete and stands first in the selection, yet nothing opens:
        // one unfinished file holds back the whole series.
        EXPECT_EQ(p.st->view.ViewState, ViewNothing);
        EXPECT_EQ(vd::test::ReadBytes(samples / "H9a.hrm"), bytes);
    }
}

TEST_F(Chooser, EscCancelsARequestAndOpensNothing) {
    Open();
    // Set by hand to stand for a pending request from the main window. Cancel has to clear the
    // lot, or the next file opened would be treated as a second one to overlay or subtract.
    p.st->view.SecondLoad = true;
    p.st->view.SubtractMode = true;
    p.st->view.OverlayCount = 2;
    chooser->SendChar(27);
    EXPECT_FALSE(chooser->Visible());
    EXPECT_EQ(p.st->view.ClickMode, ChooserCancel);
    EXPECT_FALSE(p.st->view.SecondLoad);
    EXPECT_FALSE(p.st->view.SubtractMode);
    EXPECT_EQ(p.st->view.OverlayCount, 0);
    EXPECT_EQ(p.st->view.ViewState, ViewNothing);
    EXPECT_EQ(p.st->view.HelpTopic, HelpStart);
}

TEST_F(Chooser, SeveralSelectedFilesStartASeriesInListOrder) {
    Open();
    // Marked in the order 2, 0 on purpose. BatchNames[1] must still be row 0 and BatchNames[2] row
    // 2, so the order comes from the list and not from the clicks.
    chooser->FileList->SetSelected(2, true);
    chooser->FileList->SetSelected(0, true);
    chooser->SpeedButton3->Click();
    EXPECT_EQ(p.st->files.BatchSize, 2);
    EXPECT_EQ(p.st->files.BatchPos, 1);
    EXPECT_EQ(p.st->files.BatchNames[1].str(), chooser->FileList->Item(0));
    EXPECT_EQ(p.st->files.BatchNames[2].str(), chooser->FileList->Item(2));
    EXPECT_EQ(p.st->files.ChromFileName.str(), chooser->FileList->Item(0));
    EXPECT_EQ(p.st->view.ViewState, ViewShown);
}

TEST_F(Chooser, OverlayAndSubtractionTakeTheSecondFileFromTheChooser) {
    Open();
    chooser->SendChar('\r');
    ASSERT_EQ(p.st->view.ViewState, ViewShown);

    main->SendChar('n');
    EXPECT_TRUE(chooser->Visible());
    EXPECT_TRUE(p.st->view.SecondLoad);
    // The count is already raised when the request is made, before a file is chosen. It must still
    // be 1 after the load, so loading does not count the overlay again.
    EXPECT_EQ(p.st->view.OverlayCount, 1);
    chooser->SimulateActivate();
    chooser->FileList->SetFileName(samples / "H4a.hrm");
    chooser->SendChar('\r');
    EXPECT_FALSE(p.st->view.SecondLoad);
    EXPECT_EQ(p.st->view.OverlayCount, 1);
    // An overlay leaves the name of the file just added as the current one; the subtraction
    // further down does not.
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
    EXPECT_EQ(p.st->view.ViewState, ViewShown);
}

TEST_F(Chooser, MissingSectionFallsBackToTheWorkingFolder) {
    p.st->files.DataDir = (work.Site() / "gone").string();
    // Queued before Open, because the notice comes up during the activation itself.
    p.answers.Push(vcl::mrOk);
    Open();
    ASSERT_EQ(p.answers.Asked().size(), 1u);
    EXPECT_EQ(p.answers.Asked()[0].text, W("Раздел отсутствует."));
    // The fallback is written to the state as well as shown, so the missing folder does not remain
    // the current section.
    EXPECT_EQ(p.st->files.DataDir.str(), p.st->files.WorkDir.str());
    EXPECT_EQ(chooser->ShownFolder(), work.Site());
    // The working folder holds no chromatogram: closing opens nothing.
    EXPECT_EQ(chooser->FileList->ItemCount(), 0);
    chooser->SendChar('\r');
    EXPECT_EQ(p.st->view.ViewState, ViewNothing);
}

TEST_F(Chooser, DosCommentShownConvertedEveryTimeAlike) {
    const fs::path file = samples / "H5a.hrm";
    // "Проба" typed in the DOS code page.
    const std::string dos = rtl::Utf8ToCp866("Проба 1");
    // Stored before Open, as the label is filled from the file when the chooser comes up. The DOS
    // bytes are first shown exactly as stored.
    SaveRunNote(rtl::Resolve(file), dos);
    Open();
    EXPECT_EQ(chooser->Label2->Caption(), dos);
    chooser->SendChar('w');
    EXPECT_EQ(chooser->Label2->Caption(), W("Проба 1"));
    // The button after the key must leave the same text. Converting the already converted line
    // once more would garble it.
    chooser->SpeedButton7->Click();
    EXPECT_EQ(chooser->Label2->Caption(), W("Проба 1"));
    // The conversion concerns the display alone: the comment in the file keeps its DOS bytes.
    EXPECT_EQ(ReadRunNote(p.st->files), dos);
}

TEST_F(Chooser, NewSectionIsTypedInTheEditBox) {
    Open();
    chooser->SpeedButton8->Click();
    EXPECT_EQ(p.st->view.ClickMode, ChooserNewSection);
    EXPECT_EQ(chooser->Edit1->Text(), W("Новый раздел"));
    // Accepts the name the box offers. The folder is then looked up by its UTF-8 name on the disk
    // and by its cp1251 name in the list.
    Type(W("Новый раздел"));
    EXPECT_TRUE(fs::is_directory(samples / "Новый раздел"));
    EXPECT_GE(DirEntry(W("Новый раздел")), 0);
    chooser->SpeedButton8->Click();
    Type("oil");
    EXPECT_TRUE(fs::is_directory(samples / "oil"));
    EXPECT_GE(DirEntry("oil"), 0);
    // The chooser stays where it was, ready for keys again.
    EXPECT_TRUE(chooser->Visible());
    // Making a section does not enter it: the current section remains samples.
    EXPECT_EQ(p.st->files.DataDir.str(), samples.string());
    EXPECT_EQ(p.st->view.ClickMode, ChooserIdle);
    EXPECT_TRUE(chooser->KeyPreview());
    EXPECT_EQ(chooser->Edit1->Text(), "");

    // OIL is refused because oil exists, even where the host would allow both. Names with a path
    // in them are refused before a folder is made.
    const struct {
        const char* typed;
        std::string notice;
    } refused[] = {{"oil", W("Раздел oil уже есть.")},
                   {"OIL", W("Раздел OIL уже есть.")},
                   {"../escape", BadNameText("../escape")},
                   {"/tmp", BadNameText("/tmp")}};
    for (const auto& c : refused) {
        p.answers.Clear();
        p.answers.Push(vcl::mrOk);
        chooser->SpeedButton8->Click();
        Type(c.typed);
        EXPECT_EQ(AskedTexts(), std::vector<std::string>{c.notice}) << c.typed;
        EXPECT_EQ(p.st->view.ClickMode, ChooserIdle);
        EXPECT_TRUE(chooser->Visible());
    }
    // Where ../escape would have landed, seen from data/samples.
    EXPECT_FALSE(fs::exists(work.Site() / "data" / "escape"));
    EXPECT_EQ(p.st->view.ViewState, ViewNothing);
}

TEST_F(Chooser, RenameKeepsEveryOtherFile) {
    Open();
    // Kept to show after the rename that the content moved along unchanged.
    const std::string before = rtl::ReadAll(samples / "H5a.hrm");
    // An existing name is refused, also when it differs in case alone (h1A.HRM against H1a.hrm),
    // so a rename cannot overwrite another file. A path is refused so that the file cannot leave
    // its section.
    const struct {
        const char* typed;
        std::string notice;
    } refused[] = {{"H3a.hrm", W("Файл H3a.hrm уже есть.")},
                   {"h1A.HRM", W("Файл h1A.HRM уже есть.")},
                   {"../H5a.hrm", BadNameText("../H5a.hrm")}};
    for (const auto& c : refused) {
        p.answers.Clear();
        p.answers.Push(vcl::mrOk);
        chooser->SpeedButton4->Click();
        EXPECT_EQ(p.st->view.ClickMode, ChooserNewFileName);
        Type(c.typed);
        EXPECT_EQ(AskedTexts(), std::vector<std::string>{c.notice}) << c.typed;
        // After a refusal the box shows the real current name again, not the rejected text.
        EXPECT_EQ(chooser->Edit1->Text(), "H5a.hrm");
        EXPECT_EQ(p.st->view.ClickMode, ChooserIdle);
    }
    EXPECT_TRUE(fs::exists(samples / "H5a.hrm"));
    EXPECT_FALSE(fs::exists(work.Site() / "data" / "H5a.hrm"));

    p.answers.Clear();
    chooser->SpeedButton4->Click();
    Type("Probe.hrm");
    // No answer was queued for this round: a rename to a free name must go through without a box.
    EXPECT_TRUE(p.answers.Asked().empty());
    EXPECT_FALSE(fs::exists(samples / "H5a.hrm"));
    EXPECT_EQ(rtl::ReadAll(samples / "Probe.hrm"), before);
    EXPECT_EQ(p.st->files.ChromFileName.str(), "Probe.hrm");
    EXPECT_EQ(chooser->Edit1->Text(), "Probe.hrm");
    const auto listed = chooser->FileList->Items();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Probe.hrm"), listed.end());
    // The renamed file is the one that opens.
    chooser->SendChar('\r');
    EXPECT_EQ(main->Caption(), W("Ведалит-6.  Файл Probe.hrm"));
}

TEST_F(Chooser, DeleteAsksWithTheCountAndEmptiesTheSection) {
    Open();
    // Nothing selected and no section clicked: no question at all.
    chooser->SpeedButton6->Click();
    EXPECT_TRUE(p.answers.Asked().empty());

    Select({"H1a.hrm", "H3a.hrm"});
    p.answers.Push(vcl::mrCancel);
    chooser->SpeedButton6->Click();
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{W("Удалить 2 файла ?")});
    EXPECT_TRUE(fs::exists(samples / "H1a.hrm"));

    p.answers.Clear();
    p.answers.Push(vcl::mrOk);
    chooser->SpeedButton6->Click();
    EXPECT_FALSE(fs::exists(samples / "H1a.hrm"));
    EXPECT_FALSE(fs::exists(samples / "H3a.hrm"));
    // After a deletion the section's first remaining file becomes current, and the edit box and
    // the comment must follow it.
    EXPECT_EQ(p.st->files.ChromFileName.str(), chooser->FileList->Item(0));
    EXPECT_EQ(chooser->Edit1->Text(), chooser->FileList->Item(0));
    EXPECT_EQ(chooser->Label2->Caption(), ReadRunNote(p.st->files));

    const int left = chooser->FileList->ItemCount();
    ASSERT_GE(left, 2);
    for (int i = 0; i < left; ++i) chooser->FileList->SetSelected(i, true);
    p.answers.Clear();
    p.answers.Push(vcl::mrOk);
    chooser->SpeedButton6->Click();
    // The number left depends on the installed samples, so the expected text is built from the
    // count instead of written out.
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{DeleteFilesQuestion(left)});
    EXPECT_TRUE(Files(samples).empty());
    // With the section empty the current name is cleared too. Otherwise the Enter below would try
    // to open a file that is gone.
    EXPECT_EQ(p.st->files.ChromFileName.str(), "");
    EXPECT_EQ(chooser->Edit1->Text(), "");
    EXPECT_EQ(chooser->Label2->Caption(), "");
    chooser->SendChar('\r');
    EXPECT_EQ(p.st->view.ViewState, ViewNothing);
}

TEST_F(Chooser, ClickedSectionIsDeletedDoubleClickedOneEntered) {
    fs::create_directories(samples / "old");
    fs::copy_file(samples / "H1a.hrm", samples / "old" / "H1a.hrm");
    fs::create_directories(samples / "oil");
    fs::copy_file(samples / "H3a.hrm", samples / "oil" / "H3a.hrm");
    Open();

    chooser->DirList->ClickItem(DirEntry("old"));
    EXPECT_EQ(p.st->view.ClickMode, ChooserSectionClicked);
    p.answers.Push(vcl::mrCancel);
    chooser->SpeedButton6->Click();
    EXPECT_EQ(AskedTexts(),
              std::vector<std::string>{W("Удалить раздел old и все его содержимое ?")});
    EXPECT_TRUE(fs::exists(samples / "old" / "H1a.hrm"));
    // Cancel also drops the clicked section, which is why the test clicks "old" again before the
    // second attempt.
    EXPECT_EQ(p.st->view.ClickMode, ChooserIdle);

    chooser->DirList->ClickItem(DirEntry("old"));
    p.answers.Push(vcl::mrOk);
    chooser->SpeedButton6->Click();
    EXPECT_FALSE(fs::exists(samples / "old"));
    EXPECT_EQ(DirEntry("old"), -1);
    EXPECT_EQ(p.st->files.DataDir.str(), samples.string());
    // The deleted section held a file of the same name; the one in the current section must
    // survive.
    EXPECT_TRUE(fs::exists(samples / "H1a.hrm"));

    // The entries above are the folders that hold the section: none is removed, nothing
    // erased, not even a folder of the same name inside the section.
    fs::create_directories(samples / "samples");
    fs::copy_file(samples / "H1a.hrm", samples / "samples" / "H1a.hrm");
    // The folder was made while the chooser was up, so the list has to be read again before it can
    // show it.
    chooser->DirList->Update();
    const int entries = static_cast<int>(chooser->DirList->Items().size());
    // Stops at the inner samples folder, and the line below skips other sections inside the
    // current one, such as samples/oil. What gets clicked is the current section and the folders
    // above it.
    for (int i = 0; i < entries && chooser->DirList->ItemPath(i) != samples / "samples"; ++i) {
        if (chooser->DirList->ItemPath(i).parent_path() == samples) continue;
        p.answers.Clear();
        p.answers.Push(vcl::mrOk);
        chooser->DirList->ClickItem(i);
        chooser->SpeedButton6->Click();
        // ASSERT rather than EXPECT, since the next line reads element 0.
        ASSERT_EQ(p.answers.Asked().size(), 1u) << i;
        EXPECT_EQ(p.answers.Asked()[0].kind, vcl::BoxKind::Error) << i;
        EXPECT_EQ(p.st->view.ClickMode, ChooserIdle);
    }
    EXPECT_TRUE(fs::exists(samples / "samples" / "H1a.hrm"));
    EXPECT_TRUE(fs::exists(samples / "H1a.hrm"));

    // A double click enters the section; "Удалить" then deals with its files.
    p.answers.Clear();
    // A real double click begins with a single one, so the section is first marked as clicked.
    // Entering it must clear that mark, or the delete button would offer to remove the section
    // just entered.
    chooser->DirList->ClickItem(DirEntry("oil"));
    chooser->DirList->DblClickItem(DirEntry("oil"));
    EXPECT_EQ(p.st->files.DataDir.str(), (samples / "oil").string());
    EXPECT_EQ(p.st->view.ClickMode, ChooserIdle);
    EXPECT_EQ(chooser->FileList->Items(), std::vector<std::string>{"H3a.hrm"});
    chooser->SpeedButton6->Click();
    EXPECT_TRUE(p.answers.Asked().empty());
    EXPECT_TRUE(fs::exists(samples / "oil" / "H3a.hrm"));
}

TEST_F(Chooser, MoveOffersTheNameWithNAndCancelKeepsTheFile) {
    const fs::path data = work.Site() / "data";
    const fs::path oil = data / "oil";
    fs::create_directories(oil);
    // H1a.hrm's content under the name H3a.hrm: the names clash, while the content shows which
    // file ended up where.
    fs::copy_file(samples / "H1a.hrm", oil / "H3a.hrm");
    const std::string moving = rtl::ReadAll(samples / "H3a.hrm");
    const std::string staying = rtl::ReadAll(oil / "H3a.hrm");
    Open();

    // The first click on the button starts the move: the list goes up to data so a section can be
    // picked, while DataDir still names the source. Clicking a section arms the move, and the
    // second click on the button carries it out.
    auto pickDestination = [&] {
        chooser->SpeedButton5->Click();
        EXPECT_EQ(p.st->view.ClickMode, ChooserMoveWaiting);
        EXPECT_EQ(chooser->ShownFolder(), data);
        EXPECT_EQ(chooser->Label2->Caption(), W("Укажите раздел назначения"));
        EXPECT_EQ(p.st->files.DataDir.str(), samples.string());
        chooser->DirList->ClickItem(DirEntry("oil"));
        EXPECT_EQ(p.st->view.ClickMode, ChooserMoveTarget);
    };
    Select({"H3a.hrm", "H4a.hrm"});
    pickDestination();
    // One answer for two files: H3a.hrm clashes and is asked about, H4a.hrm does not. Cancel keeps
    // the clashing file in place and the other is still moved.
    p.answers.Push(vcl::mrCancel);
    chooser->SpeedButton5->Click();
    EXPECT_EQ(AskedTexts(),
              std::vector<std::string>{W("Файл H3a.hrm уже есть. Переменовать в H3an.hrm ?")});
    EXPECT_EQ(rtl::ReadAll(samples / "H3a.hrm"), moving);
    EXPECT_FALSE(fs::exists(samples / "H4a.hrm"));
    EXPECT_TRUE(fs::exists(oil / "H4a.hrm"));
    // When the move ends the list returns to the source section, and its first file becomes
    // current.
    EXPECT_EQ(chooser->ShownFolder(), samples);
    EXPECT_EQ(p.st->view.ClickMode, ChooserIdle);
    EXPECT_EQ(p.st->files.ChromFileName.str(), chooser->FileList->Item(0));
    EXPECT_EQ(chooser->Edit1->Text(), chooser->FileList->Item(0));

    p.answers.Clear();
    Select({"H3a.hrm"});
    pickDestination();
    p.answers.Push(vcl::mrOk);
    chooser->SpeedButton5->Click();
    EXPECT_FALSE(fs::exists(samples / "H3a.hrm"));
    // The n goes before the extension, H3a.hrm to H3an.hrm, and the file already in the
    // destination keeps its content.
    EXPECT_EQ(rtl::ReadAll(oil / "H3an.hrm"), moving);
    EXPECT_EQ(rtl::ReadAll(oil / "H3a.hrm"), staying);
}

TEST_F(Chooser, KeysWhileANameIsTypedStayInTheEditBox) {
    Open();
    chooser->SpeedButton8->Click();
    // Removes the offered name, so the text checked below consists of nothing but the keys sent
    // here.
    chooser->Edit1->SetText("");
    chooser->Edit1->SetFocus();
    // Esc and "w" are text now, not answers.
    chooser->SendChar(27);
    chooser->SendChar('w');
    EXPECT_TRUE(chooser->Visible());
    EXPECT_EQ(p.st->view.ClickMode, ChooserNewSection);
    EXPECT_EQ(chooser->Edit1->Text(), "w");
    // This Enter ends the typing and makes the section. The same key a moment later closes the
    // chooser, because key preview is on again by then.
    chooser->SendChar('\r');
    EXPECT_TRUE(fs::is_directory(samples / "w"));
    // Key preview is back: Enter answers "open".
    chooser->SendChar('\r');
    EXPECT_FALSE(chooser->Visible());
    EXPECT_EQ(p.st->view.ClickMode, ChooserOpen);
    EXPECT_EQ(p.st->view.ViewState, ViewShown);
}

TEST_F(Chooser, F1ShowsTheChoosersHelpTopic) {
    auto& help = p.app.CreateForm<common::TForm2>(work.Site(), common::kProcHelpCapacity);
    // SetUp makes no help window, so the test supplies one before F1 is sent.
    p.windows.Form2 = &help;
    Open();
    chooser->SendKey(vcl::VK_F1);
    EXPECT_TRUE(help.Visible());
    EXPECT_EQ(p.st->view.HelpTopic, HelpChooser);
}

// A real box takes the activation from the window while it is up and gives it back after.
class DeactivatingAnswers : public vcl::Answerer {
public:
    // Installs itself and keeps the answerer it replaced. The form is held by reference and must
    // outlive this object.
    explicit DeactivatingAnswers(vcl::TForm& form)
        : form_(form), previous_(vcl::SetAnswerer(this)) {}
    // Puts the previous answerer back, so boxes after the enclosing block go to the program's own
    // answers again.
    ~DeactivatingAnswers() override { vcl::SetAnswerer(previous_); }
    // Deactivates the form in the middle of the action that raised the box, then gives a default
    // answer. The return of activation is left to the test, which sends it once the action is
    // over.
    vcl::BoxAnswer Answer(const vcl::BoxRequest& request) override {
        texts.push_back(request.text);
        form_.SimulateDeactivate();
        return {};
    }
    std::vector<std::string> texts;

private:
    vcl::TForm& form_;
    vcl::Answerer* previous_;
};

TEST_F(Chooser, OwnBoxesNeitherHandOverNorStartAfresh) {
    // Makes the name typed below a duplicate, which is what brings the box up.
    fs::create_directories(samples / "oil");
    Open();
    chooser->SpeedButton8->Click();
    {
        DeactivatingAnswers boxes(*chooser);
        Type("oil");
        EXPECT_EQ(boxes.texts, std::vector<std::string>{W("Раздел oil уже есть.")});
    }
    // The form was deactivated while its own notice was up, and that must not count as leaving the
    // chooser with a choice.
    EXPECT_EQ(p.st->view.ViewState, ViewNothing);
    // Arrives after the box has gone, yet still belongs to it. Taken as a new showing, it would
    // put H5a.hrm back into the edit box.
    chooser->SimulateActivate();
    // Not a new showing: the edit box keeps what the action left in it.
    EXPECT_EQ(chooser->Edit1->Text(), "");
    EXPECT_EQ(p.st->view.HelpTopic, HelpChooser);
    // Turning to another window of the program hands the current file over.
    chooser->SimulateDeactivate();
    // The same deactivation as in the box, but with none of the chooser's own boxes up, so this
    // time it opens the current file.
    EXPECT_EQ(p.st->view.ViewState, ViewShown);
    EXPECT_EQ(main->Caption(), W("Ведалит-6.  Файл H5a.hrm"));
}

}  // namespace
}  // namespace vd::proc
