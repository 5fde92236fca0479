// gentheme FILE: writes the sample site's database theme, a year of simulated daily analyses
// of three substances (every working day of 2003), so that the trend graphs have something
// to show: benzene loses a little every month as a detector ageing would, toluene follows the
// seasons of the laboratory's temperature, o-xylene only scatters. The numbers come from a
// fixed generator, so the file is the same on every run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/rtl/rtl.h"

namespace {

using vd::rtl::Str;
using vd::rtl::W;

// Days off of the laboratory besides the weekends.
bool Holiday(int month, int day) {
    return (month == 1 && day <= 7) || (month == 2 && day == 24) || (month == 3 && day == 10) ||
           (month == 5 && (day == 1 || day == 2 || day == 9)) || (month == 6 && day == 12) ||
           (month == 11 && day == 7) || (month == 12 && day == 12);
}

class Scatter {
public:
    // Evenly spread in [-1, 1).
    double Next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state_ >> 11) / double(1ULL << 52) - 1.0;
    }

private:
    uint64_t state_ = 2003;
};

std::string TwoDigits(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gentheme FILE.db\n");
        return 2;
    }
    try {
        std::vector<std::string> lines{"0", "days", "  1.0", W("бензол"), W("толуол"), W("о-ксилол"),
                                       "-------------------"};
        static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        Scatter s;
        int weekday = 3;  // 1 January 2003 was a Wednesday (1 Monday .. 7 Sunday)
        int analysis = 0, dayOfYear = 0;
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= kDays[month - 1]; ++day, ++dayOfYear, weekday = weekday % 7 + 1) {
                if (weekday > 5 || Holiday(month, day)) continue;
                ++analysis;
                const double year = dayOfYear / 365.0;
                const double benzene = 0.250 * (1 - 0.08 * year) + 0.004 * s.Next();
                const double toluene = 0.310 + 0.012 * std::sin(2 * M_PI * (year - 0.3)) + 0.003 * s.Next();
                const double xylene = 0.150 + 0.003 * s.Next();
                lines.push_back(Str(int64_t(analysis), 5) + " " + TwoDigits(day) + "." +
                                TwoDigits(month) + ".2003 12:00" + Str(benzene, 8, 3) +
                                Str(toluene, 8, 3) + Str(xylene, 8, 3));
            }
        }
        vd::rtl::WriteLines(argv[1], lines);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gentheme: %s\n", e.what());
        return 2;
    }
    return 0;
}
