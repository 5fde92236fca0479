/*
 * Exercises the interchange reader and writer on files held in memory, with no disk access. One
 * test writes a run and reads it back; the others build files through the SignalFile helper or
 * directly with the library, spoil or extend them, and check the refusal and its reason or the
 * recovered sampling step. Refusal texts are in cp1251, so they are converted to UTF-8 before
 * being compared or printed.
 */
#include "proc/interchange/aia_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/rtl/codepage.h"
#include "proc/interchange/aia_testing.h"

namespace vd::proc {
namespace {

using aiatest::Ok;
using aiatest::Signal;
using aiatest::SignalFile;

// Multiples of 0.25 are exact in a float, so storing the signal as floats does not change it.
Signal Ramp(int n) {
    Signal s;
    for (int i = 0; i < n; ++i) s.Values.push_back(0.25 * i);
    return s;
}

TEST(AiaFile, WrittenRunReadsBackWithItsPeakTable) {
    AiaRun run;
    run.SampleName = "проба 1";
    run.InjectionStamp = "20030305143000+0300";
    run.SamplingInterval = 0.04;
    run.RunTime = 4;
    for (int i = 0; i < 100; ++i) run.Values.push_back(std::sin(i * 0.1) * 100.0);
    // The values follow the field order of AiaPeak: retention, start, end, area, height, name,
    // amount. The second name takes 20 + 6 * 2 = 32 bytes and so fills the field with no
    // terminating zero; its absent amount must come back absent.
    run.Peaks = {{10.5, 9.0, 12.25, 330.5, 99.75, "Метан", 1.5},
                 // A name longer than the field is cut between characters, not inside one.
                 {20, 19, 22, 10, 2, std::string(20, 'x') + "ЭЭЭЭЭЭ", std::nullopt}};
    const AiaReadResult r = ReadAiaBytes(AiaBytes(run));
    ASSERT_TRUE(r.Run) << rtl::Cp1251ToUtf8(r.Detail);
    const AiaRun& b = *r.Run;
    EXPECT_EQ(b.SampleName, run.SampleName);
    EXPECT_EQ(b.InjectionStamp, run.InjectionStamp);
    EXPECT_EQ(b.DetectorUnit, "mV");
    // The file holds floats, and 0.04 has no exact float form, so the comparisons allow for float
    // rounding.
    EXPECT_FLOAT_EQ(b.SamplingInterval, 0.04);
    EXPECT_FLOAT_EQ(b.RunTime, 4);
    ASSERT_EQ(b.Values.size(), run.Values.size());
    for (std::size_t i = 0; i < b.Values.size(); ++i) EXPECT_FLOAT_EQ(b.Values[i], run.Values[i]);
    ASSERT_EQ(b.Peaks.size(), 2u);
    EXPECT_FLOAT_EQ(b.Peaks[0].RetentionTime, 10.5);
    EXPECT_FLOAT_EQ(b.Peaks[0].StartTime, 9);
    EXPECT_FLOAT_EQ(b.Peaks[0].EndTime, 12.25);
    EXPECT_FLOAT_EQ(b.Peaks[0].Area, 330.5);
    EXPECT_FLOAT_EQ(b.Peaks[0].Height, 99.75);
    EXPECT_EQ(b.Peaks[0].Name, "Метан");
    ASSERT_TRUE(b.Peaks[0].Amount);
    EXPECT_FLOAT_EQ(*b.Peaks[0].Amount, 1.5);
    EXPECT_EQ(b.Peaks[1].Name, std::string(20, 'x') + "ЭЭЭЭЭЭ");  // 32 bytes exactly
    EXPECT_FALSE(b.Peaks[1].Amount);

    // One more letter makes 33 bytes. The 32nd byte would split the last letter, so the whole
    // letter goes and 31 bytes remain.
    run.Peaks[1].Name = std::string(21, 'x') + "ЭЭЭЭЭЭ";
    EXPECT_EQ(ReadAiaBytes(AiaBytes(run)).Run->Peaks[1].Name, std::string(21, 'x') + "ЭЭЭЭЭ");
}

// Patches the length word that follows a dimension's name in a classic header.
std::string WithDimLength(std::string bytes, const char* dim, uint32_t len) {
    const std::size_t at = bytes.find(dim);
    // The name is padded to a multiple of 4 before the length word: "point_number" has 12
    // characters, so the word follows at once. The first occurrence of the name must be the
    // dimension's own entry.
    const std::size_t field = at + (std::strlen(dim) + 3) / 4 * 4;
    for (int k = 0; k < 4; ++k) bytes[field + k] = static_cast<char>(len >> (24 - 8 * k));
    return bytes;
}

TEST(AiaFile, RefusesFilesItCannotTakeAndSaysWhy) {
    const std::string good = SignalFile(Ramp(50));
    // The unspoiled file has to be accepted first, otherwise the refusals below would not show
    // that the damage caused them.
    ASSERT_TRUE(ReadAiaBytes(good).Run);

    Signal flat = Ramp(50);
    struct Case {
        const char* what;
        std::string bytes;
        AiaRefusal refusal;
        const char* reason;
    };
    std::string noSignal;
    {
        // A valid file with one attribute and no variables: it passes the header walk and is
        // refused only when the signal is looked up.
        int nc = -1;
        Ok(nc_create_mem("x.cdf", NC_CLOBBER, 1024, &nc));
        aiatest::Text(nc, NC_GLOBAL, "dataset_completeness", "C2");
        Ok(nc_enddef(nc));
        NC_memio m{};
        Ok(nc_close_memio(nc, &m));
        noSignal.assign(static_cast<char*>(m.memory), m.size);
        std::free(m.memory);
    }
    const std::vector<Case> cases = {
        {"no raw data", noSignal, AiaRefusal::NoRawData, "нет сигнала детектора"},
        {"two detectors in one variable",
         SignalFile(flat,
                    [](int nc, int point) {
                        int det = -1, v = -1;
                        // The reader does not look up the added variable; a dimension with
                        // "detector" in its name and a length above 1 is enough for the refusal.
                        Ok(nc_def_dim(nc, "detector_number", 2, &det));
                        const int dims[2] = {det, point};
                        Ok(nc_def_var(nc, "ordinate_values_2", NC_FLOAT, 2, dims, &v));
                    }),
         AiaRefusal::SeveralDetectors, "нескольких детекторов"},
        {"irregular by its flag",
         SignalFile(flat,
                    [](int nc, int) {
                        int v = -1;
                        Ok(nc_inq_varid(nc, "ordinate_values", &v));
                        aiatest::Text(nc, v, "uniform_sampling_flag", "N");
                    }),
         AiaRefusal::Irregular, "переменным шагом"},
        {"irregular by its times",
         SignalFile(flat,
                    [](int nc, int point) {
                        int v = -1;
                        Ok(nc_def_var(nc, "raw_data_retention", NC_FLOAT, 1, &point, &v));
                    },
                    [](int nc) {
                        int v = -1;
                        Ok(nc_inq_varid(nc, "raw_data_retention", &v));
                        std::vector<double> t;
                        // The times jump by an extra 0.1 after sample 25. The mean step is (49 *
                        // 0.2 + 0.1) / 49, about 0.202, and the gap of 0.3 there is far outside
                        // the 1% allowed.
                        for (int i = 0; i < 50; ++i) t.push_back(i * 0.2 + (i > 25 ? 0.1 : 0));
                        Ok(nc_put_var_double(nc, v, t.data()));
                    }),
         AiaRefusal::Irregular, "переменным шагом"},
        {"no sampling interval", SignalFile([&] { Signal s = flat; s.Interval = 0; return s; }()),
         AiaRefusal::BadValues, "шага дискретизации"},
        {"a gap in the signal",
         SignalFile([&] { Signal s = flat; s.Values[7] = NAN; return s; }()),
         AiaRefusal::BadValues, "пропуски"},
        {"garbage", std::string(4000, '\x5a'), AiaRefusal::NotInterchange, "не файл netCDF"},
        {"empty", std::string(), AiaRefusal::NotInterchange, "не файл netCDF"},
        {"cut in its header", good.substr(0, 60), AiaRefusal::NotInterchange, "не файл netCDF"},
        {"cut in its data", good.substr(0, good.size() - 100), AiaRefusal::NotInterchange,
         "обрезан"},
        {"netCDF-4", "\x89HDF\r\n\x1a\n" + std::string(100, '\0'), AiaRefusal::NotInterchange,
         "netCDF-4"},
        // A header that claims billions of values: refused before anything is allocated.
        {"huge dimension", WithDimLength(good, "point_number", 0x7FFFFFF0u),
         AiaRefusal::NotInterchange, "обрезан"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AiaReadResult r = ReadAiaBytes(c.bytes);
        EXPECT_FALSE(r.Run);
        EXPECT_EQ(r.Refusal, c.refusal);
        EXPECT_NE(rtl::Cp1251ToUtf8(r.Detail).find(c.reason), std::string::npos)
            << rtl::Cp1251ToUtf8(r.Detail);
    }
}

TEST(AiaFile, EvenlyTimedSamplesGiveTheirStepWhenTheIntervalIsMissing) {
    Signal s = Ramp(40);
    // With no usable interval in the file, the step has to come from the sample times.
    s.Interval = 0;
    const std::string bytes = SignalFile(
        s,
        [](int nc, int point) {
            int v = -1;
            Ok(nc_def_var(nc, "raw_data_retention", NC_DOUBLE, 1, &point, &v));
        },
        [](int nc) {
            int v = -1;
            Ok(nc_inq_varid(nc, "raw_data_retention", &v));
            std::vector<double> t;
            // The times run from 3 to 22.5, so the step is 19.5 / 39 = 0.5. Starting at 3 shows
            // that only differences count, and doubles let the result be compared at double
            // precision.
            for (int i = 0; i < 40; ++i) t.push_back(3 + i * 0.5);
            Ok(nc_put_var_double(nc, v, t.data()));
        });
    const AiaReadResult r = ReadAiaBytes(bytes);
    ASSERT_TRUE(r.Run) << rtl::Cp1251ToUtf8(r.Detail);
    EXPECT_DOUBLE_EQ(r.Run->SamplingInterval, 0.5);
}

}  // namespace
}  // namespace vd::proc
