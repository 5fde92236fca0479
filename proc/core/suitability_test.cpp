#include "proc/core/suitability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "proc/core/core_testing.h"

namespace vd::proc {
namespace {

namespace fs = std::filesystem;

// 8 Hz, two samples a point: 0.25 s per working point, points in step with time.
constexpr double kSecPerPoint = 0.25;
constexpr double kHeight = 20000;

// A peak rising as a Gaussian of sigma `left` points to its apex at `centre`; falling as a
// Gaussian of sigma `right`, or, with tau > 0, exponentially with tau points.
struct Shape {
    double centre = 400, left = 10, right = 10, tau = 0, height = kHeight;
    double At(double k) const {
        const double x = k - centre;
        if (x <= 0) return height * std::exp(-x * x / (2 * left * left));
        if (tau > 0) return height * std::exp(-x / tau);
        return height * std::exp(-x * x / (2 * right * right));
    }
};

std::vector<int> Signal(const std::vector<Shape>& shapes, int points = 900) {
    std::vector<int> y(static_cast<std::size_t>(points) + 1, 0);
    for (int k = 1; k <= points; ++k) {
        double v = 0;
        for (const Shape& s : shapes) v += s.At(k);
        y[static_cast<std::size_t>(k)] = static_cast<int>(std::lround(std::min(v, 32767.0)));
    }
    return y;
}

// Half the width of a Gaussian side at a fraction of the height, and of an exponential side.
double GaussHalf(double sigma, double fraction) {
    return sigma * std::sqrt(2 * std::log(1 / fraction));
}
double ExpHalf(double tau, double fraction) {
    return tau * std::log(1 / fraction);
}

using Opt = std::optional<double>;

struct Expected {
    Opt KPrime, Plates, Resolution, Tailing, Asymmetry;
};

struct Case {
    const char* name;
    std::vector<Shape> shapes;
    std::vector<fixture::Mark> marks;
    double deadTime;
    std::vector<Expected> peaks;
    std::function<void(ProcState&)> adjust = {};
};

// Values from the closed forms of the shapes, not from the measured points.
double Plates(double tPoints, double halfWidthPoints) {
    return 5.54 * std::pow(tPoints / halfWidthPoints, 2);
}

std::vector<Case> Cases() {
    const double w10 = 2 * GaussHalf(10, 0.5);  // 23.55 points
    // Gaussian front of sigma 10, exponential tail of tau 20.
    const double expW = GaussHalf(10, 0.5) + ExpHalf(20, 0.5);
    const double expT = (GaussHalf(10, 0.05) + ExpHalf(20, 0.05)) / (2 * GaussHalf(10, 0.05));
    const double expAs = ExpHalf(20, 0.1) / GaussHalf(10, 0.1);
    return {
        {"gaussian",
         {{400, 10, 10}},
         {{300, 500, 'M', 400}},
         1.0,
         {{(100.0 / 60 - 1.0) / 1.0, Plates(400, w10), {}, 1.0, 1.0}}},
        {"wide gaussian, no dead time",
         {{450, 25, 25}},
         {{300, 600, 'M', 450}},
         0,
         {{{}, Plates(450, 2 * GaussHalf(25, 0.5)), {}, 1.0, 1.0}}},
        {"exponential tail",
         {{300, 10, 0, 20}},
         {{240, 460, 'M', 300}},
         0.5,
         {{(75.0 / 60 - 0.5) / 0.5, Plates(300, expW), {}, expT, expAs}}},
        {"two resolved gaussians",
         {{300, 10, 10}, {380, 10, 10}},
         {{250, 339, 'M', 300}, {341, 430, 'M', 380}},
         0,
         {{{}, Plates(300, w10), {}, 1.0, 1.0},
          {{}, Plates(380, w10), 1.18 * 80 / (2 * w10), 1.0, 1.0}}},
        // The valley stands above half the height: no width of either peak, no resolution.
        {"unresolved pair without a valley",
         {{300, 10, 10}, {330, 10, 10}},
         {{250, 315, 'B', 300}, {315, 380, 'E', 330}},
         1.0,
         {{(75.0 / 60 - 1) / 1, {}, {}, {}, {}}, {(82.5 / 60 - 1) / 1, {}, {}, {}, {}}}},
        {"clipped first peak",
         {{300, 10, 10}, {400, 10, 10}},
         {{250, 350, 'M', 300}, {350, 450, 'M', 400}},
         0,
         {{{}, {}, {}, {}, {}}, {{}, Plates(400, w10), {}, 1.0, 1.0}},
         [](ProcState& st) { st.peaks.Clipped[1] = 1; }},
        // A mark that ends before the tail comes down to 5 %: tailing and the 10 % asymmetry
        // cannot be measured, the half height can.
        {"tail cut by its mark",
         {{300, 10, 0, 20}},
         {{240, 340, 'M', 300}},
         0,
         {{{}, Plates(300, expW), {}, {}, {}}}},
    };
}

void ExpectNear(const char* what, const Opt& got, const Opt& want, double relative) {
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (want) {
        EXPECT_NEAR(*got, *want, std::abs(*want) * relative + 1e-9) << what;
    }
}

TEST(SuitabilityTest, SyntheticPeaksAgainstTheirClosedForms) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto st = fixture::NewState(Signal(c.shapes));
        fixture::SetMarking(st->peaks, c.marks);
        if (c.adjust) c.adjust(*st);
        st->DeadTimeMin = c.deadTime;
        const auto got = ComputeSuitability(*st);
        ASSERT_EQ(got.size(), c.peaks.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("peak " + std::to_string(i + 1));
            const Expected& w = c.peaks[i];
            EXPECT_NEAR(got[i].RetentionMin, c.marks[i].Apex * kSecPerPoint / 60, 1e-12);
            ExpectNear("k'", got[i].KPrime, w.KPrime, 1e-9);
            ExpectNear("N", got[i].Plates, w.Plates, 0.01);
            ExpectNear("Rs", got[i].Resolution, w.Resolution, 0.01);
            ExpectNear("T", got[i].Tailing, w.Tailing, 0.005);
            ExpectNear("As", got[i].Asymmetry, w.Asymmetry, 0.01);
        }
    }
}

// A Gaussian's plate number from its width at half height is tR^2 / sigma^2 within 1 %.
TEST(SuitabilityTest, GaussianPlatesMatchTheVariance) {
    auto st = fixture::NewState(Signal({{400, 12, 12}}));
    fixture::SetMarking(st->peaks, {{300, 500, 'M', 400}});
    const auto got = ComputeSuitability(*st);
    ASSERT_TRUE(got[0].Plates);
    EXPECT_NEAR(*got[0].Plates, 400.0 * 400 / (12 * 12), 0.01 * 400 * 400 / (12 * 12));
}

TEST(SuitabilityTest, PairsCarryTheMachineNamesAndGaps) {
    PeakSuitability p;
    p.Plates = 1234;
    p.Tailing = 1.1;
    const auto pairs = SuitabilityPairs(p);
    const char* names[] = {"k_prime", "plates", "resolution", "tailing", "asymmetry"};
    const Opt values[] = {{}, 1234.0, {}, 1.1, {}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(pairs[k].first, names[k]);
        EXPECT_EQ(pairs[k].second, values[k]) << names[k];
    }
}

TEST(SuitabilityTest, DeadTimeFileReadsSafely) {
    coretest::ScratchDir dir;
    fs::create_directories(dir.path() / "space");
    const fs::path file = dir.path() / "space" / "suit.dat";
    EXPECT_EQ(ReadDeadTime(dir.path()), 0) << "missing";
    struct {
        std::string bytes;
        double minutes;
    } cases[] = {
        {"1.25\r\n", 1.25}, {"  0.8", 0.8},         {"", 0},        {"abc\r\n", 0},
        {"-3\r\n", 0},      {"nan\r\n", 0},         {"1e400", 0},   {std::string("2\0x", 3), 0},
        {"1.5\r\n7\r\n", 1.5}, {std::string(4096, '1'), 0},
    };
    for (const auto& c : cases) {
        coretest::WriteBytes(file, c.bytes);
        EXPECT_EQ(ReadDeadTime(dir.path()), c.minutes) << c.bytes.substr(0, 20);
    }
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(ReadDeadTime(dir.path()), 0) << "a folder of that name";
    fs::remove(file);

    WriteDeadTime(dir.path(), 2.375);
    EXPECT_EQ(coretest::ReadBytes(file), "2.3750\r\n");
    EXPECT_EQ(ReadDeadTime(dir.path()), 2.375);
}

}  // namespace
}  // namespace vd::proc
