#include "acq/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "formats/change_kinds.h"
#include "acq/adc.h"
#include "acq/settings.h"
#include "formats/bufadr.h"
#include "formats/hrm_file.h"
#include "platform/rtl/rtl.h"

namespace vd::acq {

using rtl::InOutError;
namespace fmt = formats;

DriverLink ReadBufAdr(const fs::path& file) {
    const fmt::BufAdr a = fmt::ReadBufAdr(file);
    DriverLink l;
    l.Block[0] = a.Block[0].Linear();
    l.Block[1] = a.Block[1].Linear();
    l.Activity = a.Activity.Linear();
    l.ActivePairFlag = a.ActivePairFlag.Linear();
    // A garbage file must not make the program write outside conventional memory.
    const uint32_t top = machine::kConventionalBytes;
    l.Valid = l.Block[0] + board::kBlockBytes <= top && l.Block[1] + board::kBlockBytes <= top &&
              l.Activity + 2 <= top && l.ActivePairFlag + 2 <= top;
    if (!l.Valid) throw InOutError(file.string(), InOutError::BadFormat, "read");
    return l;
}

namespace {
bool Linked(const AcqState& st) {
    return st.Link.Valid && st.Memory.Valid();
}
}  // namespace

uint16_t BlockWord(const AcqState& st, int block, int word) {
    if (!Linked(st)) return 0;
    return st.Memory.ReadWord(st.Link.Block[block] + 2u * uint32_t(word));
}

void SetBlockWord(const AcqState& st, int block, int word, uint16_t value) {
    if (!Linked(st)) return;
    st.Memory.WriteWord(st.Link.Block[block] + 2u * uint32_t(word), value);
}

void ClearBlock(const AcqState& st, int block) {
    for (int w = 0; w <= kIndexWord; ++w) SetBlockWord(st, block, w, 0);
}

void SetActivity(const AcqState& st, uint16_t value) {
    if (Linked(st)) st.Memory.WriteWord(st.Link.Activity, value);
}

void SetActivePairFlag(const AcqState& st) {
    if (Linked(st)) st.Memory.WriteWord(st.Link.ActivePairFlag, st.ActivePair);
}

void SwitchPair(AcqState& st) {
    SetActivePairFlag(st);
    PortOut(st, st.BasePort, DriverControl(st.ActivePair));
    const int first = 2 * st.ActivePair;
    SetBlockWord(st, 0, kStartMaskWord, st.Channel[first].StartMask);
    SetBlockWord(st, 1, kStartMaskWord, st.Channel[first + 1].StartMask);
}

bool AnyRecording(const AcqState& st) {
    for (const ChannelRun& r : st.Run)
        if (r.Running) return true;
    return false;
}

// The driver keeps storing while the ring is read, so the reset of the index is a
// compare-exchange against the index the copy went up to: when the driver got a sample in
// meanwhile, the reset fails and that sample is taken too. The samples are written to the
// file only after the reset, so a failed write never leaves them to be taken again either.
std::vector<int16_t> TakeRing(const AcqState& st, int block, ChannelRun& run,
                              const std::function<void()>& beforeReset) {
    std::vector<int16_t> words;
    if (!Linked(st)) return words;
    words.reserve(kRingWords);
    const uint32_t indexAt = st.Link.Block[block] + 2u * uint32_t(kIndexWord);
    uint16_t seen = BlockWord(st, block, kIndexWord);
    int taken = 1;  // positions 2..taken are in words
    for (int attempt = 1;; ++attempt) {
        const int n = seen > kRingWords ? kRingWords : seen;
        // Below what was taken, the driver went round the ring (vdacq held up for a whole
        // ring): its sample at position 1 is lost with the overflow, the others are new.
        if (n < taken) taken = 1;
        for (int k = taken + 1; k <= n && run.Running; ++k) {
            const uint16_t count = BlockWord(st, block, k - 1);
            words.push_back(SampleWord(ChannelVoltage(st, block, count)));
            if (++run.SampleCount > run.SampleLimit) run.Running = 0;
        }
        taken = n;
        if (beforeReset) beforeReset();
        const uint16_t reset = run.Running ? 1 : 0;
        if (st.Memory.CompareExchangeWord(indexAt, seen, reset)) break;
        if (attempt == kResetAttempts) {
            // A driver storing faster than a copy of a few words: not a real machine. The
            // loop must end, so the reset is forced at the cost of what came in meanwhile.
            SetBlockWord(st, block, kIndexWord, reset);
            break;
        }
    }
    return words;
}

namespace {
// Runs one channel's part of a tick; its failure goes into the report unless it is the one
// already told.
template <class F>
void ChannelWork(AcqState& st, TickReport& rep, int c, F&& work) {
    ChannelRun& run = st.Run[c];
    try {
        work();
    } catch (const std::exception& e) {
        const std::string text = e.what();
        if (text != run.Failure) rep.Failures.push_back({c, std::current_exception()});
        run.Failure = text;
    }
}
}  // namespace

TickReport RecordingStep(AcqState& st) {
    TickReport rep;
    if (!Linked(st)) return rep;
    const int first = 2 * st.ActivePair;
    for (int in = 0; in < 2; ++in) {
        const int c = first + in;
        if (BlockWord(st, in, kIndexWord) != 0) {
            st.Run[c].Running = 1;
        } else {
            st.Run[c].Running = 0;
            const double u = ChannelVoltage(st, in, BlockWord(st, in, kLastSampleWord));
            rep.Input[in].Text = VoltageText(u) + rtl::W("мВ");
            rep.Input[in].Blue = std::fabs(u) > 0.001;
        }
    }
    for (int c = 0; c < 4; ++c)
        if (st.Run[c].Running && !st.Run[c].FileOpen)
            ChannelWork(st, rep, c, [&] {
                OpenRunFile(st, c);
                st.Run[c].Failure.clear();
            });
    for (int c = 0; c < 4; ++c) {
        const int in = c % 2;
        ChannelRun& run = st.Run[c];
        // A channel without its file keeps its samples in the driver's ring for the tick on
        // which the file opens.
        if (run.Running && run.FileOpen)
            ChannelWork(st, rep, c, [&] {
                const std::vector<int16_t> words = TakeRing(st, in, run);
                run.TicksWithoutSamples = words.empty() ? run.TicksWithoutSamples + 1 : 0;
                if (!words.empty()) AppendSamples(st, c, words.data(), words.size());
                run.Failure.clear();  // a failure that comes again later is told again
                if (!run.Running) return;
                InputReadout& r = rep.Input[in];
                r.Recording = true;
                // A board gone from under the driver: the run stays open for the operator
                // to stop (the preview's button) or for the samples to come back.
                r.NoData = run.TicksWithoutSamples >= kTicksWithoutSamples;
                r.Text = r.NoData ? rtl::W("Нет данных")
                                  : rtl::Str(run.SampleCount / st.Rate / 60, 6, 1) + rtl::W("м");
                r.Blue = !r.NoData;
            });
        if (!run.Running && run.FileOpen) ChannelWork(st, rep, c, [&] { CloseRunFile(st, c); });
    }
    return rep;
}

std::string TempName(int c) {
    return std::string("H") + kChannelLetter[c] + ".HR";
}

fs::path TempPath(const AcqState& st, int c) {
    return rtl::Resolve(ChannelFolder(st, c) / TempName(c));
}

namespace {
void SyncToDisk(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw InOutError(p.string(), errno, "open");
    const int r = ::fsync(fd);
    const int e = errno;
    ::close(fd);
    if (r != 0) throw InOutError(p.string(), e, "fsync");
}

// False when `to` exists: a file of the chosen name is never replaced.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        throw InOutError(from.string(), errno, "rename");
    // A file system without the flag: a hard link does not replace either.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return false;
        throw InOutError(from.string(), errno, "rename");
    }
    if (::unlink(from.c_str()) != 0) throw InOutError(from.string(), errno, "rename");
    return true;
}

fs::path MoveToFreeName(const AcqState& st, int c) {
    // The processing program numbers and rewrites files in these folders too: one at a time.
    const rtl::FileLock folderLock(rtl::FolderLockPath(st.WorkDir), rtl::FolderWait);
    const fs::path folder = ChannelFolder(st, c);
    const fs::path from = TempPath(st, c);
    // Another program may put a file of the chosen name there at any moment: the run then
    // takes the next number.
    const int first = NextFileNumber(folder) + 1;
    for (int n = first; n < first + 10000; ++n) {
        const fs::path to = folder / ("H" + std::to_string(n) + kChannelLetter[c] + ".HRM");
        if (RenameNoReplace(from, to)) {
            // Makes the new name durable; the run is already safe under it.
            rtl::SyncFolder(folder);
            // A run file is new under its name, whatever the temporary held before.
            if (rtl::CurrentAuditTrail())
                rtl::RecordChange(to, formats::ChangeKind::RunFile, rtl::NoFileHash,
                                  rtl::Sha256OfFile(to));
            return to;
        }
    }
    throw InOutError(from.string(), EEXIST, "rename");
}
}  // namespace

void OpenRunFile(AcqState& st, int c) {
    const ChannelSetup& ch = st.Channel[c];
    ChannelRun& run = st.Run[c];
    if (!DataFolderExists(st, c)) throw InOutError(ChannelFolder(st, c).string(), ENOENT, "open");
    // A run still under the temporary name gets its number before the new run takes the
    // name, never truncated.
    CompleteLeftoverRun(st, c);
    auto f = std::make_unique<rtl::WordFile>(TempPath(st, c), rtl::WordFile::Mode::Create);
    // Samples per second the header states for the run.
    st.Rate = st.Site.RateSelect == 0 ? 8.0 : 6.25;
    const int16_t* r = ch.Regime;
    int16_t h[fmt::HrmHeaderWords] = {};
    h[fmt::WordFrequencyCode] = fmt::EncodeFrequency(st.Rate);
    h[fmt::WordDetectorIndex] = r[1];
    h[fmt::WordGasIndex] = r[3];
    h[fmt::WordColumnIndex] = r[4];
    h[fmt::WordTempProgramIndex] = r[5];
    h[fmt::WordPassportRow5] = r[6];
    h[fmt::WordPassportRow8] = r[9];
    h[fmt::WordPassportRow9] = r[10];
    h[fmt::WordPassportRow10] = r[11];
    h[fmt::WordChannelFactor] = fmt::ChannelFactorWord(ch.ChannelFactor, fmt::FactorRounding::Trunc);
    h[fmt::WordAttenuation] = 1;
    h[fmt::WordKept] = 1;
    h[fmt::WordSmIndex] = r[12];
    h[fmt::WordChannelNumber] = st.Site.ChannelNumber[c];
    h[fmt::WordNoteLength] = int16_t(ch.RunNote.size());
    h[fmt::WordPassportRow6] = r[7];
    h[fmt::WordPassportRow7] = r[8];
    h[fmt::WordRangeExponent] = r[2];
    h[fmt::WordMarkCount] = 0;
    h[fmt::WordZoomAtSave] = 1;
    f->Write(h, fmt::HrmHeaderWords);
    st.RunFile[c % 2] = std::move(f);
    run.FileOpen = 1;
    run.SampleCount = 0;
    run.TicksWithoutSamples = 0;
    run.SampleLimit = int32_t(rtl::Round(st.Rate * ch.Duration));
}

void CompleteLeftoverRun(AcqState& st, int c) {
    const fs::path temp = TempPath(st, c);
    struct stat left {};
    // An empty one holds nothing to keep.
    if (::stat(temp.c_str(), &left) != 0 || !S_ISREG(left.st_mode) || left.st_size == 0) return;
    if (left.st_size >= 2 * fmt::HrmHeaderWords) {
        rtl::WordFile f(temp, rtl::WordFile::Mode::ReadWrite);
        const int64_t words = f.SizeWords();
        f.Seek(fmt::WordNoteLength);
        // Readers take the note's length from the header: the note given is the channel's,
        // cut or filled with blanks to that length.
        const int noteLength = std::clamp(int(f.Read()), 0, int(rtl::ShortString<80>::Capacity));
        std::string note = st.Channel[c].RunNote.str();
        note.resize(std::size_t(noteLength), ' ');
        std::vector<int16_t> tail;
        for (unsigned char ch : note) tail.push_back(int16_t(ch));
        tail.push_back(fmt::AcquisitionTailTime);
        const int64_t tailWords = int64_t(tail.size());
        bool complete = false;
        if (words >= fmt::HrmHeaderWords + tailWords) {
            std::vector<int16_t> end(tail.size());
            f.Seek(words - tailWords);
            f.Read(end.data(), end.size());
            complete = end == tail;
        }
        if (!complete) {
            f.Seek(words);
            f.Truncate();  // a word the killed program wrote only half of
            f.Write(tail.data(), tail.size());
        }
        f.Close();
        if (!complete) SyncToDisk(temp);
    }
    MoveToFreeName(st, c);
}

void AppendSamples(AcqState& st, int c, const int16_t* words, std::size_t n) {
    rtl::WordFile* f = st.RunFile[c % 2].get();
    if (!f) throw InOutError(TempName(c), EBADF, "write");
    f->Write(words, n);
}

fs::path CloseRunFile(AcqState& st, int c) {
    ChannelRun& run = st.Run[c];
    std::unique_ptr<rtl::WordFile> f = std::move(st.RunFile[c % 2]);
    run.FileOpen = 0;
    if (!f) return {};
    std::vector<int16_t> tail;
    for (unsigned char ch : st.Channel[c].RunNote.str()) tail.push_back(int16_t(ch));
    tail.push_back(fmt::AcquisitionTailTime);
    f->Write(tail.data(), tail.size());
    f->Close();
    // On the disk before it gets its final name: a power cut must not leave a named run empty.
    SyncToDisk(TempPath(st, c));
    return MoveToFreeName(st, c);
}

int NextFileNumber(const fs::path& folder) {
    int best = 0;
    for (const std::string& n : rtl::ListFolder(folder, "*.HRM", true, false)) {
        const std::size_t dot = n.find('.');
        if (dot == std::string::npos || dot < 3) continue;
        const int64_t v = rtl::ValInt(n.substr(1, dot - 2));
        if (v > best && v < 1000000000) best = int(v);
    }
    return best;
}

void StopChannel(AcqState& st, int c) {
    st.Run[c].Running = 0;
    CloseRunFile(st, c);
    ClearBlock(st, c % 2);
}

void ShutdownRecording(AcqState& st) {
    for (int c = 0; c < 4; ++c)
        if (st.Run[c].Running || st.Run[c].FileOpen) {
            st.Run[c].Running = 0;
            CloseRunFile(st, c);
        }
    SetActivity(st, 0);
    ClearBlock(st, 0);
    ClearBlock(st, 1);
}

}  // namespace vd::acq
