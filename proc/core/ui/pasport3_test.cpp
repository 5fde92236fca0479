// The passport window over an opened sample: what it shows, how it is edited, and the copy.
#include "proc/core/ui/pasport3.h"

#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/core/lists.h"
#include "proc/app/ui_testing.h"

namespace vd::proc {
namespace {

using rtl::W;

// The fixture puts a passport window over the sample that the base class opens. Saving is judged
// by the number of .hrm files in the section folder, so the tests compare counts taken before and
// after an event.
class Passport : public test::OpenedSample {
protected:
    void SetUp() override {
        test::OpenedSample::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it is
        // checked here; otherwise the form would be created over a state that was not set up.
        if (IsSkipped() || HasFatalFailure()) return;
        passport = &p.app.CreateForm<TForm4>(*p.st, p.windows);
        // The main window reaches the passport through this pointer, which the key test below
        // relies on.
        p.windows.Form4 = passport;
        section = work.Site() / "data" / "samples";
    }
    std::size_t Files() const { return rtl::ListFolder(section, "*.hrm").size(); }
    TForm4* passport = nullptr;
    fs::path section;
};

TEST_F(Passport, ShowsTheCaptionsAndTheOpenChromatogramsValues) {
    form->SendChar('t');
    EXPECT_TRUE(passport->Visible());
    passport->SimulateActivate();
    EXPECT_EQ(p.st->view.HelpTopic, HelpPassport);
    const PassportTexts captions = ReadPassportCaptions(work.Site());
    const PassportTexts values = PassportValues(*p.st);
    for (int r = 0; r < PassportRows; ++r) {
        EXPECT_EQ(passport->StringGrid1->Cell(0, r), captions[r]) << r;
        EXPECT_EQ(passport->StringGrid1->Cell(1, r), values[r]) << r;
    }
    // The loop compares the grid with the functions that supply its texts; these two checks pin
    // rows 15 and 16 to values obtained independently of them.
    EXPECT_EQ(passport->StringGrid1->Cell(0, 15), W("Частота АЦП"));
    EXPECT_EQ(passport->StringGrid1->Cell(1, 16), rtl::Str(p.st->peaks.Count, 4));
    passport->SimulateDeactivate();
    EXPECT_EQ(p.st->view.HelpTopic, HelpChromatogram);
}

TEST_F(Passport, AClickIntoAValueAsksOnLeavingAndCancelWritesNothing) {
    passport->Show();
    passport->SimulateActivate();
    const std::size_t before = Files();
    // Column 0 and the rows below 14 are no edits.
    passport->StringGrid1->ClickCell(0, 3);
    passport->StringGrid1->ClickCell(1, 16);
    EXPECT_FALSE(p.st->view.PassportChanged);
    passport->StringGrid1->ClickCell(1, 5);
    // The click alone raises the flag, before any text is typed.
    EXPECT_TRUE(p.st->view.PassportChanged);
    // The answer has to be queued before the event, because the question is asked inside the
    // deactivation.
    p.answers.Push(vcl::mrCancel);
    passport->SimulateDeactivate();
    ASSERT_EQ(p.answers.Asked().size(), 1u);
    EXPECT_EQ(p.answers.Asked()[0].text, W("Файл изменен. Сохранить его?"));
    EXPECT_EQ(Files(), before);
    // The main window opens the chromatogram again, unchanged.
    p.st->view.VZoom = 8;
    // VZoom was set to 8 above, so its return to 1 shows that the file was really opened again and
    // not just the flag cleared.
    form->FormActivate();
    EXPECT_FALSE(p.st->view.PassportChanged);
    EXPECT_EQ(p.st->view.VZoom, 1);
}

// Back from the passport into the main window, the toolkit's two events in either order:
// the passport asks first and its answer counts, then the main window opens the file again.
TEST_F(Passport, EditsAreAskedForBeforeTheMainWindowOpensTheFileAgain) {
    // All four passes share one fixture, and each mrOk leaves another file behind, so both counts
    // are taken afresh inside the loop.
    for (bool activationFirst : {false, true}) {
        for (vcl::TModalResult answer : {vcl::mrOk, vcl::mrCancel}) {
            passport->Show();
            passport->SimulateActivate();
            passport->StringGrid1->ClickCell(1, 5);
            ASSERT_TRUE(p.st->view.PassportChanged);
            const std::size_t files = Files(), asked = p.answers.Asked().size();
            p.answers.Push(answer);
            if (activationFirst) {
                form->SendWindowActivate();
                passport->SendWindowDeactivate();
            } else {
                passport->SendWindowDeactivate();
                form->SendWindowActivate();
            }
            // Exactly one question per pass: the second of the two events must not ask again.
            ASSERT_EQ(p.answers.Asked().size(), asked + 1) << activationFirst;
            EXPECT_EQ(p.answers.Asked().back().text, W("Файл изменен. Сохранить его?"));
            // The comparison adds 1 for mrOk and 0 for mrCancel.
            EXPECT_EQ(Files(), files + (answer == vcl::mrOk)) << activationFirst;
            EXPECT_FALSE(p.st->view.PassportChanged) << activationFirst;
            EXPECT_EQ(p.st->files.ChromFileName.str(), "H5a.hrm");
        }
    }
}

TEST_F(Passport, AChosenListItemGoesIntoTheCopy) {
    passport->Show();
    passport->SimulateActivate();
    passport->StringGrid1->ClickCell(1, 0);
    ASSERT_TRUE(passport->ComboBox1->Visible());
    EXPECT_EQ(passport->ComboBox1->Top(), passport->StringGrid1->Top() + 0 * 17);
    EXPECT_EQ(passport->ComboBox1->ItemCount(), ListChoiceSlots);
    const auto detectors = ReadListItems(work.Site(), "detect");
    // Guards the index 1 used below, both in the list and in the vector.
    ASSERT_GE(detectors.size(), 2u);
    passport->ComboBox1->Choose(1);
    EXPECT_FALSE(passport->ComboBox1->Visible());
    // The list counts from 0 and DetectorIndex from 1, so item 1 is stored as 2 while its text is
    // detectors[1].
    EXPECT_EQ(p.st->chrom.DetectorIndex, 2);
    EXPECT_EQ(passport->StringGrid1->Cell(1, 0), detectors[1]);

    const std::size_t before = Files();
    p.answers.Push(vcl::mrOk);
    passport->SimulateDeactivate();
    EXPECT_EQ(Files(), before + 1);
    // The edits went into a new file; the open chromatogram keeps its name.
    EXPECT_EQ(p.st->files.ChromFileName.str(), "H5a.hrm");
}

// Esc in the passport itself: a list choice closes first, then the window, asking for the edits.
TEST_F(Passport, EscClosesTheListChoiceThenThePassportAskingForItsEdits) {
    passport->Show();
    passport->SimulateActivate();
    passport->StringGrid1->ClickCell(1, 0);
    ASSERT_TRUE(passport->ComboBox1->Visible());
    passport->SendChar(27);
    EXPECT_FALSE(passport->ComboBox1->Visible());
    EXPECT_TRUE(passport->Visible());
    // Counted after the first Esc, so that the question is tied to the second one, which closes
    // the window.
    const std::size_t asked = p.answers.Asked().size();
    p.answers.Push(vcl::mrCancel);
    passport->SendChar(27);
    EXPECT_FALSE(passport->Visible());
    ASSERT_EQ(p.answers.Asked().size(), asked + 1);
    EXPECT_EQ(p.answers.Asked().back().text, W("Файл изменен. Сохранить его?"));
}

TEST_F(Passport, SampleSavedAndAppliedLeavesThePassportAsItWas) {
    passport->Show();
    passport->SimulateActivate();
    const PassportTexts before = passport->GridValues();
    passport->SpeedButton2->Click();
    EXPECT_TRUE(rtl::Exists(work.Site() / "paspo.txt"));
    passport->SpeedButton3->Click();
    // The texts pass through paspo.txt and back, and must come out unchanged.
    EXPECT_EQ(passport->GridValues(), before);
    // Applying the sample counts as an edit even when the texts are equal, so leaving the window
    // needs an answer.
    EXPECT_TRUE(p.st->view.PassportChanged);
    p.answers.Push(vcl::mrCancel);
    passport->SimulateDeactivate();
}

}  // namespace
}  // namespace vd::proc
