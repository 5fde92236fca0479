// The recording loop against a fake driver memory: draining positions 2..n, the run files'
// header, samples, note and tail, their final names, and the driver's words.
#include "acq/recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "acq/acq_testing.h"
#include "acq/adc.h"
#include "acq/settings.h"
#include "dos/vdtsr/tsr.h"
#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::acq {
namespace {

using rtl::W;

std::vector<int16_t> Words(const fs::path& p) {
    rtl::WordFile f(p, rtl::WordFile::Mode::Read);
    std::vector<int16_t> w(std::size_t(f.SizeWords()));
    if (!w.empty()) f.Read(w.data(), w.size());
    return w;
}

class Recording : public ::testing::Test {
protected:
    test::ScratchSite site;
    testing::FakeMachine m;
    AcqState st;
    fs::path folderA;
    void SetUp() override {
        st.WorkDir = site.Site();
        ReadSettings(st);
        LoadConditionsFiles(st);
        m.Attach(st);
        // The board's 0 V at count 32768 with the site's gains: counts below convert exactly.
        st.Calibration.Offset[0] = st.Calibration.Offset[1] = 0.4 / 65536 * 32768;
        st.Channel[0].Duration = 6;
        st.Channel[0].RunNote = W("Проба");
        folderA = site.Site() / "data" / "kanal_a";
    }
    // A count whose reading is the given sample word of the file.
    static uint16_t CountFor(int sample) {
        return uint16_t(32768 + rtl::Round(sample / (32767 * 6.4) / (-0.4 / 65536)));
    }
};

TEST_F(Recording, IndexOneWritesNothingAndStaysOne) {
    m.Store(st, 0, {CountFor(0)});
    RecordingStep(st);
    ASSERT_TRUE(st.Run[0].FileOpen);
    EXPECT_EQ(Words(folderA / "HA.HR").size(), 20u);
    EXPECT_EQ(BlockWord(st, 0, kIndexWord), 1);
    RecordingStep(st);
    EXPECT_EQ(Words(folderA / "HA.HR").size(), 20u);
    EXPECT_EQ(BlockWord(st, 0, kIndexWord), 1);
}

TEST_F(Recording, DrainsPositionsTwoToNAndReportsTheMinutes) {
    m.Store(st, 0, {CountFor(999), CountFor(100), CountFor(-200), CountFor(300)});
    const TickReport r = RecordingStep(st);
    const std::vector<int16_t> w = Words(folderA / "HA.HR");
    ASSERT_EQ(w.size(), 23u);
    // Position 1 is never recorded; the reading is truncated toward zero.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(w[20 + i], (std::array{100, -200, 300})[i], 1);
    EXPECT_EQ(BlockWord(st, 0, kIndexWord), 1);
    EXPECT_TRUE(r.Input[0].Recording);
    EXPECT_TRUE(r.Input[0].Blue);
    EXPECT_EQ(r.Input[0].Text, "   0.0" + W("м"));
    // Channel B idle: its label shows the last sample in millivolts, black near zero.
    EXPECT_FALSE(r.Input[1].Recording);
    EXPECT_FALSE(st.Run[1].Running);
    EXPECT_EQ(r.Input[1].Text, VoltageText(ChannelVoltage(st, 1, 0)) + W("мВ"));
}

TEST_F(Recording, RunOfSixSecondsAtEightPerSecondIsFortyNineSamplesNoteAndTail) {
    int given = 0;
    for (int tick = 0; tick < 20 && (tick == 0 || st.Run[0].Running); ++tick) {
        std::vector<uint16_t> counts;
        for (int k = 0; k < 8; ++k) counts.push_back(CountFor(given++ * 10));
        m.Store(st, 0, counts);
        RecordingStep(st);
    }
    EXPECT_FALSE(st.Run[0].Running);
    EXPECT_FALSE(st.Run[0].FileOpen);
    EXPECT_EQ(st.Run[0].SampleLimit, 48);
    EXPECT_EQ(BlockWord(st, 0, kIndexWord), 0);  // the driver ends its run
    EXPECT_FALSE(fs::exists(folderA / "HA.HR"));
    const std::vector<int16_t> w = Words(folderA / "H1A.HRM");
    const std::string note = W("Проба");
    ASSERT_EQ(w.size(), 20 + 49 + note.size() + 1);
    const std::vector<int16_t> header(w.begin(), w.begin() + 20);
    // Site channel A: rows 1..12 = 2 0 1 1 3 150 200 30 30 300 0 3, channel number 1.
    EXPECT_EQ(header, (std::vector<int16_t>{
                          8,   2,  1, 1, 3, 150, 30, 300, 0, 0, 1, 1, 3, 1, int16_t(note.size()),
                          200, 30, 0, 0, 1}));
    // Only the first tick's position 1 is lost: the samples run on without a gap.
    for (int i = 0; i < 49; ++i) EXPECT_NEAR(w[20 + i], 10 * (i + 1), 1) << i;
    for (std::size_t i = 0; i < note.size(); ++i) EXPECT_EQ(w[69 + i], int16_t(uint8_t(note[i])));
    EXPECT_EQ(w.back(), 300);
}

TEST_F(Recording, HeaderOfTheSlowClockAndOddFactors) {
    st.Site.RateSelect = 1;
    st.Channel[0].Duration = 600;
    st.Channel[0].RunNote = "";
    const struct {
        double factor;
        int16_t word;
    } factors[] = {{1, 0}, {2.7, 993}, {0.5, -693}, {0, 0}, {-3, 0}, {1e30, 32767}};
    for (const auto& f : factors) {
        st.Channel[0].ChannelFactor = f.factor;
        OpenRunFile(st, 0);
        EXPECT_EQ(st.Run[0].SampleLimit, 3750);
        const std::vector<int16_t> w = Words(folderA / "HA.HR");
        EXPECT_EQ(w[0], 6);
        EXPECT_EQ(w[9], f.word) << f.factor;
        EXPECT_EQ(w[14], 0);
        st.RunFile[0].reset();
    }
}

TEST_F(Recording, StopClosesAtOnceWithTheSamplesSoFar) {
    std::vector<uint16_t> counts(11, CountFor(50));
    m.Store(st, 0, counts);
    RecordingStep(st);
    StopChannel(st, 0);
    const std::vector<int16_t> w = Words(folderA / "H1A.HRM");
    EXPECT_EQ(w.size(), 20 + 10 + W("Проба").size() + 1);
    EXPECT_EQ(w.back(), 300);
    for (int k = 0; k <= kIndexWord; ++k) EXPECT_EQ(BlockWord(st, 0, k), 0) << k;
    EXPECT_EQ(BlockWord(st, 0, kLastSampleWord), CountFor(50));  // the driver's own word
}

TEST_F(Recording, FileNumbersAreSharedByTheChannelsOfAFolder) {
    const struct {
        std::vector<std::string> names;
        int next;
    } cases[] = {{{}, 0},
                 {{"H9A.HRM", "H10B.HRM"}, 10},
                 {{"h7c.hrm", "kanal.txt", "HA.HR", "Hx1A.HRM", "H.HRM"}, 7},
                 {{"H99999999999A.HRM", "H3D.HRM"}, 3}};
    for (const auto& c : cases) {
        test::TempDir d;
        for (const std::string& n : c.names) test::WriteBytes(d / n, "x");
        EXPECT_EQ(NextFileNumber(d.path()), c.next);
    }
    test::WriteBytes(folderA / "H9A.HRM", "");
    test::WriteBytes(folderA / "H10B.HRM", "");
    OpenRunFile(st, 0);
    EXPECT_EQ(CloseRunFile(st, 0), folderA / "H11A.HRM");
}

// A name that appears after the number was chosen (here a link the listing does not count)
// is never renamed over: the run takes the next number and the other file stays.
TEST_F(Recording, ClosingNeverReplacesAFileOfTheChosenName) {
    fs::create_symlink("elsewhere", folderA / "H1A.HRM");
    OpenRunFile(st, 0);
    EXPECT_EQ(CloseRunFile(st, 0), folderA / "H2A.HRM");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folderA / "H1A.HRM")));
    EXPECT_EQ(Words(folderA / "H2A.HRM").back(), 300);
    EXPECT_FALSE(fs::exists(folderA / "HA.HR"));
}

// A finished run left under the temporary name (its closing failed) gets the next number when
// the next run opens, byte for byte; an empty leftover is simply reused.
TEST_F(Recording, LeftoverRunIsNumberedNotTruncated) {
    test::WriteBytes(folderA / "H4A.HRM", "x");
    test::WriteBytes(folderA / "HA.HR", "finished run");
    OpenRunFile(st, 0);
    EXPECT_EQ(rtl::ReadAll(folderA / "H5A.HRM"), "finished run");
    EXPECT_EQ(Words(folderA / "HA.HR").size(), 20u);
    st.RunFile[0].reset();
    test::WriteBytes(folderA / "HA.HR", "");
    OpenRunFile(st, 0);
    EXPECT_FALSE(fs::exists(folderA / "H6A.HRM"));
    EXPECT_EQ(CloseRunFile(st, 0), folderA / "H6A.HRM");
}

// Each run file, numbered at its end or left over from a killed run, is a new file in the log
// of changes, and so is the board's calibration.
TEST_F(Recording, RunFilesAndTheCalibrationAreLoggedAsNewContent) {
    const fs::path log = site.Site() / "audit.log";
    rtl::SetAuditTrail(rtl::AuditTrail{"vdacq", log, "lab"});
    OpenRunFile(st, 0);
    const fs::path first = CloseRunFile(st, 0);
    test::WriteBytes(folderA / "HA.HR", "left over");
    OpenRunFile(st, 0);
    st.RunFile[0].reset();
    WritePers(st);
    rtl::SetAuditTrail(std::nullopt);
    const rtl::AuditLog l = rtl::ReadAuditLog(log);
    ASSERT_EQ(l.Records.size(), 3u);
    const struct {
        fs::path file;
        const char* kind;
    } expected[] = {{first, "run-file"},
                    {folderA / "H2A.HRM", "run-file"},
                    {site.Site() / "space" / "pers", "board-calibration"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(l.Records[i].Program, "vdacq");
        EXPECT_EQ(l.Records[i].Kind, expected[i].kind) << i;
        EXPECT_EQ(l.Records[i].File, rtl::AuditPathOf(expected[i].file)) << i;
        EXPECT_EQ(l.Records[i].After, rtl::Sha256OfFile(expected[i].file)) << i;
    }
    EXPECT_EQ(l.Records[0].Before, rtl::NoFileHash);
    EXPECT_EQ(l.Records[1].Before, rtl::NoFileHash);
}

// Runs left under the temporary name: killed while recording (no note, no tail; also halfway
// through a word, and with a note since shortened), or complete already (a failed rename).
TEST_F(Recording, LeftoverRunGetsTheNoteAndTailItLacks) {
    const std::string note = W("Проба");  // the channel's note now
    auto header = [](int noteLength) {
        std::vector<int16_t> h(20, 0);
        h[0] = 8;
        h[14] = int16_t(noteLength);
        return h;
    };
    auto concat = [](std::vector<int16_t> a, const std::vector<int16_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<int16_t> tail;
    for (unsigned char ch : note) tail.push_back(int16_t(ch));
    tail.push_back(300);
    const std::vector<int16_t> samples = {120, -40, 300, 7};
    std::vector<int16_t> longerTail(tail.begin(), tail.end() - 1);
    longerTail.insert(longerTail.end(), {' ', ' ', 300});
    const struct {
        const char* what;
        std::vector<int16_t> left;
        std::string extraByte;
        std::vector<int16_t> numbered;
    } cases[] = {
        {"killed", concat(header(5), samples), "", concat(concat(header(5), samples), tail)},
        {"half a word", concat(header(5), samples), "\x01",
         concat(concat(header(5), samples), tail)},
        {"longer note in the header", concat(header(7), samples), "",
         concat(concat(header(7), samples), longerTail)},
        {"complete", concat(concat(header(5), samples), tail), "",
         concat(concat(header(5), samples), tail)},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string bytes;
        for (int16_t w : c.left) bytes += {char(w & 0xFF), char((w >> 8) & 0xFF)};
        test::WriteBytes(folderA / "HA.HR", bytes + c.extraByte);
        CompleteLeftoverRun(st, 0);
        const fs::path named = folderA / ("H" + std::to_string(++n) + "A.HRM");
        EXPECT_FALSE(fs::exists(folderA / "HA.HR")) << c.what;
        ASSERT_TRUE(fs::exists(named)) << c.what;
        EXPECT_EQ(Words(named), c.numbered) << c.what;
    }
    CompleteLeftoverRun(st, 0);  // none left: nothing happens
    EXPECT_FALSE(fs::exists(folderA / ("H" + std::to_string(n + 1) + "A.HRM")));
}

// Data folders named in Russian: listed and kept in cp1251, UTF-8 on the host.
TEST_F(Recording, RussianDataFolderReceivesTheRunFile) {
    const fs::path oil = site.Site() / "data" / "Нефть";
    fs::create_directories(oil);
    fs::create_directories(site.Site() / "data" / "日本");  // cp1251 cannot name it
    const std::vector<std::string> names = DataFolderNames(st);
    EXPECT_NE(std::find(names.begin(), names.end(), W("Нефть")), names.end());
    for (const std::string& n : names) EXPECT_EQ(n.find('?'), std::string::npos) << n;
    st.Channel[0].DataFolder = W("НЕФТЬ");  // typed without regard to case
    EXPECT_TRUE(DataFolderExists(st, 0));
    std::vector<uint16_t> counts(11, CountFor(50));
    m.Store(st, 0, counts);
    RecordingStep(st);
    StopChannel(st, 0);
    EXPECT_EQ(Words(oil / "H1A.HRM").size(), 20 + 10 + W("Проба").size() + 1);
}

// B's folder is gone: B's opening fails on every tick and is told once, A records all the
// same, and B's samples wait in the ring until its file opens.
TEST_F(Recording, MissingFolderFailsOneChannelOnlyTellsItOnceAndTheNextTickRepeats) {
    st.Channel[1].DataFolder = "gone";
    st.Channel[0].Duration = 600;
    std::vector<std::size_t> told;
    for (int tick = 0; tick < 3; ++tick) {
        m.Store(st, 0, {CountFor(10), CountFor(20), CountFor(30)});
        m.Store(st, 1, {CountFor(40), CountFor(50)});
        const TickReport r = RecordingStep(st);
        told.push_back(r.Failures.size());
        if (r.Failures.empty()) continue;
        EXPECT_EQ(r.Failures[0].Channel, 1);
        EXPECT_THROW(std::rethrow_exception(r.Failures[0].Error), rtl::InOutError);
    }
    EXPECT_EQ(told, (std::vector<std::size_t>{1, 0, 0}));
    EXPECT_FALSE(st.Run[1].FileOpen);
    EXPECT_EQ(st.Run[0].SampleCount, 2 + 3 + 3);
    st.Channel[1].DataFolder = "kanal_b";
    EXPECT_TRUE(RecordingStep(st).Failures.empty());
    EXPECT_TRUE(st.Run[1].FileOpen);
    EXPECT_EQ(st.Run[1].SampleCount, 5);  // the ring's positions 2 to 6
    // The run ends; the folder goes again before the next one: told again.
    st.Run[1].SampleLimit = 5;
    m.Store(st, 1, {CountFor(40)});
    RecordingStep(st);
    EXPECT_TRUE(fs::exists(site.Site() / "data" / "kanal_b" / "H1B.HRM"));
    st.Channel[1].DataFolder = "gone";
    m.Store(st, 1, {CountFor(40), CountFor(50)});
    EXPECT_EQ(RecordingStep(st).Failures.size(), 1u);
}

TEST_F(Recording, ShutdownCompletesRunsAndClearsTheDriver) {
    SetActivity(st, 1);
    m.Store(st, 0, {1, 2, 3});
    m.Store(st, 1, {4, 5});
    RecordingStep(st);
    ShutdownRecording(st);
    EXPECT_TRUE(fs::exists(folderA / "H1A.HRM"));
    EXPECT_TRUE(fs::exists(site.Site() / "data" / "kanal_b" / "H1B.HRM"));
    EXPECT_EQ(st.Memory.ReadWord(st.Link.Activity), 0);
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k <= kIndexWord; ++k) EXPECT_EQ(BlockWord(st, b, k), 0);
}

TEST_F(Recording, SwitchingThePairTellsTheDriverAndTheBoard) {
    st.ActivePair = 1;
    SwitchPair(st);
    EXPECT_EQ(st.Memory.ReadWord(st.Link.ActivePairFlag), 1);
    EXPECT_EQ(BlockWord(st, 0, kStartMaskWord), 1);  // channel C: button 3
    EXPECT_EQ(BlockWord(st, 1, kStartMaskWord), 4);  // channel D: button 4
    EXPECT_EQ(m.board.Status().control, 0x41);
}

TEST(BufAdr, AddressesAndBadFiles) {
    test::TempDir d;
    const uint16_t good[8] = {3150, 642, 3150, 906, 3150, 92, 3150, 90};
    std::string bytes;
    for (uint16_t w : good) bytes += {char(w & 0xFF), char(w >> 8)};
    test::WriteBytes(d / "bufadr", bytes);
    const DriverLink l = ReadBufAdr(d / "bufadr");
    EXPECT_EQ(l.Block[0], 3150u * 16 + 642);
    EXPECT_EQ(l.Block[1], 3150u * 16 + 906);
    EXPECT_EQ(l.Activity, 3150u * 16 + 92);
    EXPECT_EQ(l.ActivePairFlag, 3150u * 16 + 90);
    EXPECT_TRUE(l.Valid);
    const std::string bad[] = {"", bytes.substr(0, 15), std::string(16, '\xFF')};
    for (const std::string& b : bad) {
        test::WriteBytes(d / "bufadr", b);
        EXPECT_THROW(ReadBufAdr(d / "bufadr"), rtl::InOutError) << b.size();
    }
    EXPECT_THROW(ReadBufAdr(d / "missing"), rtl::InOutError);
}

// The real driver on the same memory, its button 1 held and the board sampling, so that
// every other tick stores the count set here.
struct DriverOnRing {
    struct Board : machine::PortDevice {
        uint16_t count = 0;
        bool high = false;
        uint8_t In(uint16_t port) override {
            if (port == board::kBase) return 0xFF & ~board::kSamplingBit & ~board::kButtonBit[1];
            if (port != board::InputPort(board::kBase, 0)) return 0xFF;
            high = !high;
            return high ? uint8_t(count) : uint8_t(count >> 8);
        }
        void Out(uint16_t, uint8_t) override {}
    } board;
    machine::SimBus bus;
    machine::TPort port{bus};
    tsr::Driver drv;
    std::function<void()> pause;
    DriverOnRing(machine::MemoryView mem, const AcqState& st)
        : drv(mem, uint16_t(testing::kSegmentBase / 16), port) {
        bus.Register(board::kBase, board::kPortCount, &board);
        drv.Prepare();
        drv.Arm();
        SetActivity(st, 1);
        SetBlockWord(st, 0, kIndexWord, 1);  // as vdacq leaves it after a drain
        drv.SetStorePause(
            [](void* self) {
                auto* d = static_cast<DriverOnRing*>(self);
                if (d->pause) std::exchange(d->pause, nullptr)();  // once
            },
            this);
    }
    void Sample(uint16_t count) {
        board.count = count;
        drv.Tick();  // stores
        drv.Tick();  // the other half of the period
    }
};

// vdacq and the driver share the index with no lock; each side's step must hold up when the
// other one lands in the middle of it: every sample taken once, in order.
TEST_F(Recording, DrainAndDriverInterleavedLoseAndRepeatNothing) {
    st.Run[0].Running = 1;
    st.Run[0].SampleLimit = 1000;
    DriverOnRing d(m.View(), st);
    auto word = [&](int s) { return SampleWord(ChannelVoltage(st, 0, CountFor(s))); };
    std::vector<int16_t> got, want;
    auto drain = [&](std::function<void()> inside = {}) {
        for (int16_t w : TakeRing(st, 0, st.Run[0], inside)) got.push_back(w);
    };
    for (int s = 1; s <= 3; ++s) d.Sample(CountFor(100 * s));
    // A tick between the drain's copy and its reset: its sample comes with this drain.
    drain([&, once = true]() mutable {
        if (std::exchange(once, false)) d.Sample(CountFor(400));
    });
    EXPECT_EQ(BlockWord(st, 0, kIndexWord), 1);
    for (int s = 1; s <= 4; ++s) want.push_back(word(100 * s));
    EXPECT_EQ(got, want) << "a tick inside the drain";
    // A whole drain between the driver's store and its index step: the driver must not put
    // back the index it read, or positions 2.. are taken a second time.
    d.Sample(CountFor(500));
    d.Sample(CountFor(600));
    d.pause = [&] { drain(); };
    d.Sample(CountFor(700));
    EXPECT_EQ(BlockWord(st, 0, kIndexWord), 2);
    drain();
    for (int s = 5; s <= 7; ++s) want.push_back(word(100 * s));
    EXPECT_EQ(got, want) << "a drain inside the tick";
    // vdacq ends the run inside the tick: the late sample starts nothing.
    st.Run[0].SampleLimit = st.Run[0].SampleCount;
    d.Sample(CountFor(800));
    d.pause = [&] { drain(); };
    d.Sample(CountFor(900));
    EXPECT_EQ(st.Run[0].Running, 0);
    EXPECT_EQ(BlockWord(st, 0, kIndexWord), 0);
    want.push_back(word(800));
    EXPECT_EQ(got, want);
}

// The run file is marked while it is recorded, so that the processing program refuses it, and
// it takes its number when no processing run holds the working folder.
TEST_F(Recording, TheRunFileIsMarkedWhileRecordedAndNamedOutsideAProcessingRun) {
    using namespace std::chrono_literals;
    OpenRunFile(st, 0);
    EXPECT_TRUE(rtl::IsBeingWritten(folderA / "HA.HR"));
    auto run = std::make_unique<rtl::FileLock>(rtl::FolderLockPath(st.WorkDir), 0ms);
    ASSERT_TRUE(run->Held());
    bool namedDuringTheRun = true;
    std::thread processing([&] {
        std::this_thread::sleep_for(300ms);
        namedDuringTheRun = fs::exists(folderA / "H1A.HRM");
        run.reset();
    });
    const fs::path done = CloseRunFile(st, 0);
    processing.join();
    EXPECT_FALSE(namedDuringTheRun);
    EXPECT_EQ(done, folderA / "H1A.HRM");
    EXPECT_FALSE(rtl::IsBeingWritten(done));
}

}  // namespace
}  // namespace vd::acq
