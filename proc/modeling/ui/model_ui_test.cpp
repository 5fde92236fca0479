// The modeling window driven as a person would: reached from the main menu, a site model
// loaded, peaks drawn in and clicked away, the table edited, the length changed, the model
// saved and written as a chromatogram that the folder's numbering names.
#include "proc/modeling/ui/model.h"

#include <gtest/gtest.h>

#include "formats/hrm_file.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/app/ui_testing.h"

namespace vd::proc {
namespace {

using rtl::W;

class ModelWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!work.Installed()) GTEST_SKIP() << "needs the installed site's models";
        form = &p.CreateMain();
        ASSERT_TRUE(form->StartedUp());
        models = &p.app.CreateForm<TForm13>(*p.st);
        p.windows.Form13 = models;
        // Reached as the menu item's key reaches it: no "not yet available" box.
        form->Show();
        form->SendKey('L', vcl::ssCtrl);
        ASSERT_TRUE(models->Visible());
        ASSERT_TRUE(p.answers.Asked().empty());
        topicBefore = p.st->view.HelpTopic;
        models->SimulateActivate();
    }
    void TearDown() override {
        if (models) models->Hide();
        if (form) form->Hide();
    }
    // F3 with the named model of the folder "space" chosen.
    void Load(const char* name) {
        p.answers.PushFiles({work.Space(name)});
        models->SendKey(vcl::VK_F3);
    }
    const std::vector<ModelPeak>& Table() { return models->Model().Table; }
    std::string Asked(std::size_t fromEnd = 0) {
        const auto& a = p.answers.Asked();
        return a.size() > fromEnd ? a[a.size() - 1 - fromEnd].text : std::string();
    }

    test::WorkFolder work;
    test::Program p;
    TForm1* form = nullptr;
    TForm13* models = nullptr;
    uint16_t topicBefore = 0;
};

TEST_F(ModelWindow, LoadDrawInsertDeleteAndZoomInTheGraph) {
    EXPECT_EQ(p.st->view.HelpTopic, HelpModels);
    EXPECT_EQ(models->ComboBox1->Text(), "kanal_a");
    EXPECT_EQ(models->ComboBox1->ItemCount(), 5);
    EXPECT_TRUE(models->Image3->Visible());

    Load("triple.mod");
    const vcl::BoxRequest& open = p.answers.Asked().back();
    EXPECT_EQ(open.file.Title, W("Загрузка моделей"));
    EXPECT_EQ(open.file.InitialDir, work.Space("space").parent_path());
    EXPECT_EQ(models->Caption(), W("Модель triple.mod"));
    ModelData& m = models->Model();
    EXPECT_EQ(m.ModelState, ModelStateShown);
    EXPECT_EQ(m.ModelInterval, 312);  // 300 ms in the file
    EXPECT_EQ(m.SamplesPerPoint, 5);
    ASSERT_EQ(Table().size(), 3u);
    EXPECT_EQ(models->StringGrid1->Cell(0, 1), "     1");
    EXPECT_EQ(models->StringGrid1->Cell(1, 2), "       4.120");
    EXPECT_EQ(models->StringGrid1->Cell(4, 3), "      20.000");
    EXPECT_EQ(models->Edit3->Text(), " 10.000");
    EXPECT_FALSE(models->Image3->Visible());
    for (QWidget* w : std::initializer_list<QWidget*>{models->Image1, models->Panel3,
                                                      models->Panel5, models->Panel6})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(p.st->view.HelpTopic, HelpModelGraph);
    EXPECT_FALSE(m.ModelChanged);

    // Zoom within its limits.
    models->SpeedButton6->Click();
    EXPECT_EQ(m.ModelZoom, 2);
    for (int i = 0; i < 3; ++i) models->SpeedButton7->Click();
    EXPECT_EQ(m.ModelZoom, 0.5);
    models->SpeedButton6->Click();
    const ModelPlot plot = models->Plot();
    models->SpeedButton2->Click();
    EXPECT_EQ(m.ModelBaseRow, ModelBaseRowAt(plot, 0.25));
    models->SpeedButton5->Click();
    EXPECT_EQ(m.ModelBaseRow, ModelBaseRowAt(plot, 0.75));

    // I, then a rectangle dragged from right to left at 7 .. 8 minutes: a new fourth row.
    models->SendChar('i');
    EXPECT_EQ(m.ModelState, ModelStateDrawNew);
    const auto column = [&](double minutes) {
        return plot.Left + int(minutes / 10 * plot.Width());
    };
    const int x1 = column(8), x2 = column(7), y1 = plot.Bottom - 40, y2 = plot.Bottom - 140;
    models->Image1->SimulateMouseDown(vcl::mbLeft, x1, y1);
    models->Image1->SimulateMouseMove((x1 + x2) / 2, y2 + 30);
    // Above the plot the corner stays on its top row.
    models->Image1->SimulateMouseMove(x2, plot.Top - 15);
    models->Image1->SimulateMouseUp(vcl::mbLeft, x2, y2);
    ASSERT_EQ(Table().size(), 4u);
    const ModelPeak drawn = DrawnModelPeak(m, plot, x1, y1, x2, y2);
    EXPECT_NEAR(Table()[3].Time, drawn.Time, 0.0005);
    EXPECT_NEAR(Table()[3].Width, drawn.Width, 0.0005);
    EXPECT_NEAR(Table()[3].Height, 0.15625 * 100 * 5, 0.0005);
    EXPECT_EQ(models->StringGrid1->Cell(0, 4), "     4");
    EXPECT_EQ(m.ModelState, ModelStateShown);
    EXPECT_TRUE(m.ModelChanged);

    // D, then a click near the second peak takes it away; the rows below move up.
    models->SpeedButton11->Click();
    EXPECT_EQ(m.ModelState, ModelStatePickDelete);
    models->Image1->SimulateMouseDown(vcl::mbLeft, column(4.1), plot.Bottom - 50);
    models->Image1->SimulateMouseUp(vcl::mbLeft, column(4.1), plot.Bottom - 50);
    ASSERT_EQ(Table().size(), 3u);
    EXPECT_DOUBLE_EQ(Table()[0].Time, 4);
    EXPECT_DOUBLE_EQ(Table()[1].Time, 4.25);
    EXPECT_EQ(models->StringGrid1->Cell(1, 2), "       4.250");
    EXPECT_EQ(models->StringGrid1->Cell(0, 4), "");

    // Esc leaves a pick unmade.
    models->SendChar('d');
    models->SendChar(27);
    EXPECT_EQ(m.ModelState, ModelStateShown);
    EXPECT_EQ(Table().size(), 3u);

    // A model cut short is the file error of the command; the model on show stays.
    rtl::WriteAll(work.Site() / "space" / "cut.mod", "600\r\n300\r\n");
    m.ModelChanged = false;
    p.answers.PushFiles({work.Site() / "space" / "cut.mod"});
    models->SendKey(vcl::VK_F3);
    EXPECT_EQ(p.answers.Asked().back().kind, vcl::BoxKind::Error);
    EXPECT_NE(p.answers.Asked().back().textUtf8.find("cut.mod"), std::string::npos);
    EXPECT_EQ(models->Caption(), W("Модель triple.mod"));
    EXPECT_EQ(Table().size(), 3u);
}

TEST_F(ModelWindow, TableViewEditsLengthSaveAndWrite) {
    Load("triple.mod");
    ModelData& m = models->Model();
    // S: the table; I copies the selected row before it, D removes the selected one.
    models->SendChar('s');
    EXPECT_TRUE(models->StringGrid1->isVisible());
    EXPECT_FALSE(models->Image1->isVisible());
    EXPECT_EQ(p.st->view.HelpTopic, HelpModelTable);
    models->StringGrid1->ClickCell(2, 2);
    EXPECT_TRUE(m.ModelChanged);
    models->SendChar('i');
    ASSERT_EQ(Table().size(), 4u);
    EXPECT_EQ(Table()[1], Table()[2]);
    models->StringGrid1->ClickCell(2, 3);
    models->SendChar('d');
    ASSERT_EQ(Table().size(), 3u);

    // A row with 0 is refused on the way to the graph, and kept out of it until corrected.
    models->StringGrid1->SetCell(3, 2, "0");
    models->SendChar('s');
    EXPECT_EQ(Asked(), W("Исправьте строку 2 таблицы"));
    EXPECT_FALSE(models->Image1->isVisible());
    models->SendChar('s');
    models->StringGrid1->SetCell(3, 2, "   1.500");
    models->Image2Click();
    EXPECT_TRUE(models->Image1->isVisible());
    EXPECT_EQ(Table()[1].Asymmetry, 1.5);

    // The length from 10 to 20 minutes doubles every t and W; a length of no seconds is not
    // taken.
    const std::vector<ModelPeak> before = Table();
    models->Panel5Click();
    EXPECT_TRUE(models->Edit3->isEnabled());
    models->Edit3->SetText("0");
    char enter = '\r';
    models->Edit3KeyPress(enter);
    EXPECT_EQ(m.ModelLength, 600);
    EXPECT_EQ(models->Edit3->Text(), " 10.000");
    models->Edit3->SetText("20");
    enter = '\r';
    models->Edit3KeyPress(enter);
    EXPECT_EQ(m.ModelLength, 1200);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(Table()[k].Time, 2 * before[k].Time, 0.001) << k;
        EXPECT_NEAR(Table()[k].Width, 2 * before[k].Width, 0.001) << k;
    }
    EXPECT_EQ(models->StringGrid1->Cell(0, 3), W("     3"));

    // F2 saves under the name typed, with its extension added.
    p.answers.PushFiles({work.Site() / "space" / "mine"});
    models->SendKey(vcl::VK_F2);
    EXPECT_EQ(p.answers.Asked().back().file.Title, W("Сохранение модели"));
    EXPECT_EQ(models->Caption(), W("Модель mine.mod"));
    EXPECT_FALSE(m.ModelChanged);
    const ModelFile saved = ReadModelFile(work.Space("mine.mod"));
    EXPECT_EQ(saved.Length, 1200);
    ASSERT_EQ(saved.Peaks.size(), 3u);
    EXPECT_NEAR(saved.Peaks[2].Time, Table()[2].Time, 1e-9);

    // Turning away and back keeps the interval the points were made with.
    models->SimulateDeactivate();
    models->SimulateActivate();
    EXPECT_EQ(m.ModelInterval, 312);

    // F4 opens the write panel, Esc closes it, F4 twice writes the next file of the section.
    models->SendKey(vcl::VK_F4);
    EXPECT_TRUE(models->Panel4->isVisible());
    EXPECT_FALSE(models->Panel6->isVisible());
    EXPECT_EQ(p.st->view.HelpTopic, HelpModelWrite);
    models->SendChar(27);
    EXPECT_FALSE(models->Panel4->isVisible());
    EXPECT_TRUE(models->Panel3->isVisible());
    models->SendKey(vcl::VK_F4);
    models->Edit2->SetText("0");
    enter = '\r';
    models->Edit2KeyPress(enter);
    models->SendKey(vcl::VK_F4);
    const fs::path written = work.Site() / "data" / "kanal_a" / "H1A.HRM";
    ASSERT_TRUE(fs::exists(written));
    const formats::HrmFile f = formats::ReadHrmFile(written, true);
    EXPECT_EQ(f.SampleCount, int(m.ModelPoints) * 5);
    EXPECT_EQ(m.ModelPoints, 1923);  // the points of the loaded length stay
    EXPECT_EQ(f.TailFilterTime, 312);
    EXPECT_EQ(f.RunNote, W("Модель"));
    // The curve of the table as it stands: the first peak now at 8 minutes.
    const int apex = int(rtl::Round(rtl::Round(Table()[0].Time * 60) / 312.0 * 1000));
    EXPECT_EQ(f.Samples[std::size_t(apex - 1) * 5], m.ModelCurve[apex]);
    EXPECT_GT(m.ModelCurve[apex], 5000);
    EXPECT_FALSE(models->Panel4->isVisible());
    EXPECT_EQ(m.ModelState, ModelStateShown);

    // Leaving with a change asks; Cancel saves nothing, and "mod.dat" keeps the name.
    models->StringGrid1->ClickCell(1, 1);
    p.answers.Push(vcl::mrCancel);
    models->SimulateDeactivate();
    EXPECT_EQ(Asked(), W("Модель mine.mod изменена. Сохранить ее?"));
    EXPECT_EQ(ReadLastModelName(work.Site() / "space"), "mine.mod");
    EXPECT_EQ(p.st->view.HelpTopic, topicBefore);
}

}  // namespace
}  // namespace vd::proc
