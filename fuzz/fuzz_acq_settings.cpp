// vdacq's outside files from any bytes. The input is cut at the byte 0x1E into the files of
// Parts below, in that order; files past the last cut are missing. Each reader either reads
// or ends with the input/output error, and what it read survives being saved and read again.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acq/acq_state.h"
#include "acq/preview.h"
#include "acq/recording.h"
#include "acq/settings.h"
#include "formats/acq_settings.h"
#include "platform/machine/memory.h"
#include "platform/rtl/rtl.h"

namespace {

namespace fs = std::filesystem;
using namespace vd;
using namespace vd::acq;

// Where each piece of the input goes, relative to the working folder.
const char* const Parts[] = {"space/pers",
                             "space/regadc",
                             "space/timer.dat",
                             "regn.txt",
                             "space/uslow.dat",
                             "space/regim.dat",
                             "space/regimc.dat",
                             "space/rsv.dat",
                             "space/startbit",
                             "space/metn",
                             "space/detect",
                             "space/gas",
                             "space/kolon",
                             "space/temp",
                             "space/sm",
                             "bufadr",
                             "HA.HR"};
constexpr std::size_t PartCount = sizeof Parts / sizeof Parts[0];
constexpr char Cut = '\x1E';

fs::path ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    fs::path p = fs::path(base && *base ? base : "/tmp") /
                 ("vd_fuzz_acq_settings." + std::to_string(::getpid()));
    fs::create_directories(p / "space");
    return p;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(ScratchFolder(), ec);
    }
} cleanup;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

template <class F>
bool Reads(F&& f) {
    try {
        f();
        return true;
    } catch (const rtl::InOutError&) {
        return false;
    }
}

std::unique_ptr<AcqState> NewState(const fs::path& work) {
    auto st = std::make_unique<AcqState>();
    st->WorkDir = work;
    return st;
}

void SameConditions(const AcqState& a, const AcqState& b) {
    Check(a.ActivePair == b.ActivePair);
    for (int c = 0; c < 4; ++c) {
        const ChannelSetup &x = a.Channel[c], &y = b.Channel[c];
        Check(x.ConditionsMethodName.str() == y.ConditionsMethodName.str());
        for (int r = 1; r <= 12; ++r) Check(x.Regime[r] == y.Regime[r]);
        Check(x.Duration == y.Duration && x.Polarity == y.Polarity);
        Check(x.StartMask == y.StartMask);
        Check(x.RunNote.str() == y.RunNote.str() && x.DataFolder.str() == y.DataFolder.str());
        // The factor is stored with 15 digits: once written, it reads back as written.
        Check(rtl::ExpStr(x.ChannelFactor, 23) == rtl::ExpStr(y.ChannelFactor, 23));
        // Rows 1 to 12 outside the lists show their line as written, and the factor's row its
        // rounding: those are read back from the numbers stored.
        for (int r = 0; r < 19; ++r)
            if ((r > 12 || r == 0 || IsListRow(r)) && r != 15)
                Check(a.Cells[c].Row[r] == b.Cells[c].Row[r]);
    }
}

void Settings(const fs::path& work) {
    auto st = NewState(work);
    if (!Reads([&] { ReadSettings(*st); })) return;
    Check(st->Site.BoardVersion <= 3);
}

void Conditions(const fs::path& work) {
    auto first = NewState(work);
    if (!Reads([&] { LoadConditionsFiles(*first); })) return;
    for (int k = 0; k < 19; ++k) Check(first->RowLabel[k].size() <= 32);
    SaveConditions(*first);
    auto again = NewState(work);
    Check(Reads([&] { LoadConditionsFiles(*again); }));
    SameConditions(*first, *again);
}

// The readers that count their lines count all of them when they end without error, and
// fewer when the file ended early: vdacq takes exactly that many.
void LineCounts(const fs::path& work) {
    for (const char* f : {"space/regim.dat", "space/regimc.dat"}) {
        formats::RegimDat d;
        const bool whole = Reads([&] { formats::ReadRegimDat(d, work / f); });
        Check(whole ? d.Read == 2 * formats::RegimeCount : d.Read < 2 * formats::RegimeCount);
    }
    std::vector<std::string> names;
    if (!Reads([&] { names = formats::MetnNames(work / "space/metn"); })) return;
    for (std::size_t k = 0; k < names.size() && k < 4; ++k) {
        formats::MetnEntry e;
        e.Name = names[k];
        bool stored = false;
        const bool whole = Reads([&] { stored = formats::ReadMetnEntry(e, work / "space/metn"); });
        Check(whole && stored ? e.Read == formats::RegimeCount + 7
                              : e.Read < formats::RegimeCount + 7);
    }
}

void Lists(const fs::path& work) {
    auto st = NewState(work);
    for (int row = 0; row <= 19; ++row) {
        std::vector<std::string> items;
        if (!Reads([&] { items = ReadList(*st, row); })) continue;
        if (!IsListRow(row)) {
            Check(items.empty());
            continue;
        }
        Check(ReadList(*st, row, 3).size() == std::min<std::size_t>(items.size(), 3));
        for (int n = 1; n <= int(items.size()) && n <= 8; ++n) {
            Check(ListItem(*st, row, n) == items[n - 1]);
            Check(ListPosition(*st, row, items[n - 1]) <= n);
        }
        Check(ListItem(*st, row, 0).empty() && ListItem(*st, row, int(items.size()) + 1).empty());
        // An item added to a list is its last, and nothing before it is lost.
        const std::string added = rtl::W("Новый пункт");
        Check(AppendListItem(*st, row, added) == int(items.size()) + 1);
        std::vector<std::string> now = ReadList(*st, row);
        Check(now.size() == items.size() + 1 && now.back() == added);
        now.pop_back();
        Check(now == items);
    }
}

void Methods(const fs::path& work) {
    auto st = NewState(work);
    std::vector<std::string> names;
    if (!Reads([&] { names = MethodNames(*st); })) return;
    Check(names.size() <= 64);
    names.push_back(rtl::W("Нет такого"));
    int c = 0;
    for (const std::string& name : names) {
        Reads([&] { LoadConditionsMethod(*st, c % 4, name); });
        Check(st->Cells[c % 4].Row[0] == rtl::ShortString<32>(name).str());
        if (++c == 6) break;
    }
    Reads([&] { DeleteMethod(*st, names.front()); });
    Reads([&] { (void)MethodNames(*st); });
}

void DriverFiles(const fs::path& work) {
    DriverLink link;
    if (Reads([&] { link = ReadBufAdr(work / "bufadr"); })) {
        Check(link.Valid);
        for (uint32_t a : {link.Block[0], link.Block[1], link.Activity, link.ActivePairFlag})
            Check(a < machine::kConventionalBytes);
    }
    PreviewData d;
    if (!Reads([&] { d = LoadPreview(work / "HA.HR"); })) return;
    Check(d.GroupWidth == 3 || d.GroupWidth == 4);
    std::error_code ec;
    const auto words = int64_t(fs::file_size(work / "HA.HR", ec) / 2);
    Check(d.Count() == (words >= 21 ? int((words - 21) / d.GroupWidth) : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const fs::path work = ScratchFolder();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::size_t from = 0;
    for (std::size_t k = 0; k < PartCount; ++k) {
        const fs::path p = work / Parts[k];
        std::error_code ec;
        fs::remove(p, ec);
        if (from > bytes.size()) continue;
        std::size_t to = bytes.find(Cut, from);
        if (to == std::string::npos) to = bytes.size();
        rtl::WriteAll(p, std::string_view(bytes).substr(from, to - from));
        from = to + 1;
    }
    Settings(work);
    Conditions(work);
    LineCounts(work);
    Lists(work);
    Methods(work);
    DriverFiles(work);
    return 0;
}
