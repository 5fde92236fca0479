// The acquisition program's state: site settings, board calibration, the four channels'
// analysis conditions and runs, the link to the resident driver. One AcqState per program,
// created by main and handed by reference to every window and procedure.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "formats/acq_settings.h"
#include "platform/machine/memory.h"
#include "platform/machine/ports.h"
#include "platform/rtl/files.h"
#include "platform/rtl/shortstring.h"

namespace vd::acq {

namespace fs = std::filesystem;

// Rows of the conditions grid, one analysis condition of a channel each. Rows
// RowFirstRegime..RowLastRegime are Regime[1..12]; RowDetector, RowGas, RowColumn,
// RowTempProgram and RowSm of them are list rows.
enum GridRow : int {
    RowMethod = 0,
    RowFirstRegime = 1,
    RowDetector = 1,     // "detect"
    RowRange = 2,        // captioned "Диапазон усилителя" whatever regn.txt says
    RowGas = 3,          // "gas"
    RowColumn = 4,       // "kolon"
    RowTempProgram = 5,  // "temp"
    RowSm = 12,          // "sm"
    RowLastRegime = 12,
    RowDuration = 13,  // minutes on screen, seconds in Duration
    RowPolarity = 14,
    RowChannelFactor = 15,
    RowRunNote = 16,
    RowStartButton = 17,
    RowDataFolder = 18,
    GridRowCount = 19,
};

// CalState values: the test window's steps towards a board calibration.
enum CalStates : uint8_t {
    CalClosed = 0,        // test window closed
    CalPolling = 1,       // cyclic polling
    CalAsked = 2,         // "Вы уверены?"
    CalOldReference = 3,  // "U обр старое?"
    CalNewReference = 4,  // a new reference voltage asked for; passes at once to CalEntering
    CalCloseInputs = 5,   // "Замкните входы"
    CalEstimating = 6,    // the signal-estimation window is active
    CalEntering = 99,     // waiting for the entry in Edit1
};
// A method's deletion borrows the entry sentinel so that the list choice its closing brings
// loads no method.
inline constexpr uint8_t CalMethodDeleted = CalEntering;

// Topics of "vd600.hlp" that the acquisition program's windows set.
enum HelpTopics : uint16_t {
    HelpGrid = 0,              // the conditions grid, no editor open
    HelpTypedEntry = 1,        // a number or text typed into a row
    HelpMethodList = 2,        // the method row's list
    HelpListRow = 3,           // the list of a list row
    HelpTestPolling = 4,       // test window: cyclic polling
    HelpTestAsked = 5,         // "Вы уверены?"
    HelpTestOldReference = 6,  // "U обр старое?"
    HelpTestNewReference = 7,  // the new reference voltage
    HelpTestCloseInputs = 8,   // "Замкните входы"
    HelpDataFolder = 200,      // the data folder row's list
    HelpEstimation = 201,      // the signal-estimation window
};

// pers (the reference voltage, channel numbers, kept values, zero terms, gains, the board
// line) and what follows from it.
struct SiteSettings : formats::PersFile {
    uint16_t BoardVersion = 0;
    uint16_t RateSelect = 0;
};

struct BoardCalibration {
    uint16_t Point1[2] = {0, 0};  // counts at calibration point 1 (0 V)
    uint16_t Point2[2] = {0, 0};  // counts at calibration point 2 (RefVoltage)
    double Gain[2] = {0, 0};
    double Offset[2] = {0, 0};
};

struct ChannelSetup {
    rtl::ShortString<32> ConditionsMethodName;
    int16_t Regime[RowLastRegime + 1] = {};  // [RowFirstRegime..RowLastRegime]
    uint16_t Duration = 0;    // seconds
    uint8_t Polarity = 0;
    double ChannelFactor = 1;
    rtl::ShortString<80> RunNote;
    uint8_t StartMask = 64;
    rtl::ShortString<8> DataFolder;
};

struct ChannelRun {
    int16_t Running = 0;
    uint8_t FileOpen = 0;
    int32_t SampleCount = 0;
    int32_t SampleLimit = 0;
    // What the recording loop last reported of this channel's failure ("" when its work went
    // through): a failure that repeats on every tick is told once.
    std::string Failure;
    // Ticks in a row on which the recording channel got no new sample.
    int TicksWithoutSamples = 0;
};

// Linear addresses of the driver's words (bufadr).
struct DriverLink {
    uint32_t Block[2] = {0, 0};
    uint32_t Activity = 0;
    uint32_t ActivePairFlag = 0;
    bool Valid = false;
};

// The 19 grid cells of one channel as the main window shows them; the engine keeps them so
// that methods are stored from what is shown, as the operator sees it.
struct ChannelCells {
    std::string Row[GridRowCount];
};

struct AcqState {
    fs::path WorkDir;
    SiteSettings Site;
    BoardCalibration Calibration;
    ChannelSetup Channel[4];
    ChannelRun Run[4];
    ChannelCells Cells[4];
    DriverLink Link;
    uint8_t ActivePair = 0;
    rtl::ShortString<32> RowLabel[GridRowCount];
    uint16_t HelpTopic = HelpGrid;  // HelpTopics
    uint8_t CalState = CalClosed;   // CalStates
    uint16_t BasePort = 0x280;
    uint16_t LastRead = 0;   // the last byte read from a port, widened
    uint16_t LastCount = 0;  // the last count ReadChannel returned
    rtl::ShortString<255> StartupMessage;
    double Rate = 8.0;  // samples per second of the runs being written

    // The run files: A and C share the first, B and D the second (one pair records at a time).
    std::unique_ptr<rtl::WordFile> RunFile[2];

    // The machine: board ports and conventional memory (tests hand in doubles).
    machine::TPort* Port = nullptr;
    machine::MemoryView Memory;

    fs::path Space() const { return WorkDir / "space"; }
};

constexpr char kChannelLetter[4] = {'A', 'B', 'C', 'D'};
// List rows of the grid and their list files.
bool IsListRow(int row);
const char* ListFileOfRow(int row);  // "detect", "gas", "kolon", "temp", "sm"; null otherwise

}  // namespace vd::acq
