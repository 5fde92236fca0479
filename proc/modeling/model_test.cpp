// Model chromatograms: the model file, the curve, the table operations and the file written.
#include "proc/modeling/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

using rtl::W;

std::unique_ptr<ModelData> MakeModel(int16_t length, int16_t interval,
                                     std::vector<ModelPeak> table) {
    auto m = std::make_unique<ModelData>();
    m->ModelLength = length;
    m->ModelInterval = interval;
    m->Table = std::move(table);
    FitModelInterval(*m);
    GenerateModel(*m);
    return m;
}

TEST(ModelFile, SiteModelReadsAsItsTableAndWritesBackByteForByte) {
    const fs::path site = std::getenv("VD_SITE_DIR");
    const fs::path file = site / "space" / "uvs.mod";
    const ModelFile m = ReadModelFile(file);
    EXPECT_EQ(m.Length, 600);
    EXPECT_EQ(m.Interval, 250);
    EXPECT_DOUBLE_EQ(m.Noise, 0.005);
    ASSERT_EQ(m.Peaks.size(), 5u);
    // Position 0.108333 of 600 s is 1.083 min; the parts 4.04 s and 4.45 s.
    EXPECT_NEAR(m.Peaks[0].Time, 1.08333333333333, 1e-12);
    EXPECT_NEAR(m.Peaks[0].Width, (6.74064920863507e-3 + 7.41471412949858e-3) * 600, 1e-9);
    EXPECT_NEAR(m.Peaks[0].Asymmetry, 7.41471412949858 / 6.74064920863507, 1e-12);
    EXPECT_DOUBLE_EQ(m.Peaks[0].Height, 24);

    // Every model of the site reads into a table without a bad row and is written back as
    // it stands.
    test::TempDir d;
    for (const char* name : {"uvs.mod", "smes.mod", "triple.mod"}) {
        const fs::path f = site / "space" / name;
        const ModelFile model = ReadModelFile(f);
        EXPECT_EQ(CheckModelTable(model.Peaks), 0) << name;
        WriteModelFile(d / "copy.mod", model);
        EXPECT_CP1251_EQ(test::ReadBytes(f), test::ReadBytes(d / "copy.mod"));
    }
}

TEST(ModelFile, BrokenFilesAreRefusedWithTheirError) {
    const std::string head = "600\r\n250\r\nnote\r\n 0.0\r\n";
    const std::string peak = "0.5\r\n0.01\r\n0.01\r\n10\r\n";
    std::string many = head;
    for (int k = 0; k < 256; ++k) many += peak;
    const struct {
        std::string text;
        int code;
    } cases[] = {
        {"", rtl::InOutError::ReadPastEnd},
        {"600\r\n250\r\nnote\r\n", rtl::InOutError::ReadPastEnd},
        {head + "0.5\r\n0.01\r\n", rtl::InOutError::ReadPastEnd},
        {"0\r\n250\r\nnote\r\n0\r\n", rtl::InOutError::BadFormat},        // no length
        {"-60\r\n250\r\nnote\r\n0\r\n", rtl::InOutError::BadFormat},
        {"99999\r\n250\r\nnote\r\n0\r\n", rtl::InOutError::BadFormat},    // beyond a word
        {"9000\r\n250\r\nnote\r\n0\r\n", rtl::InOutError::BadFormat},     // 36000 points
        {"600\r\n20000\r\nnote\r\n0\r\n", rtl::InOutError::BadFormat},    // 320 samples a point
        {many, rtl::InOutError::BadFormat},
        {std::string(200000, '\x07'), rtl::InOutError::ReadPastEnd},
    };
    test::TempDir d;
    for (const auto& c : cases) {
        test::WriteBytes(d / "m.mod", c.text);
        try {
            ReadModelFile(d / "m.mod");
            ADD_FAILURE() << "read: " << c.text.substr(0, 40);
        } catch (const rtl::InOutError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.text.substr(0, 40);
        }
    }
    // 255 peaks are what the table holds.
    many.resize(head.size() + 255 * peak.size());
    test::WriteBytes(d / "m.mod", many);
    EXPECT_EQ(ReadModelFile(d / "m.mod").Peaks.size(), 255u);
    EXPECT_THROW(ReadModelFile(d / "none.mod"), rtl::InOutError);
}

TEST(ModelInterval, PointsLieOnWholeSamplesOfTheWrittenFile) {
    const struct {
        int16_t interval, fitted;
        uint8_t samples;
        uint16_t points;  // of 600 s
    } cases[] = {
        {300, 312, 5, 1923},  // 4.8 samples become 5, 312.5 ms rounds to even
        {250, 250, 4, 2400},
        {1000, 1000, 16, 600},
        {10, 62, 1, 9677},  // at least one sample
        {-5, 62, 1, 9677},
    };
    for (const auto& c : cases) {
        ModelData m;
        m.ModelLength = 600;
        m.ModelInterval = c.interval;
        FitModelInterval(m);
        EXPECT_EQ(m.ModelInterval, c.fitted) << c.interval;
        EXPECT_EQ(m.SamplesPerPoint, c.samples) << c.interval;
        EXPECT_EQ(m.ModelPoints, c.points) << c.interval;
    }
}

TEST(GenerateModel, HalvesOfTheirOwnWidthAddUpAndStayOnTheCurve) {
    // 15.625 mV is 3276.8 counts. At 5 min and 250 ms the apex is point 1200; W 20 s with
    // A 3 gives a left part of 5 s (sigma 6 points, reaching 24 back) and a right part of 15 s
    // (sigma 18, reaching 72 on).
    auto m = MakeModel(600, 250, {{5, 20, 3, 15.625}});
    const int16_t* c = m->ModelCurve;
    EXPECT_EQ(c[1200], 3277);
    EXPECT_EQ(c[1194], 1987);  // one sigma: exp(-0.5)
    EXPECT_EQ(c[1218], 1987);
    EXPECT_EQ(c[1176], 1);
    EXPECT_EQ(c[1175], 0);
    EXPECT_EQ(c[1272], 1);
    EXPECT_EQ(c[1273], 0);

    // A second peak on the same place adds; a negative one subtracts.
    m->Table.push_back({5, 20, 3, 15.625});
    m->Table.push_back({5, 4, 1, -1.5625});  // -327.68 counts
    GenerateModel(*m);
    EXPECT_EQ(c[1200], 3277 + 3277 - 328);

    // Heights beyond full scale stop at the word's limits.
    m->Table = {{5, 20, 1, 400}, {6, 20, 1, -400}};
    GenerateModel(*m);
    EXPECT_EQ(c[1200], 32767);
    EXPECT_EQ(c[1440], -32768);
}

TEST(GenerateModel, PeaksAtTheEdgesAndBeyondTheLengthDoNotLeaveTheCurve) {
    const struct {
        ModelPeak p;
        int firstNonZero, lastNonZero;  // 0: the curve stays 0
    } cases[] = {
        {{0.01, 20, 1, 15.625}, 1, 4 + 4 * 12},    // apex 4 (0.6 s is taken as 1 s), left half cut
        {{9.99, 20, 1, 15.625}, 2396 - 48, 2400},  // apex 2396, right half cut at N
        {{20, 20, 1, 15.625}, 0, 0},               // beyond the length
        {{-3, 20, 1, 15.625}, 0, 0},
        {{5, 0, 1, 15.625}, 1200, 1200},           // no width: the apex alone
        {{5, 1e300, 1, 15.625}, 1, 2400},
    };
    for (const auto& c : cases) {
        auto m = MakeModel(600, 250, {c.p});
        int first = 0, last = 0;
        for (int i = 1; i <= m->ModelPoints; ++i) {
            if (m->ModelCurve[i] != 0) {
                if (!first) first = i;
                last = i;
            }
        }
        EXPECT_EQ(first, c.firstNonZero) << c.p.Time << " " << c.p.Width;
        EXPECT_EQ(last, c.lastNonZero) << c.p.Time << " " << c.p.Width;
    }
}

TEST(ModelTable, CheckCaptionLengthAndPlaces) {
    const ModelPeak good{1, 2, 1, 3};
    const struct {
        std::vector<ModelPeak> table;
        int row;
    } checks[] = {
        {{}, 0},
        {{good, good}, 0},
        {{good, {0, 2, 1, 3}}, 2},
        {{good, {1, 2, 1, 0}, {1, 0, 1, 3}}, 2},
        {{{1, 2, 0, 3}}, 1},
    };
    for (const auto& c : checks) EXPECT_EQ(CheckModelTable(c.table), c.row);
    EXPECT_CP1251_EQ(W("Исправьте строку 12 таблицы"), FixRowText(12));

    EXPECT_CP1251_EQ("     3", ModelRowCaption(3, {1, 120, 1, 1}, 600));
    EXPECT_CP1251_EQ(W("     3 База"), ModelRowCaption(3, {1, 120.5, 1, 1}, 600));

    auto m = MakeModel(600, 250, {{1, 10, 2, 5}, {4, 30, 1, 7}});
    EXPECT_TRUE(ChangeModelLength(*m, 20.0));
    EXPECT_EQ(m->ModelLength, 1200);
    EXPECT_TRUE(m->ModelChanged);
    EXPECT_EQ(m->Table[0], (ModelPeak{2, 20, 2, 5}));
    EXPECT_EQ(m->Table[1], (ModelPeak{8, 60, 1, 7}));
    // A length of no seconds would leave nothing to scale back.
    for (double bad : {0.0, -1.0, 0.001, 600.0, double(NAN)}) {
        EXPECT_FALSE(ChangeModelLength(*m, bad)) << bad;
        EXPECT_EQ(m->ModelLength, 1200);
    }

    // Rows at 2 and 8 minutes of a 20-minute model.
    EXPECT_EQ(NearestModelRow(*m, 4.9), 0);
    EXPECT_EQ(NearestModelRow(*m, 5.0), 0);  // equally near: the first
    EXPECT_EQ(NearestModelRow(*m, 27.0), 1);
    EXPECT_EQ(NearestModelRow(*m, 40.0), -1);  // farther than the length
    EXPECT_EQ(InsertionRow(*m, 1.0), 0u);
    EXPECT_EQ(InsertionRow(*m, 2.0), 1u);
    EXPECT_EQ(InsertionRow(*m, 9.0), 2u);
}

// The acquisition settings of the site, with regim.dat given as lines.
std::unique_ptr<ModelData> WithSettings(const test::TempDir& d, const std::string& regim) {
    fs::create_directories(d / "space");
    const fs::path site = std::getenv("VD_SITE_DIR");
    fs::copy_file(site / "space" / "rsv.dat", d / "space" / "rsv.dat",
                  fs::copy_options::overwrite_existing);
    test::WriteBytes(d / "space" / "regim.dat", regim);
    auto m = MakeModel(60, 300, {{0.5, 6, 1, 15.625}});
    ReadModelAcquisitionSettings(*m, d / "space");
    return m;
}

TEST(ModelChromatogram, HeaderComesFromChannelARegimesAndFactor) {
    std::string regim;
    for (int line = 1; line <= 29; ++line) regim += std::to_string(line * 10) + "\r\n";
    test::TempDir d;
    auto m = WithSettings(d, regim);
    EXPECT_CP1251_EQ("kanal_a", m->ModelSection.str());
    m->ChannelFactor = 2.5;  // ln 2.5 = 0.91629
    int16_t h[formats::HrmHeaderWords];
    ModelHeader(*m, h);
    const int16_t expected[formats::HrmHeaderWords] = {16,  10,  50,  70, 90, 110, 170,
                                                       190, 210, 916, 1,  250, 290, 4,
                                                       6,   130, 150, 0,  0,   0};
    for (int w = 0; w < formats::HrmHeaderWords; ++w) EXPECT_EQ(h[w], expected[w]) << w;

    // The acquisition program's own file has 24 lines; its texts count to 4 characters.
    m = WithSettings(d, test::ReadBytes(fs::path(std::getenv("VD_SITE_DIR")) / "space" /
                                        "regim.dat"));
    ModelHeader(*m, h);
    EXPECT_EQ(h[1], 2);
    EXPECT_EQ(h[5], 150);
    EXPECT_EQ(h[11], 0);
    EXPECT_EQ(h[12], 0);
    EXPECT_EQ(h[9], 0);  // factor 1
}

TEST(ModelChromatogram, FileHoldsEverySampleTheNoteAndTheIntervalAsTail) {
    test::TempDir d;
    auto m = WithSettings(d, "1\r\n");
    ASSERT_EQ(m->ModelInterval, 312);
    ASSERT_EQ(m->ModelPoints, 192);  // 60 s of 312 ms
    for (double noise : {0.0, 0.05}) {
        m->ModelNoise = noise;
        const fs::path file = d / "H1A.HRM";
        WriteModelHrm(*m, file, 7);
        const formats::HrmFile f = formats::ReadHrmFile(file, true);
        ASSERT_EQ(f.Status, formats::HrmStatus::Ok);
        EXPECT_EQ(f.FileWords, 20 + 192 * 5 + 6 + 1);
        EXPECT_EQ(f.SampleCount, 192 * 5);
        EXPECT_EQ(f.TailFilterTime, 312);
        EXPECT_CP1251_EQ(W("Модель"), f.RunNote);
        EXPECT_EQ(f.Header[formats::WordMarkCount], 0);
        EXPECT_DOUBLE_EQ(f.AdcFrequency, 16);
        // 0.05 mV is 10.49 counts: the noise lies in 0..9 above the curve.
        const int64_t bound = ModelNoiseBound(noise);
        EXPECT_EQ(bound, noise == 0 ? 0 : 10);
        int64_t sum = 0;
        for (int i = 1; i <= 192; ++i) {
            for (int s = 0; s < 5; ++s) {
                const int u = f.Samples[(i - 1) * 5 + s] - m->ModelCurve[i];
                sum += u;
                EXPECT_GE(u, 0);
                EXPECT_LE(u, std::max<int64_t>(bound - 1, 0));
            }
        }
        // Never negative: it raises the mean by about half its amplitude.
        if (bound > 0) {
            EXPECT_NEAR(double(sum) / (192 * 5), 4.5, 0.6);
        }
    }
}

TEST(ModelChromatogram, GoesToTheNextNumberOfItsPlainSection) {
    test::TempDir d;
    fs::create_directories(d / "data" / "kanal_a");
    for (const char* name : {"H3A.HRM", "h12b.hrm", "H7c.HRM", "notes.txt"})
        test::WriteBytes(d / "data" / "kanal_a" / name, "");
    auto m = MakeModel(60, 250, {{0.5, 6, 1, 1}});
    m->ModelSection = "KANAL_A";
    const fs::path written = WriteModelChromatogram(*m, d.path());
    EXPECT_EQ(written.filename(), "H13A.HRM");
    EXPECT_EQ(written.parent_path(), d / "data" / "kanal_a");
    EXPECT_EQ(formats::ReadHrmFile(written).SampleCount, 240 * 4);

    for (const char* bad : {"..", "../x", "a/b", ""}) {
        m->ModelSection = bad;
        EXPECT_THROW(WriteModelChromatogram(*m, d.path()), rtl::InOutError) << bad;
    }
    m->ModelSection = "none";
    EXPECT_THROW(WriteModelChromatogram(*m, d.path()), rtl::InOutError);
}

TEST(LastModel, NameOfModDatIsOfferedOnlyWhenPlain) {
    test::TempDir d;
    WriteLastModelName(d.path(), "smes.mod");
    EXPECT_EQ(test::ReadBytes(d / "mod.dat"), "smes.mod\r\n");
    EXPECT_EQ(ReadLastModelName(d.path()), "smes.mod");
    test::WriteBytes(d / "mod.dat", "../../etc/x.mod\r\n");
    EXPECT_EQ(ReadLastModelName(d.path()), "../../etc/x.mod");
    EXPECT_EQ(OfferedModelName("../../etc/x.mod"), "");
    EXPECT_EQ(OfferedModelName(" 1.00000000000000E+0000"), " 1.00000000000000E+0000");
}

}  // namespace
}  // namespace vd::proc
