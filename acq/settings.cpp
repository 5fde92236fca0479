#include "acq/settings.h"

#include <algorithm>
#include <system_error>

#include "formats/change_kinds.h"
#include "formats/acq_settings.h"
#include "platform/rtl/rtl.h"

namespace vd::acq {

using rtl::InOutError;
using rtl::Str;
using rtl::W;

bool IsListRow(int row) {
    return ListFileOfRow(row) != nullptr;
}

const char* ListFileOfRow(int row) {
    switch (row) {
        case RowDetector:
            return "detect";
        case RowGas:
            return "gas";
        case RowColumn:
            return "kolon";
        case RowTempProgram:
            return "temp";
        case RowSm:
            return "sm";
        default:
            return nullptr;
    }
}

namespace {

std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

void Replace(const fs::path& p, const std::vector<std::string>& lines) {
    rtl::ReplaceFileAtomically(rtl::Resolve(p), Join(lines), rtl::Durability::Flush, false,
                               formats::ChangeKind::Settings);
}

// Runs the reader, and gives the state what it read also when the file ends early.
template <typename Read, typename Take>
void ReadAndTake(Read read, Take take) {
    try {
        read();
    } catch (...) {
        take();
        throw;
    }
    take();
}

}  // namespace

uint16_t BoardVersionOf(const std::string& line) {
    if (line.size() < 2) return 2;
    const char c = line[1];
    if (c == 'M' || c == '4' || c == W("М")[0]) return 1;
    if (c == 'F' || c == 'f') return 3;
    return 2;
}

void ReadSettings(AcqState& st) {
    SiteSettings& s = st.Site;
    s.BoardVersion = 0;
    formats::ReadPers(s, rtl::Resolve(st.Space() / "pers"));
    if (!s.HasBoardLine) return;
    s.BoardVersion = BoardVersionOf(s.BoardLine.str());
    formats::RegAdc regadc;
    formats::ReadRegAdc(regadc, rtl::Resolve(st.Space() / "regadc"));
    s.RateSelect = regadc.RateSelect;
    // timer.dat belongs to the driver; reading it keeps a broken installation visible here.
    formats::TimerDat timer;
    formats::ReadTimerDat(timer, rtl::Resolve(st.Space() / "timer.dat"));
}

std::vector<std::string> PersLines(const SiteSettings& s, const double gain[2]) {
    formats::PersFile p = s;
    p.RefGain[0] = gain[0];
    p.RefGain[1] = gain[1];
    return formats::PersLines(p);
}

void WritePers(AcqState& st) {
    // The new pers is on disk before it takes the name, and pers is never missing on the way:
    // the old one is copied to pers.bak. A fresh installation without pers.bak still gets its
    // calibration stored.
    rtl::ReplaceFileAtomically(rtl::Resolve(st.Space() / "pers"),
                               Join(PersLines(st.Site, st.Calibration.Gain)), rtl::Durability::Flush,
                               true, formats::ChangeKind::BoardCalibration);
}

void WriteRegAdc(AcqState& st) {
    Replace(st.Space() / "regadc", formats::RegAdcLines({st.Site.RateSelect}));
}

std::string DurationCell(uint16_t seconds) {
    return Str(seconds / 60.0, 6, 1);
}
std::string PolarityCell(uint8_t polarity) {
    return polarity ? "  -" : "  +";
}
std::string FactorCell(double factor) {
    return Str(factor, 6, 1);
}

std::string StartButtonCell(uint8_t mask) {
    switch (mask) {
        case 64:
            return "1";
        case 32:
            return "2";
        case 1:
            return "3";
        case 4:
            return "4";
        default:
            return "";
    }
}

uint8_t MaskOfButton(char digit) {
    switch (digit) {
        case '2':
            return 32;
        case '3':
            return 1;
        case '4':
            return 4;
        default:
            return 64;
    }
}

std::vector<std::string> ReadList(const AcqState& st, int row, std::size_t limit) {
    const char* name = ListFileOfRow(row);
    if (!name) return {};
    rtl::TextReader in(rtl::Resolve(st.Space() / name));
    std::vector<std::string> items;
    while (!in.Eof() && (limit == 0 || items.size() < limit)) items.push_back(in.ReadLine());
    return items;
}

std::string ListItem(const AcqState& st, int row, int number) {
    if (number < 1) return "";
    std::vector<std::string> items = ReadList(st, row);
    return number <= int(items.size()) ? items[number - 1] : "";
}

int ListPosition(const AcqState& st, int row, const std::string& text) {
    std::vector<std::string> items = ReadList(st, row);
    auto it = std::find(items.begin(), items.end(), text);
    return it == items.end() ? int(items.size()) + 1 : int(it - items.begin()) + 1;
}

int AppendListItem(const AcqState& st, int row, const std::string& text) {
    const int n = int(ReadList(st, row).size()) + 1;
    const fs::path p = rtl::Resolve(st.Space() / ListFileOfRow(row));
    // A list whose last line has no line end still gets the item on a line of its own. A file
    // cut after the CR of its last line only lacks the LF: a second CR would become part of
    // that item.
    std::string all = rtl::ReadAll(p);
    if (!all.empty() && all.back() == '\r')
        all += "\n";
    else if (!all.empty() && all.back() != '\n')
        all += "\r\n";
    all += text + "\r\n";
    // Replaced whole, never appended in place: no half item after a full disk, no link followed.
    rtl::ReplaceFileAtomically(p, all, rtl::Durability::Flush, false, formats::ChangeKind::Settings);
    return n;
}

namespace {

formats::RsvDat RsvOf(const AcqState& st) {
    formats::RsvDat r;
    r.ActivePair = st.ActivePair;
    for (int c = 0; c < 4; ++c) {
        const ChannelSetup& ch = st.Channel[c];
        r.RunNote[c] = ch.RunNote;
        r.Duration[c] = ch.Duration;
        r.Polarity[c] = ch.Polarity;
        r.ChannelFactor[c] = ch.ChannelFactor;
        r.DataFolder[c] = ch.DataFolder;
    }
    return r;
}

void TakeRsv(AcqState& st, const formats::RsvDat& r) {
    st.ActivePair = r.ActivePair;
    for (int c = 0; c < 4; ++c) {
        ChannelSetup& ch = st.Channel[c];
        ch.RunNote = r.RunNote[c];
        ch.Duration = r.Duration[c];
        ch.Polarity = r.Polarity[c];
        ch.ChannelFactor = r.ChannelFactor[c];
        ch.DataFolder = r.DataFolder[c];
    }
}

formats::StartBit StartBitOf(const AcqState& st) {
    formats::StartBit s;
    for (int c = 0; c < 4; ++c) s.StartMask[c] = st.Channel[c].StartMask;
    return s;
}

// A regime of channel c and its cell: a list row shows the item its number points at.
void TakeRegime(AcqState& st, int c, int row, const formats::RegimeLine& g) {
    st.Channel[c].Regime[row] = g.Word;
    st.Cells[c].Row[row] = IsListRow(row) ? ListItem(st, row, g.Word) : g.Text;
}

}  // namespace

void LoadConditionsFiles(AcqState& st) {
    {
        formats::RegnTxt regn;
        std::copy(std::begin(st.RowLabel), std::end(st.RowLabel), std::begin(regn.Label));
        ReadAndTake([&] { formats::ReadRegnTxt(regn, rtl::Resolve(st.WorkDir / "regn.txt")); },
                    [&] {
                        std::copy(std::begin(regn.Label), std::end(regn.Label),
                                  std::begin(st.RowLabel));
                    });
        st.RowLabel[RowRange] = W("Диапазон усилителя");
    }
    {
        formats::UslowDat us;
        for (int c = 0; c < 4; ++c) us.MethodName[c] = st.Channel[c].ConditionsMethodName;
        ReadAndTake([&] { formats::ReadUslowDat(us, rtl::Resolve(st.Space() / "uslow.dat")); },
                    [&] {
                        for (int c = 0; c < us.Read; ++c) {
                            st.Channel[c].ConditionsMethodName = us.MethodName[c];
                            st.Cells[c].Row[RowMethod] = us.MethodName[c].str();
                        }
                    });
    }
    for (int pair = 0; pair < 2; ++pair) {
        // The lines read are taken in their order, each with the list item it points at: a
        // broken list file before the file's end is the error reported, not the end.
        formats::RegimDat rg;
        ReadAndTake(
            [&] {
                formats::ReadRegimDat(
                    rg, rtl::Resolve(st.Space() / (pair == 0 ? "regim.dat" : "regimc.dat")));
            },
            [&] {
                for (int i = 0; i < rg.Read; ++i) {
                    const int r = RowFirstRegime + i / 2;
                    TakeRegime(st, 2 * pair + i % 2, r, rg.Regime[r - RowFirstRegime][i % 2]);
                }
            });
    }
    {
        // A short rsv.dat still leaves the channels what it held before its end.
        formats::RsvDat rsv = RsvOf(st);
        ReadAndTake([&] { formats::ReadRsvDat(rsv, rtl::Resolve(st.Space() / "rsv.dat")); },
                    [&] { TakeRsv(st, rsv); });
    }
    {
        formats::StartBit sb = StartBitOf(st);
        ReadAndTake([&] { formats::ReadStartBit(sb, rtl::Resolve(st.Space() / "startbit")); },
                    [&] {
                        for (int c = 0; c < 4; ++c) st.Channel[c].StartMask = sb.StartMask[c];
                    });
    }
    // Temporaries of replacements a killed run left behind (no live one is taken: each holds
    // its lock).
    const auto now = fs::file_time_type::clock::now();
    rtl::RemoveLeftoverTemporaries(st.Space(), now);
    for (int c = 0; c < 4; ++c)
        if (DataFolderExists(st, c)) rtl::RemoveLeftoverTemporaries(ChannelFolder(st, c), now);
    for (int c = 0; c < 4; ++c) {
        const ChannelSetup& ch = st.Channel[c];
        st.Cells[c].Row[RowDuration] = DurationCell(ch.Duration);
        st.Cells[c].Row[RowPolarity] = PolarityCell(ch.Polarity);
        st.Cells[c].Row[RowChannelFactor] = FactorCell(ch.ChannelFactor);
        st.Cells[c].Row[RowRunNote] = ch.RunNote.str();
        st.Cells[c].Row[RowStartButton] = StartButtonCell(ch.StartMask);
        st.Cells[c].Row[RowDataFolder] = ch.DataFolder.str();
    }
}

void SaveConditions(const AcqState& st) {
    formats::UslowDat us;
    for (int c = 0; c < 4; ++c) us.MethodName[c] = st.Channel[c].ConditionsMethodName;
    Replace(st.Space() / "uslow.dat", formats::UslowDatLines(us));
    for (int pair = 0; pair < 2; ++pair) {
        formats::RegimDat rg;
        for (int r = RowFirstRegime; r <= RowLastRegime; ++r)
            for (int k = 0; k < 2; ++k)
                rg.Regime[r - RowFirstRegime][k].Word = st.Channel[2 * pair + k].Regime[r];
        Replace(st.Space() / (pair == 0 ? "regim.dat" : "regimc.dat"),
                formats::RegimDatLines(rg));
    }
    Replace(st.Space() / "rsv.dat", formats::RsvDatLines(RsvOf(st)));
    Replace(st.Space() / "startbit", formats::StartBitLines(StartBitOf(st)));
}

std::vector<std::string> MethodNames(const AcqState& st) {
    return formats::MetnNames(rtl::Resolve(st.Space() / "metn"));
}

void LoadConditionsMethod(AcqState& st, int c, const std::string& name) {
    ChannelSetup& ch = st.Channel[c];
    ChannelCells& cells = st.Cells[c];
    ch.ConditionsMethodName = name;
    cells.Row[RowMethod] = ch.ConditionsMethodName.str();
    formats::MetnEntry e;
    e.Name = name;
    // A method not stored leaves the name alone taken. The fields are taken in the order of
    // their lines, each regime with its list item, also when the method ends early.
    ReadAndTake([&] { formats::ReadMetnEntry(e, rtl::Resolve(st.Space() / "metn")); },
                [&] {
                    for (int i = 0; i < std::min(e.Read, formats::RegimeCount); ++i)
                        TakeRegime(st, c, RowFirstRegime + i, e.Regime[i]);
                    if (e.Read > formats::RegimeCount + 4) {
                        ch.ChannelFactor = e.ChannelFactor;
                        cells.Row[RowChannelFactor] = e.ChannelFactorText;
                    }
                    if (e.Read > formats::RegimeCount + 5) {
                        ch.Duration = e.Duration;
                        cells.Row[RowDuration] = Str(ch.Duration / 60.0, 5, 1);
                    }
                    if (e.Read > formats::RegimeCount + 6) {
                        ch.Polarity = e.Polarity;
                        cells.Row[RowPolarity] = PolarityCell(ch.Polarity);
                    }
                });
}

void SaveConditionsMethod(AcqState& st, int c, const std::string& name) {
    if (name == "?") return;
    const ChannelSetup& ch = st.Channel[c];
    formats::MetnEntry e;
    e.Name = name;
    for (int r = RowFirstRegime; r <= RowLastRegime; ++r)
        e.Regime[r - RowFirstRegime].Text =
            IsListRow(r) ? Str(int64_t(ListPosition(st, r, st.Cells[c].Row[r])), 5)
                         : st.Cells[c].Row[r];
    e.ChannelFactor = ch.ChannelFactor;
    e.Duration = ch.Duration;
    e.Polarity = ch.Polarity;
    formats::AppendMetnEntry(e, rtl::Resolve(st.Space() / "metn"));
}

void DeleteMethod(AcqState& st, const std::string& name) {
    const fs::path metn = rtl::Resolve(st.Space() / "metn");
    rtl::AtomicFile a(metn, rtl::Durability::Flush,
                      rtl::AtomicFile::Backup::AddBak);  // the old list stays as metn.bak
    a.SetChangeKind(formats::ChangeKind::Method);
    {
        rtl::TextWriter out(a);
        formats::CopyMetnWithout(name, metn, out);
        out.Close();
    }
    a.Commit();
}

fs::path DataDir(const AcqState& st) {
    return rtl::Resolve(st.WorkDir / "DATA");
}

fs::path ChannelFolder(const AcqState& st, int c) {
    // A folder of "rsv.dat" is one entry of DATA ("." or nothing: DATA itself), never a path
    // that leads the runs out of the site.
    const std::string& name = st.Channel[c].DataFolder.str();
    if (name.empty() || name == ".") return DataDir(st);
    return rtl::EntryOf(DataDir(st), name);
}

bool DataFolderExists(const AcqState& st, int c) {
    std::error_code ec;
    try {
        return fs::is_directory(ChannelFolder(st, c), ec);
    } catch (const InOutError&) {
        return false;  // reported as a missing folder, and no run is recorded into it
    }
}

std::vector<std::string> DataFolderNames(const AcqState& st) {
    std::vector<std::string> names{".", ".."};
    for (const std::string& host : rtl::ListFolder(DataDir(st), "*.*", false, true)) {
        if (names.size() >= 64) break;
        const std::string n = rtl::Cp1251NameOf(host);
        std::string base = n.substr(0, n.find('.'));
        names.push_back(base.substr(0, 16));
    }
    return names;
}

}  // namespace vd::acq
