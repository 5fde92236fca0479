// The processing program's program-wide records: one open chromatogram, one peak table, one
// set of processing parameters, the file names and the view. ProcState owns one of each;
// main creates it and every window and procedure works on that one instance.
#pragma once
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "formats/method_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/shortstring.h"

namespace vd::proc {

using rtl::ShortString;

// Working points of one chromatogram; Signal is indexed 1..MaxPoints.
inline constexpr int MaxPoints = 32768;
// Peak slots; Count stays below it (the last slot is never filled).
inline constexpr int PeakSlots = 256;
inline constexpr int MaxPeaks = 255;
// Chromatograms chosen together in the chooser.
inline constexpr int MaxBatch = 32;
// Points of a temperature program (indices 0..TempPoints-1).
inline constexpr int TempPoints = 12;

// The open chromatogram, filled by loading from its file.
struct Chromatogram {
    double AdcFrequency = 0;             // Hz, decoded header word 0
    uint8_t Decimation = 0;              // raw samples per working point, 1..255
    uint16_t PointCount = 0;             // working points, at most MaxPoints
    int16_t Signal[MaxPoints + 1] = {};  // [1..PointCount]; point 8 is the zero after loading
    int32_t FileWords = 0;               // file length in 16-bit words
    uint8_t DetectorIndex = 0;           // 1-based lines of "detect", "gas", "kolon", "temp", "sm"
    uint8_t GasIndex = 0;
    uint8_t ColumnIndex = 0;
    uint8_t TempProgramIndex = 0;
    uint8_t SmIndex = 0;
    uint8_t RangeExponent = 0;  // header word 17
    int16_t Attenuation = 0;    // header word 10, at least 1 once loaded
    // Texts of header words 4, 5, 15, 16, 6, 7, 8 (width 4) and of AdcFrequency; 0-based.
    ShortString<4> RegimeTexts[8];
    double ChannelFactor = 0;  // exp(word 9 / 1000)
    ShortString<255> RunNote;
    uint16_t DurationSec = 0;  // Round(PointCount x Decimation / AdcFrequency)
};

// The working points as the engine's cores read them: the whole array, so that y[k] is point
// k (index 0 unused) and the few reads a formula makes past the last point see what the array
// holds there; the cores take the number of points beside it.
inline std::span<const int16_t> SignalOf(const Chromatogram& c) {
    return c.Signal;
}
inline std::span<int16_t> SignalOf(Chromatogram& c) {
    return c.Signal;
}

// The header fields the cores scale and time the signal by.
struct HeaderFields {
    double AdcFrequency = 0;
    uint8_t RangeExponent = 0;
    int16_t Attenuation = 0;
};
inline HeaderFields HeaderOf(const Chromatogram& c) {
    return {c.AdcFrequency, c.RangeExponent, c.Attenuation};
}

// mV per signal count of the open chromatogram.
inline double MvPerCount(const Chromatogram& c) {
    // 10000 mV / 64 is the 0.15625 V full scale of the 32768 counts at range 0, attenuation 1;
    // Round(10^RangeExponent): nearbyint rounds ties to even, as Round does.
    return 10000.0 / (32768.0 * 64.0) * std::nearbyint(std::pow(10.0, c.RangeExponent)) *
           c.Attenuation;
}

// The marking and the per-peak results; peaks 1..Count are valid.
struct PeakTable {
    uint8_t Count = 0;
    uint16_t Start[PeakSlots + 1] = {};
    uint16_t End[PeakSlots + 1] = {};
    int16_t Apex[PeakSlots + 1] = {};
    int16_t ApexLevel[PeakSlots + 1] = {};
    int16_t StartLevel[PeakSlots + 1] = {};
    int16_t EndLevel[PeakSlots + 1] = {};
    char Kind[PeakSlots + 1] = {};  // 'M' single; 'B', 'G', 'E' first, inner, last of a group
    ShortString<32> Substance[PeakSlots + 1];
    double Area[PeakSlots + 1] = {};
    double Conc[PeakSlots + 1] = {};
    uint8_t Clipped[PeakSlots + 1] = {};
    double TotalArea = 0;
};

// A peak carries at most 32 characters of a substance's name while the calibration files
// keep it whole, so every match of a name against a name cuts both sides alike.
inline constexpr std::size_t SubstanceNameLength = 32;
inline std::string_view SubstanceName(std::string_view name) {
    return name.substr(0, SubstanceNameLength);
}
inline bool SameSubstance(std::string_view a, std::string_view b) {
    return SubstanceName(a) == SubstanceName(b);
}

// Marking sources of ProcessingMethod.MarkingMode; stored in "treat.dat" and the methods.
enum MarkingModes : int16_t {
    MarkAuto = 0,     // "Авто"
    MarkArchive = 1,  // "Архив"
    MarkFile = 2,     // "Файл"
    MarkCombine = 3,  // "Комбин"
};

// The processing parameters ("treat.dat", method files ".trp").
using formats::ProcessingMethod;

struct ProgramFiles {
    // Host folders are longer than the original's drive paths (80 and 128 there); a cut path
    // would silently name another folder, so both take the longest short string.
    ShortString<255> WorkDir;
    ShortString<255> DataDir;
    ShortString<80> ChromFileName;
    ShortString<8> CalibFileName;
    ShortString<12> ChannelMethods[4 + 1];     // [1..4] for channels A, B, C, D
    bool MethodsByChannel = false;             // "Методика ЖЕСТКО"
    ShortString<16> BatchNames[MaxBatch + 1];  // [1..BatchSize]
    uint8_t BatchSize = 0;                     // 0 or 1: a single file
    uint8_t BatchPos = 0;                      // 1-based
};

// The host folders of the cp1251 folder names above.
inline std::filesystem::path WorkDirPath(const ProgramFiles& f) {
    return rtl::HostPathOf(f.WorkDir.str());
}
inline std::filesystem::path DataDirPath(const ProgramFiles& f) {
    return rtl::HostPathOf(f.DataDir.str());
}

// ViewState values. Their order is relied on: below ViewProcessed a chromatogram has no
// results yet, and ViewShown..ViewGroups are the states a processing run may start from.
enum ViewStates : uint8_t {
    ViewNothing = 0,    // nothing open
    ViewShown = 1,      // chromatogram shown
    ViewEditor = 2,     // marking editor
    ViewGroups = 3,     // group marking
    ViewProcessed = 4,  // peak table filled
};

// ClickMode values of the marking editor and the group modeling: what the next click on the
// chromatogram means.
enum EditorModes : uint8_t {
    EditIdle = 0,
    EditDeletePeak = 1,      // "Укажите пик"
    EditInsertPlace = 2,     // "Укажите место"
    EditInsertLeft = 3,      // "Левая граница"
    EditInsertRight = 4,     // "Правая граница"
    EditCorrectPeak = 5,     // "Укажите пик"
    EditCorrectLeft = 6,     // "Левая граница"
    EditCorrectRight = 7,    // "Правая граница"
    EditDissolveFirst = 10,  // "Укажите первый пик"
    EditFormFirst = 12,      // "Укажите первый пик"
    EditFormLast = 13,       // "Укажите последний пик"
    EditReference = 20,      // "Укажите опорный пик"
    // The group modeling's own modes: a click starts a model, a group is being chosen, or a
    // model is on.
    ModelPick = 88,
    ModelChoosing = 89,
    ModelShown = 90,
};

// ClickMode as peak location's flag: a run-note save sets it so that the substance names stay.
inline constexpr uint8_t ClickKeepNames = 1;

// ClickMode while the chooser is shown, and its answer when it closes.
enum ChooserModes : uint8_t {
    ChooserIdle = 0,
    ChooserNewSection = 1,      // "Новый раздел" typed into Edit1
    ChooserSectionClicked = 2,  // a section is selected in the folder list
    ChooserSectionRemoved = 3,  // its removal is being asked
    ChooserMoveWaiting = 4,     // files to move, the destination not yet clicked
    ChooserMoveTarget = 5,      // the destination clicked
    ChooserNewFileName = 6,     // a new file name typed into Edit1
    ChooserCancel = 254,
    ChooserOpen = 255,
};

// Topics of "vd600.hlp" that the processing program's windows set in HelpTopic.
enum HelpTopics : uint16_t {
    HelpStart = 10,             // nothing open yet
    HelpParameters = 11,        // the processing parameters window
    HelpChromatogram = 12,      // a chromatogram shown
    HelpPassport = 13,          // the passport window
    HelpEditor = 14,            // marking editor
    HelpGroups = 15,            // group marking
    HelpPeakTable = 16,         // the peak table of a processed chromatogram
    HelpCalibArchive = 17,      // the calibration archive window
    HelpSeriesSummary = 18,     // the summary of a series
    HelpAveraged = 20,          // the averaged table
    HelpNormalized = 21,        // the normalized table
    HelpModification = 28,      // the modification panel
    HelpModifiedTable = 29,     // the table after C'=a*C/b
    HelpNormalConditions = 30,  // the normal conditions panel
    HelpReducedTable = 31,      // the table reduced to normal conditions
    HelpPictures = 36,          // the pictures window
    HelpGroupModel = 37,        // the group modeling window
    HelpChooser = 39,           // the chromatogram chooser
};

// The view of the main window.
struct ViewStateRecord {
    uint8_t ViewState = ViewNothing;  // ViewStates
    uint8_t ClickMode = EditIdle;     // EditorModes, ClickKeepNames or ChooserModes
    uint16_t ViewFromSec = 0;
    uint16_t ViewToSec = 0;
    uint8_t OverlayCount = 0;
    bool FragmentShown = false;
    bool ShowTemperature = false;
    double VZoom = 0;
    int16_t VShift = 0;
    double PointsPerPixel = 0;
    uint16_t FirstShownPoint = 0;
    uint16_t FrameTop = 0;
    uint16_t FrameBottom = 0;
    uint16_t PlotLeft = 0;
    uint16_t PlotTop = 0;
    uint16_t PlotRight = 0;
    uint16_t PlotBottom = 0;
    int16_t BaseRow = 0;
    uint16_t MouseColumn = 0;
    bool SecondLoad = false;    // "Наложение (N)"
    bool SubtractMode = false;  // "Вычитание (S)"
    uint16_t HelpTopic = 0;
    uint16_t SavedHelpTopic = 0;
    bool PassportChanged = false;
    int16_t PrinterDpiX = 0;
    int16_t PrinterDpiY = 0;
};

// The temperature program of the open chromatogram: points 0..TempPointCount.
struct TempProgram {
    uint8_t TempPointCount = 0;
    uint16_t TempTimes[TempPoints] = {};   // whole minutes from injection
    uint16_t TempValues[TempPoints] = {};  // whole degrees
    uint16_t FinalTemp = 0;
};

// Picture formats the processing run writes ("pictfms"; CheckBox1..3 of the main window).
struct PictureFormats {
    bool Bmp = false;
    bool Jpg = false;
    bool Gif = false;
};

// Peaks one group model can hold.
inline constexpr int GroupModelPeaks = 16;

// The group modeling: each peak of the chosen group as a main Gaussian and a satellite on its
// stretched side; entry j-1 belongs to the group's j-th peak. Times are working-point indices
// of the chromatogram, widths are sigmas in points.
struct GroupModelRecord {
    uint16_t Time1[GroupModelPeaks] = {};
    int16_t Height1[GroupModelPeaks] = {};
    uint16_t Width1[GroupModelPeaks] = {};
    uint16_t Time2[GroupModelPeaks] = {};
    int16_t Height2[GroupModelPeaks] = {};
    uint16_t Width2[GroupModelPeaks] = {};
};

struct GroupModelState {
    GroupModelRecord GroupModel;
    uint8_t GroupFirst = 0;  // peak table rows of the group's first and last peak
    uint8_t GroupLast = 0;
    uint8_t PairIndex = 0;     // the entry of the left track-bar panel
    uint16_t ModelOffset = 0;  // the model of point i lives at Signal[i + ModelOffset]
    bool TailLeft = false;     // satellites start on the left ("<1")
};

// Everything program-wide, zero at construction. Large (the signal alone is 64 KiB): keep
// one per program, on the heap where a stack would be tight.
struct ProcState {
    Chromatogram chrom;
    PeakTable peaks;
    ProcessingMethod method;
    ProgramFiles files;
    ViewStateRecord view;
    TempProgram temp;
    PictureFormats pictures;
    GroupModelState group;
    // "treat.dat" line 13: an integer kept from reading to writing.
    int32_t TreatCarried = 0;
    // "treat.dat" line 18: the chromatogram name it was written with (start-up takes the
    // name from "files.dat").
    ShortString<80> TreatChromName;
    // The parameter window was clicked; leaving it reopens the chromatogram.
    bool ParametersChanged = false;
    // Minutes an unretained substance takes through the column ("suit.dat"); 0: unknown.
    double DeadTimeMin = 0;
};

}  // namespace vd::proc
