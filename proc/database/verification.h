// Verification of the chromatograph's repeatability from the result tables: method X over the
// peaks of "tabl.txt", method Y over the chromatograms of a series in "arc.txt". Both fill the
// window's grid and labels and write the protocol "poverka" in the working folder.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vcl/canvas.h"

namespace vd::proc {

namespace fs = std::filesystem;

enum class VerifyMethod { X, Y };

inline constexpr int MaxVerifyRows = 255;

struct Verification {
    int n = 0;               // rows read
    bool TooFew = false;     // fewer than 3 rows: no statistics
    std::string Title;       // method X: the title line of "tabl.txt"
    // Row 0 the headings; rows 1..n: N, the field texts, then the deviations.
    std::vector<std::vector<std::string>> Grid;
    // "  x.xxx %" of height, area and (method Y) time.
    std::string Height, Area, Time;
};

std::vector<std::string> VerifyHeadings(VerifyMethod m);
std::string TooFewText(VerifyMethod m);  // "Мало пиков" / "Мало хроматограмм"
// Reads the method's table, writes "poverka" and returns what the window shows. The caller
// holds the working folder's lock.
Verification Verify(VerifyMethod m, const fs::path& workDir);
// The protocol "poverka" on one printed page; n is the row count of the computation that
// wrote it.
void PrintVerification(vcl::TCanvas& c, int dpiX, VerifyMethod m, int n, const fs::path& workDir);

}  // namespace vd::proc
