// Model chromatograms: a table of asymmetric Gaussian peaks (two half-Gaussians of different
// widths joined at the apex), kept in ".mod" files, turned into a curve of counts and written
// out as an ordinary chromatogram file that the processing opens like a recorded one.
#pragma once
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "formats/hrm_file.h"
#include "platform/rtl/shortstring.h"

namespace vd::proc {

namespace fs = std::filesystem;

inline constexpr int ModelCurvePoints = 32768;  // ModelCurve[1..32768]
inline constexpr int ModelTableRows = 255;      // the grid's 256 rows less its headings
inline constexpr int16_t ModelStartInterval = 250;
// Full scale of the 32768 counts, in volts (10/64 V).
inline constexpr double ModelFullScaleV = 0.15625;
// The written file's rate: every model point is a whole number of 62.5 ms samples.
inline constexpr int ModelSamplesPerSecond = 16;

// ModelState.
enum ModelStateCode : uint8_t {
    ModelStateNone = 0,          // no model loaded
    ModelStateShown = 1,
    ModelStateWritePanel = 2,    // the write panel is open
    ModelStatePickDelete = 7,    // waiting for the peak to delete
    ModelStateDrawNew = 8,       // waiting for a new peak to be drawn
};

// One row of the model table.
struct ModelPeak {
    double Time = 0;       // t, minutes
    double Width = 0;      // W, seconds: left part plus right part
    double Asymmetry = 0;  // A: right part divided by left part
    double Height = 0;     // H, mV
    friend bool operator==(const ModelPeak&, const ModelPeak&) = default;
};

// The model records of the program.
struct ModelData {
    rtl::ShortString<80> ModelName;
    int16_t ModelLength = 0;  // seconds
    int16_t ModelInterval = ModelStartInterval;  // ms
    rtl::ShortString<80> ModelNote;
    double ModelNoise = 0;  // mV
    uint8_t SamplesPerPoint = 1;
    uint16_t ModelPoints = 0;
    int16_t ModelCurve[ModelCurvePoints + 1] = {};
    double ModelZoom = 1;
    bool ModelChanged = false;
    uint8_t ModelState = ModelStateNone;
    bool ModelGraphView = true;
    rtl::ShortString<8> ModelSection;
    int16_t ModelCountsPerPixel = 0;
    int16_t ModelBaseRow = 0;
    // The table, rows 1..n as Table[0..n-1].
    std::vector<ModelPeak> Table;
    // From the acquisition settings: channel A's factor ("rsv.dat" line 14) and every line of
    // "regim.dat" as a text of up to 4 characters.
    double ChannelFactor = 1;
    std::vector<std::string> RegimLines;
};

// ---- the ".mod" file ---------------------------------------------------------------------
struct ModelFile {
    int16_t Length = 0;
    int16_t Interval = 0;
    std::string Note;  // cp1251, up to 80 characters
    double Noise = 0;
    std::vector<ModelPeak> Peaks;
};
// Reads a model. A file that ends inside its four first lines or inside a peak, one with
// more peaks than the table holds, and one whose length and interval give no curve (length
// not positive, more than 32768 points, more than 255 samples per point) throw
// rtl::InOutError (ReadPastEnd or BadFormat).
ModelFile ReadModelFile(const fs::path& file);
// Writes the model as a whole (replaced through a temporary).
void WriteModelFile(const fs::path& file, const ModelFile& m);

// The model of the records as it is written; and the records' model from a file read.
ModelFile ModelFileOf(const ModelData& m);

// LoadModel after the dialog: reads the file, fills the table, sets the zoom to 1, the state
// to shown, the samples per point, interval and points, and generates the curve.
void LoadModel(ModelData& m, const fs::path& file);
// SaveModel after the check and the dialog.
void SaveModel(ModelData& m, const fs::path& file);

// The first row (1-based) with 0 in its time, width, asymmetry or height; 0 when all are
// good.
int CheckModelTable(std::span<const ModelPeak> table);
// "Исправьте строку " + row + " таблицы" (cp1251).
std::string FixRowText(int row);

// SamplesPerPoint, ModelInterval and ModelPoints from the interval as read.
void FitModelInterval(ModelData& m);
// ModelCurve[1..ModelPoints] from the table.
void GenerateModel(ModelData& m);

// The first column of a row: its number, with " База" for a peak wider than 0.2 of the
// model's length.
std::string ModelRowCaption(int row, const ModelPeak& p, int16_t length);

// A new length typed in minutes: every t and W scale with it; the model is changed. A length
// that is not a positive number of seconds a word holds is refused (false), since scaling by
// it would turn every row into 0 or beyond repair.
bool ChangeModelLength(ModelData& m, double minutes);
// The row (0-based) whose time is nearest to tMinutes (the first of equally near rows), or -1
// when none lies within the model's length.
int NearestModelRow(const ModelData& m, double tMinutes);
// The index where a new peak whose drawn rectangle ends at tEndMinutes goes: before the first
// row whose time exceeds it.
std::size_t InsertionRow(const ModelData& m, double tEndMinutes);

// ---- settings -----------------------------------------------------------------------------
// "mod.dat" of the folder "space": the name of the model used last, its line as it stands
// (the modification command may have left its factor there).
std::string ReadLastModelName(const fs::path& space);
// The name a file dialog is preset with: none for one that could lead out of the folder.
std::string OfferedModelName(std::string_view name);
void WriteLastModelName(const fs::path& space, std::string_view name);
// "rsv.dat" lines 14 and 18 into ChannelFactor and ModelSection, and "regim.dat" whole.
void ReadModelAcquisitionSettings(ModelData& m, const fs::path& space);
// WorkDir/DATA/section; a section that is not a plain name throws rtl::InOutError (BadName).
fs::path ModelSectionPath(const fs::path& workDir, std::string_view section);

// ---- the written chromatogram ------------------------------------------------------------
// The header from the acquisition settings of channel A.
void ModelHeader(const ModelData& m, int16_t (&header)[formats::HrmHeaderWords]);
// The samples: SamplesPerPoint per model point, each with a fresh noise value 0 <= u <
// the noise bound added.
std::vector<int16_t> ModelSamples(const ModelData& m, std::mt19937& random);
// The noise bound in counts.
int64_t ModelNoiseBound(double noiseMv);
// The chromatogram of the model at path, the generator seeded with seed.
void WriteModelHrm(const ModelData& m, const fs::path& path, uint32_t seed);
// The name of the next chromatogram in a section: "H" + (largest number + 1) + "A.HRM".
std::string NextModelChromatogramName(const fs::path& dir);
// WriteModelChromatogram after the check: the next file of the section, noise seeded from
// the clock. Returns the file written.
fs::path WriteModelChromatogram(const ModelData& m, const fs::path& workDir);
uint32_t ClockSeed();

}  // namespace vd::proc
