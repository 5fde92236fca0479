// The model's graph as numbers: ticks, labels, the curve's rows and the drawn rectangle's peak.
#include "proc/modeling/model_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/rtl/codepage.h"

namespace vd::proc {
namespace {

using Op = vcl::RecordingCanvas::Op;

// 600 s at 250 ms: 2400 points; one symmetric peak of 15.625 mV (3276.8 counts) at 5 min
// with sigma 6 points.
std::unique_ptr<ModelData> OnePeak() {
    auto m = std::make_unique<ModelData>();
    m->ModelLength = 600;
    m->ModelInterval = 250;
    m->Table = {{5, 10, 1, 15.625}};
    FitModelInterval(*m);
    GenerateModel(*m);
    return m;
}

bool Has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

// The row the curve reaches at a column.
int CurveRow(const vcl::RecordingCanvas& c, int x) {
    for (const auto& call : c.CallsOf(Op::LineTo))
        if (call.pen.Color == vcl::clBlue && call.points[0].x == x) return call.points[0].y;
    return -1;
}

TEST(DrawModel, AxisTicksAndLabelsAtZoomOne) {
    auto m = OnePeak();
    const ModelPlot p = ModelPlotOf(640, 430);  // plot 10..610 x 20..420
    m->ModelBaseRow = ModelBaseRowAt(p, 0.75);
    ASSERT_EQ(m->ModelBaseRow, 320);
    vcl::RecordingCanvas c(640, 430);
    DrawModel(c, *m, 640, 430, 0);
    EXPECT_EQ(m->ModelCountsPerPixel, 109);
    // 19 pixels a tick of 10 mV: rows 396 (-40 mV) up to 35 (150 mV) lie inside the plot.
    const ModelTicks t = ModelVerticalTicks(p, 1);
    EXPECT_EQ(t.Spacing, 19);
    EXPECT_DOUBLE_EQ(t.StepMv, 10);
    const auto texts = c.Texts();
    for (const char* label : {"  -40", "    0", "   10", "  150"}) EXPECT_TRUE(Has(texts, label));
    for (const char* label : {"  -50", "  160"}) EXPECT_FALSE(Has(texts, label));
    // Minutes 1 .. 10 on the time axis, none at 0; the peak's number over its column.
    EXPECT_TRUE(Has(texts, "   1"));
    EXPECT_TRUE(Has(texts, "  10"));
    EXPECT_FALSE(Has(texts, "   0"));
    bool number = false;
    for (const auto& call : c.CallsOf(Op::TextOut))
        number |= call.text == "1" && call.points[0] == vcl::Point(310, 390);
    EXPECT_TRUE(number);
    EXPECT_TRUE(Has(texts, rtl::W("мВ")));
    EXPECT_TRUE(Has(texts, rtl::W("мин")));
}

TEST(DrawModel, CurveRowsFollowZoomShiftAndStayInThePlot) {
    // Column 310 shows point 1201 (3232 counts); the zero row is 320 at 109 counts a pixel.
    const struct {
        double zoom;
        int16_t shift;
        int row, zeroRow;  // at column 310, and before the peak
    } cases[] = {
        {1, 0, 290, 320},
        {2, 0, 261, 320},
        {1, 1090, 280, 310},   // the main view's shift moves the whole curve
        {256, 0, 20, 320},     // clipped at the top
        {1000, 0, 20, 320},    // the zoom is limited to 256
        {0.1, 0, 305, 320},    // ... and to 0.5
        {1, -32768, 420, 420}, // and at the bottom
    };
    for (const auto& c : cases) {
        auto m = OnePeak();
        m->ModelZoom = c.zoom;
        m->ModelBaseRow = 320;
        vcl::RecordingCanvas canvas(640, 430);
        DrawModel(canvas, *m, 640, 430, c.shift);
        EXPECT_EQ(CurveRow(canvas, 310), c.row) << c.zoom << " " << c.shift;
        EXPECT_EQ(CurveRow(canvas, 11), c.zeroRow) << c.zoom << " " << c.shift;
    }
}

TEST(DrawModel, CloseTicksLabelOnlyZeroAndTop) {
    auto m = OnePeak();
    m->ModelZoom = 8;
    const ModelPlot p = ModelPlotOf(640, 280);  // 250 rows: ticks of 1 mV every 10 pixels
    m->ModelBaseRow = ModelBaseRowAt(p, 0.75);
    ASSERT_EQ(ModelVerticalTicks(p, 8).Spacing, 10);
    vcl::RecordingCanvas c(640, 280);
    DrawModel(c, *m, 640, 280, 0);
    std::vector<std::string> labels;
    for (const std::string& t : c.Texts())
        if (t.size() == 5) labels.push_back(t);
    EXPECT_EQ(labels, (std::vector<std::string>{"    0", "   18"}));
}

TEST(DrawModel, TimeStepGrowsByFiveUntilThirtyPixels) {
    const ModelPlot p = ModelPlotOf(640, 430);
    const struct {
        int16_t length;
        double step;
    } cases[] = {{600, 1}, {0, 1}, {3600, 5}, {32767, 125}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ModelTimeStep(p, c.length), c.step) << c.length;
}

TEST(DrawModel, DrawnRectangleGivesTimeWidthAndHeight) {
    auto m = OnePeak();
    const ModelPlot p = ModelPlotOf(640, 430);
    for (double zoom : {1.0, 2.0}) {
        m->ModelZoom = zoom;
        // From (100, 300) to (160, 200) either way round: centre column 130 is 2 minutes.
        for (auto [x1, x2] : {std::pair{100, 160}, std::pair{160, 100}}) {
            const ModelPeak k = DrawnModelPeak(*m, p, x1, 300, x2, 200);
            EXPECT_DOUBLE_EQ(k.Time, 2);
            EXPECT_DOUBLE_EQ(k.Width, 60);
            EXPECT_DOUBLE_EQ(k.Asymmetry, 1);
            EXPECT_DOUBLE_EQ(k.Height, 78.125 / zoom);
        }
    }
    EXPECT_DOUBLE_EQ(ModelColumnMinutes(*m, p, 310), 5);
}

}  // namespace
}  // namespace vd::proc
