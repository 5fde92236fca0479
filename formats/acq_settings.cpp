/*
 * Reads and writes the acquisition's text settings, one value to a line. For most formats a single
 * template lists the fields in file order and runs with either a FieldReader or a FieldWriter, so
 * the two directions cannot drift apart. Where they differ, a pair of overloads with the same name
 * holds the difference, and the type of the second template argument picks one. The writing
 * functions return lines for the caller to store, except for the method list, which is replaced or
 * copied here.
 */
#include "formats/acq_settings.h"

#include "formats/change_kinds.h"
#include "formats/text_fields.h"

namespace vd::formats {

namespace {

using fields::FieldReader;
using fields::FieldWriter;

// Lines the calibration writes as constants and the reader passes over.
void Constant(FieldReader& r, const char*) {
    // The line is not compared with the constant, so a file with other values there loads just the
    // same.
    r.Skip();
}
void Constant(FieldWriter& w, const char* text) {
    w.Line(text);
}

// The board line closes pers; a file without it ends before.
void BoardLine(FieldReader& r, PersFile& p) {
    // The end is tested first because a strict reader fails when asked for a line past it. Without
    // the line, BoardLine keeps what it held.
    p.HasBoardLine = !r.Eof();
    if (p.HasBoardLine) r(p.BoardLine);
}
void BoardLine(FieldWriter& w, const PersFile&) {
    // Written whatever was read. It has two characters, which the driver takes as a board on the
    // 32 Hz clock.
    w.Line("5F");
}

// A channel number is the low 16 bits of its line's number.
void LowWord(FieldReader& r, int16_t& v) {
    int64_t n = 0;
    r(n);
    // 70000 becomes 70000 - 65536 = 4464, and 65535 becomes -1.
    v = static_cast<int16_t>(static_cast<uint16_t>(n));
}
void LowWord(FieldWriter& w, int16_t v) {
    w(v);
}

// P is const when writing and not when reading, and auto& fits both. The order of these statements
// is the file format, so moving one changes what existing files mean.
template <typename P, typename F>
void PersFields(P& p, F& f) {
    f(p.RefVoltage, 6, 3);
    for (auto& n : p.ChannelNumber) LowWord(f, n);
    for (auto& k : p.Kept) f(k);
    for (auto& z : p.ZeroTerm) f(z);
    Constant(f, "10");
    Constant(f, "1");
    for (auto& g : p.RefGain) f(g);
    BoardLine(f, p);
}

// Counts the lines `fields` reads after the first `from` also when the file ends early: the
// caller takes what came before the end.
template <typename Fields>
void ReadCounted(int& read, const fs::path& file, Fields fields) {
    // Set before the file is opened, so a file that cannot be opened leaves 0 and not an old
    // count.
    read = 0;
    int from = 0;
    FieldReader r(file, FieldReader::End::Strict);
    try {
        fields(r, from);
    } catch (...) {
        read = r.Read() - from;
        throw;
    }
    read = r.Read() - from;
}

void LowByte(FieldReader& r, uint8_t& v) {
    rtl::ShortString<32> line;
    r(line);
    // 262 gives 6 and -1 gives 255; the text is cut to 32 characters before it is converted.
    v = uint8_t(rtl::ValInt(line.str()) & 0xFF);
}

template <typename T, typename F>
void TimerFields(T& t, F& f) {
    LowByte(f, t.DelayFactor);
}

// A regime keeps the line it came from; regim.dat writes its word, metn its text.
void Regime(FieldReader& r, RegimeLine& g) {
    rtl::ShortString<255> line;
    r(line);
    g.Text = line.str();
    g.Word = static_cast<int16_t>(static_cast<uint16_t>(rtl::ValInt(g.Text)));
}
void RegimeWord(FieldReader& r, RegimeLine& g) {
    Regime(r, g);
}
void RegimeWord(FieldWriter& w, const RegimeLine& g) {
    // Written unsigned: a word of -1 goes out as 65535 and comes back as -1, because the reader
    // keeps the low 16 bits.
    w(int64_t(uint16_t(g.Word)));
}
void RegimeText(FieldReader& r, RegimeLine& g) {
    Regime(r, g);
}
void RegimeText(FieldWriter& w, const RegimeLine& g) {
    w.Line(g.Text);
}

template <typename D, typename F>
void RegimFields(D& d, F& f) {
    for (auto& pair : d.Regime)
        for (auto& g : pair) RegimeWord(f, g);
}

// The copies of the last regime are read past, those of the polarity not: a method stored
// last may end without them.
void Copies(FieldReader& r) {
    for (int i = 0; i < 4; ++i) r.Skip();
}
void Copies(FieldWriter& w) {
    for (int i = 0; i < 4; ++i) w.Again();
}
// Asking for these lines would make a strict reader fail on a method that ends at its polarity.
// They are therefore not in the entry's count of lines read either.
void TrailingCopies(FieldReader&) {}
void TrailingCopies(FieldWriter& w) {
    Copies(w);
}

void Factor(FieldReader& r, MetnEntry& e) {
    rtl::ShortString<255> line;
    r(line);
    e.ChannelFactorText = line.str();
    // Text and number are both kept, but writing uses the number, so the original spelling is not
    // preserved.
    e.ChannelFactor = rtl::ValReal(e.ChannelFactorText);
}
void Factor(FieldWriter& w, const MetnEntry& e) {
    w(e.ChannelFactor, 5, 1);
}

// Each group of copies repeats the line just before it, so nothing may come between the regimes
// and Copies, or between the polarity and TrailingCopies.
template <typename E, typename F>
void MetnFields(E& e, F& f) {
    for (auto& g : e.Regime) RegimeText(f, g);
    Copies(f);
    Factor(f, e);
    f(e.Duration);
    f(e.Polarity);
    TrailingCopies(f);
}

void ActivePair(FieldReader& r, uint8_t& v) {
    int64_t n = 0;
    r(n);
    // Compared at full width before narrowing, so 257 gives 0 and not 1. Only 1 selects the pair
    // flag.
    v = n == 1 ? 1 : 0;
}
void ActivePair(FieldWriter& w, uint8_t v) {
    w(v);
}

template <typename R, typename F>
void RsvFields(R& r, F& f) {
    ActivePair(f, r.ActivePair);
    for (auto& n : r.RunNote) f(n);
    for (auto& d : r.Duration) f(d);
    for (auto& p : r.Polarity) f(p);
    for (auto& x : r.ChannelFactor) f(x);
    for (auto& d : r.DataFolder) f(d);
}

}  // namespace

void ReadPers(PersFile& p, const fs::path& file) {
    FieldReader r(file, FieldReader::End::Strict);
    PersFields(p, r);
}

std::vector<std::string> PersLines(const PersFile& p) {
    FieldWriter w;
    PersFields(p, w);
    return w.lines;
}

// A file with no lines gives "?", while one whose last line is empty gives "". `any` is what tells
// the two apart.
std::string PersLastLine(const fs::path& file) {
    rtl::TextReader p(file);
    bool any = false;
    std::string last;
    while (!p.Eof()) {
        last = p.ReadLine(32);
        any = true;
    }
    return any ? last : "?";
}

// Opens the file leniently, unlike the overload below, so the two treat a file that ends early
// differently.
uint8_t ReadTimerDat(const fs::path& file) {
    TimerDat t;
    FieldReader r(file, FieldReader::End::Lenient);
    TimerFields(t, r);
    return t.DelayFactor;
}

void ReadTimerDat(TimerDat& t, const fs::path& file) {
    FieldReader r(file, FieldReader::End::Strict);
    TimerFields(t, r);
}

void ReadRegnTxt(RegnTxt& t, const fs::path& file) {
    FieldReader r(file, FieldReader::End::Strict);
    for (auto& l : t.Label) r(l);
}

void ReadRegAdc(RegAdc& a, const fs::path& file) {
    FieldReader r(file, FieldReader::End::Strict);
    r(a.RateSelect);
}

std::vector<std::string> RegAdcLines(const RegAdc& a) {
    FieldWriter w;
    w(a.RateSelect);
    return w.lines;
}

void ReadUslowDat(UslowDat& u, const fs::path& file) {
    // The start stays 0 here, so the count covers the file from its first line.
    ReadCounted(u.Read, file, [&](FieldReader& r, int&) {
        for (auto& n : u.MethodName) r(n);
    });
}

std::vector<std::string> UslowDatLines(const UslowDat& u) {
    FieldWriter w;
    for (auto& n : u.MethodName) w(n);
    return w.lines;
}

void ReadRegimDat(RegimDat& d, const fs::path& file) {
    ReadCounted(d.Read, file, [&](FieldReader& r, int&) { RegimFields(d, r); });
}

std::vector<std::string> RegimDatLines(const RegimDat& d) {
    FieldWriter w;
    RegimFields(d, w);
    return w.lines;
}

void ReadRsvDat(RsvDat& r, const fs::path& file) {
    FieldReader in(file, FieldReader::End::Strict);
    RsvFields(r, in);
}

std::vector<std::string> RsvDatLines(const RsvDat& r) {
    FieldWriter w;
    RsvFields(r, w);
    return w.lines;
}

void ReadStartBit(StartBit& s, const fs::path& file) {
    FieldReader r(file, FieldReader::End::Strict);
    for (auto& m : s.StartMask) r(m);
}

std::vector<std::string> StartBitLines(const StartBit& s) {
    FieldWriter w;
    for (auto m : s.StartMask) w(m);
    return w.lines;
}

std::vector<std::string> MetnNames(const fs::path& file) {
    rtl::TextReader in(file);
    std::vector<std::string> names;
    while (!in.Eof() && names.size() < MetnNameLimit) {
        std::string l = in.ReadLine();
        // The bare "#" that closes the list is also taken, as an empty name, and it counts towards
        // the limit.
        if (!l.empty() && l[0] == '#') names.push_back(l.substr(1));
    }
    return names;
}

bool ReadMetnEntry(MetnEntry& e, const fs::path& file) {
    bool stored = false;
    ReadCounted(e.Read, file, [&](FieldReader& r, int& from) {
        const std::string head = "#" + e.Name;
        while (!stored) {
            // Reaching the end while searching means the method is not there, which is a normal
            // result and not an error. Once the heading is found, an early end throws instead.
            if (r.Eof()) return;
            rtl::ShortString<255> line;
            r(line);
            stored = line.str() == head;
        }
        // Counting starts after the heading, so Read covers the entry's own lines only.
        from = r.Read();
        MetnFields(e, r);
    });
    // Without a match the count would be the number of lines searched.
    if (!stored) e.Read = 0;
    return stored;
}

void AppendMetnEntry(const MetnEntry& e, const fs::path& file) {
    FieldWriter w;
    // No "#" is added, because an existing list ends in a bare "#" with no line end, and the name
    // continues that line.
    w.Line(e.Name);
    MetnFields(e, w);
    // The list is replaced whole with the entry added: a full disk or a kill never leaves
    // half an entry, and no link or device under the name is written.
    std::string all = rtl::Exists(file) ? rtl::ReadAll(file) : std::string();
    for (const std::string& l : w.lines) all += l + "\r\n";
    // Leaves the open "#" for the next entry to be appended to.
    all += "#";
    rtl::ReplaceFileAtomically(file, all, rtl::Durability::Flush, false, formats::ChangeKind::Method);
}

void CopyMetnWithout(const std::string& name, const fs::path& file, rtl::TextWriter& out) {
    rtl::TextReader in(file);
    const std::string head = "#" + name;
    while (!in.Eof()) {
        std::string l = in.ReadLine();
        if (l == head) {
            // Skips a fixed number of lines without looking for the next heading, so an entry
            // inside the list must have its full length; one cut short at the end of the file is
            // covered by the Eof test.
            for (int i = 0; i < MetnEntryLines && !in.Eof(); ++i) in.ReadLine();
            continue;
        }
        // Written without a line end, so that the copied list can still be appended to.
        if (l == "#")
            out.Write("#");
        else
            out.WriteLine(l);
    }
}

}  // namespace vd::formats
