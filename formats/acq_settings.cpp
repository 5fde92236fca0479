#include "formats/acq_settings.h"

#include "formats/text_fields.h"

namespace vd::formats {

namespace {

using fields::FieldReader;
using fields::FieldWriter;

// Lines the calibration writes as constants and the reader passes over.
void Constant(FieldReader& r, const char*) {
    r.Skip();
}
void Constant(FieldWriter& w, const char* text) {
    w.Line(text);
}

// The board line closes pers; a file without it ends before.
void BoardLine(FieldReader& r, PersFile& p) {
    p.HasBoardLine = !r.Eof();
    if (p.HasBoardLine) r(p.BoardLine);
}
void BoardLine(FieldWriter& w, const PersFile&) {
    w.Line("5F");
}

// A channel number is the low 16 bits of its line's number.
void LowWord(FieldReader& r, int16_t& v) {
    int64_t n = 0;
    r(n);
    v = static_cast<int16_t>(static_cast<uint16_t>(n));
}
void LowWord(FieldWriter& w, int16_t v) {
    w(v);
}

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

void ActivePair(FieldReader& r, uint8_t& v) {
    int64_t n = 0;
    r(n);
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

uint8_t ReadTimerDat(const fs::path& file) {
    rtl::TextReader t(file);
    return uint8_t(rtl::ValInt(t.ReadLine(32)) & 0xFF);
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

}  // namespace vd::formats
