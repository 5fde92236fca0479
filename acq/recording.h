// The link to the resident driver and the recording loop's work on each tick: reading the
// drivers' index words, draining ring positions 2..n into the run files, opening and
// completing chromatogram files.
#pragma once
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "acq/acq_state.h"
#include "platform/board/protocol.h"

namespace vd::acq {

// Words of a buffer block, relative to its published address: the driver's layout.
using board::kIndexWord;
using board::kLastSampleWord;
using board::kRingWords;
using board::kStartMaskWord;

// C:\bufadr: eight words, four segment:offset pairs. Throws rtl::InOutError when it is
// missing or short.
DriverLink ReadBufAdr(const fs::path& file);

uint16_t BlockWord(const AcqState& st, int block, int word);  // block 0 or 1
void SetBlockWord(const AcqState& st, int block, int word, uint16_t value);
void ClearBlock(const AcqState& st, int block);  // the 128 positions and the index
void SetActivity(const AcqState& st, uint16_t value);
void SetActivePairFlag(const AcqState& st);
// The driver's side of switching the pair: its flag, the control byte, the start masks.
void SwitchPair(AcqState& st);

// What the labels of the pair's two inputs show after a tick.
struct InputReadout {
    bool Recording = false;
    std::string Text;  // cp1251
    bool Blue = false;
    bool NoData = false;  // recording, but the driver has stored nothing for a while
};
// Ticks in a row without a new sample after which a recording input is shown as getting no
// data: a working driver stores several samples a second.
constexpr int kTicksWithoutSamples = 3;
// A channel's work that failed on a tick, told the first time it fails so.
struct ChannelFailure {
    int Channel = 0;
    std::exception_ptr Error;
};
struct TickReport {
    InputReadout Input[2];
    std::vector<ChannelFailure> Failures;
};
// Tries of the index reset against the driver's stores before it is forced.
constexpr int kResetAttempts = 8;
// Empties block 0 or 1's ring for run: the samples of positions 2..index converted to file
// words, in order, the index put back to 1 (0 once the run reaches its limit) in one
// indivisible step that takes any sample the driver added meanwhile. beforeReset runs after
// each copy, right before the reset is tried (tests let the driver in there).
std::vector<int16_t> TakeRing(const AcqState& st, int block, ChannelRun& run,
                              const std::function<void()>& beforeReset = {});
// Steps 2 to 5 of the recording loop. Each channel's work stands on its own: a channel whose
// file cannot be opened, written or completed is reported in the result (once for a failure
// that repeats) and the other channels record on.
TickReport RecordingStep(AcqState& st);
bool AnyRecording(const AcqState& st);

// Chromatogram files.
std::string TempName(int c);  // "HA.HR" ...
fs::path TempPath(const AcqState& st, int c);
void OpenRunFile(AcqState& st, int c);
// A run left under the temporary name (by a vdacq that was killed while it recorded, or by a
// closing that failed after its tail) gets the run note and the tail word it lacks, then its
// number, so every numbered file reads as a chromatogram. Nothing when there is none.
void CompleteLeftoverRun(AcqState& st, int c);
void AppendSamples(AcqState& st, int c, const int16_t* words, std::size_t n);
// Completes the file and gives it its final name; returns that path.
fs::path CloseRunFile(AcqState& st, int c);
int NextFileNumber(const fs::path& folder);

// The preview's stop button: the run ends now with what it has.
void StopChannel(AcqState& st, int c);
// Shutdown of recording: runs completed, the driver stopped and its buffers cleared.
void ShutdownRecording(AcqState& st);

}  // namespace vd::acq
