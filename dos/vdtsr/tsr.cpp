#include "dos/vdtsr/tsr.h"

#include <langinfo.h>

#include <string_view>

#include "formats/acq_settings.h"
#include "formats/bufadr.h"
#include "platform/rtl/rtl.h"

namespace vd::tsr {

Settings ReadSettings(const fs::path& space) {
    Settings s;
    s.delayFactor = formats::ReadTimerDat(rtl::Resolve(space / "timer.dat"));
    s.lastPersLine = formats::PersLastLine(rtl::Resolve(space / "pers"));
    return s;
}

uint16_t ReloadFor(const std::string& lastPersLine) {
    return lastPersLine.size() <= 2 ? kReload32Hz : kReload25Hz;
}

namespace {
formats::BufAdr BufAdrOf(uint16_t segment) {
    return {{{segment, kOffBlock1}, {segment, kOffBlock2}},
            {segment, kOffActivity},
            {segment, kOffActivePair}};
}
}  // namespace

std::vector<uint16_t> BufAdrWords(uint16_t segment) {
    return formats::BufAdrWords(BufAdrOf(segment));
}

std::vector<std::string> ScreenLines(uint16_t segment) {
    static const char* const kTexts[4] = {
        "Адреса 1 буфера хроматограмм с ", "Адреса 2 буфера хроматограмм с ",
        "Адрес общего флага активности ", "Адрес флага активной пары "};
    std::vector<uint16_t> w = BufAdrWords(segment);
    std::vector<std::string> lines;
    for (int i = 0; i < 4; ++i)
        lines.push_back(rtl::Utf8ToCp866(kTexts[i]) + rtl::Str(int64_t(w[2 * i])) + ":" +
                        rtl::Str(int64_t(w[2 * i + 1])));
    return lines;
}

void WriteBufAdr(const fs::path& file, uint16_t segment) {
    // vdacq may read the file at any moment: it sees the old addresses or the new, never half.
    formats::WriteBufAdr(file, BufAdrOf(segment));
}

std::string ForTerminal(const std::string& cp866) {
    std::string_view cs = ::nl_langinfo(CODESET);
    auto is = [&](std::string_view a) {
        if (cs.size() != a.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(cs[i])) != a[i]) return false;
        return true;
    };
    if (is("CP866") || is("IBM866")) return cp866;
    if (is("CP1251") || is("WINDOWS-1251")) return rtl::Cp866ToCp1251(cp866);
    return rtl::Cp866ToUtf8(cp866);  // UTF-8, and the plain C locale of a service
}

// ---- the resident part --------------------------------------------------------------------

Driver::Driver(machine::MemoryView mem, uint16_t segment, machine::TPort& port)
    : mem_(mem), ds_(machine::Linear(segment, 0)), port_(&port) {}

uint16_t Driver::Word(uint16_t offset) const {
    return mem_.ReadWord(ds_ + offset);
}
void Driver::SetWord(uint16_t offset, uint16_t value) const {
    mem_.WriteWord(ds_ + offset, value);
}

uint32_t Driver::BlockAddress(int block) const {
    return ds_ + (block == 1 ? kOffBlock1 : kOffBlock2);
}

void Driver::Prepare() {
    for (uint16_t blk : {kOffBlock1, kOffBlock2}) {
        SetWord(blk + 2 * kIndexWord, 0);
        SetWord(blk + 2 * kStartMaskWord, board::kStartMaskAtInstall);
    }
}

void Driver::Arm() {
    SetWord(kOffActivity, 0);
    phase_ = 0;
}

// Runs inside the tick: a fixed handful of port reads and word stores, nothing allocated.
void Driver::Tick() {
    static constexpr uint16_t kBlock[2] = {kOffBlock1, kOffBlock2};
    if (Word(kOffActivity) == 0) return;
    for (int b = 0; b < 2; ++b)
        if (Word(kBlock[b] + 2 * kIndexWord) == 0) started_[b] = 0;
    mask_[0] = uint8_t(Word(kOffBlock1 + 2 * kStartMaskWord));
    mask_[1] = uint8_t(Word(kOffBlock2 + 2 * kStartMaskWord));
    if ((port_->In(base_) & mask_[0]) == 0) started_[0] = 1;
    if ((port_->In(base_) & mask_[1]) == 0) started_[1] = 1;
    if (port_->In(base_) & board::kSamplingBit) {
        phase_ = 0;
        return;
    }
    if (phase_ > 1) phase_ = 0;
    if (phase_ != 1) {
        for (int b = 0; b < 2; ++b) {
            uint16_t port = board::InputPort(base_, b);
            uint8_t lo = port_->In(port);
            uint8_t hi = port_->In(port);
            count_[b] = uint16_t(lo | (hi << 8));
        }
        for (int b = 0; b < 2; ++b) {
            SetWord(kBlock[b] + 2 * kLastSampleWord, count_[b]);
            if (started_[b]) StoreSample(b + 1, count_[b]);
        }
    }
    ++phase_;
}

// vdacq empties the ring from another process and puts the index back to 1 (or 0 at the end
// of a run) while ticks go on, so the index only ever moves by compare-exchange: a plain
// read-then-write would undo vdacq's reset and have stale samples recorded twice.
void Driver::StoreSample(int block, uint16_t count) {
    const uint16_t blk = block == 1 ? kOffBlock1 : kOffBlock2;
    const uint32_t indexAt = ds_ + blk + 2 * kIndexWord;
    uint16_t old = Word(blk + 2 * kIndexWord);
    for (int attempt = 0; attempt < kIndexAttempts; ++attempt) {
        uint16_t index = uint16_t(old + 1);
        // A garbage index (a program that died mid-write, a stray store) must not send the
        // sample outside the ring.
        if (index == 0 || index > kRingWords) index = 1;
        // The sample before the index: a reader that sees the new index must find the
        // sample already there.
        SetWord(uint16_t(blk + 2 * (index - 1)), count);
        if (storePause_) storePause_(storePauseArg_);
        if (mem_.CompareExchangeWord(indexAt, old, index)) return;
        if (old == 0) {  // vdacq ended the run meanwhile: this sample belongs to no run
            started_[block - 1] = 0;
            return;
        }
    }
    // vdacq reset the index on every attempt; it cannot keep that up for a whole tick's
    // worth of tries, but a handler may not loop without end, so the sample is dropped.
}

void Driver::Hook(machine::TimerInterrupt& timer) {
    // Known before the first tick can reach the handler, so no tick skips the chain.
    previous_ = timer.GetVector();
    timer.SetVector({&Driver::Handler, this});
}

void Driver::Handler(void* self) {
    auto* d = static_cast<Driver*>(self);
    d->Tick();
    d->previous_.Call();
}

}  // namespace vd::tsr
