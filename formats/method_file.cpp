#include "formats/method_file.h"

#include <concepts>

#include "platform/rtl/rtl.h"

namespace vd::formats {

namespace {

// Reads each field in turn from its line.
class FieldReader {
public:
    explicit FieldReader(const fs::path& file) : r_(file) {}
    void operator()(int16_t& v) { v = static_cast<int16_t>(r_.ReadInt()); }
    void operator()(uint8_t& v) { v = static_cast<uint8_t>(r_.ReadInt()); }
    void operator()(int32_t& v) { v = static_cast<int32_t>(r_.ReadInt()); }
    void operator()(bool& v) { v = r_.ReadInt() != 0; }
    void operator()(double& v) { v = r_.ReadReal(); }
    template <std::size_t N>
    void operator()(ShortString<N>& v, std::size_t capacity = N) {
        v = r_.ReadLine(capacity);
    }
    // A line that repeats the field before it: not read back.
    void Again() { r_.ReadLine(); }

private:
    rtl::TextReader r_;
};

// Writes each field as its line.
class FieldWriter {
public:
    std::vector<std::string> lines;
    template <std::integral I>
    void operator()(I v) {
        lines.push_back(rtl::Str(int64_t(v)));
    }
    void operator()(bool v) { lines.push_back(rtl::Str(int64_t(v ? 1 : 0))); }
    void operator()(double v) { lines.push_back(rtl::ExpStr(v, 23)); }
    template <std::size_t N>
    void operator()(const ShortString<N>& v, std::size_t = N) {
        lines.push_back(v.str());
    }
    void Again() { lines.push_back(lines.back()); }
};

// The one field list of both files: a method file holds the method's fields, treat.dat (t
// given) holds them with its own fields between. M is ProcessingMethod or its const, T
// TreatDat likewise.
template <typename M, typename T, typename F>
void Fields(M& m, T* t, F& f) {
    f(m.FilterTimeMs);
    f.Again();
    f(m.RtTolerancePct);
    f(m.MarkingMode);
    f(m.MinPeakMv);
    f(m.IdentCriterion);
    f(m.RefPeakNo);
    f(m.QuantMethod);
    f(m.StdAmount);
    f(m.RefSubstance);
    if (t) f(t->DataDir, 128);
    f(m.StdPeakNo);
    if (t) {
        f(t->Carried);
        f(m.MethodName);
    }
    f(m.AreaMethod);
    if (t) f.Again();
    f(m.StdDivisor);
    if (t) {
        f(t->ChromName);
        f(t->ShowTemperature);
    }
}

// Peak numbers 0 mean the first peak.
void OneBasedPeakNumbers(ProcessingMethod& m) {
    if (m.RefPeakNo == 0) m.RefPeakNo = 1;
    if (m.StdPeakNo == 0) m.StdPeakNo = 1;
}

}  // namespace

void ReadMethodFile(ProcessingMethod& m, const fs::path& file) {
    FieldReader r(file);
    Fields(m, static_cast<TreatDat*>(nullptr), r);
    OneBasedPeakNumbers(m);
}

void ReadTreatDat(TreatDat& t, const fs::path& file) {
    FieldReader r(file);
    Fields(t.Method, &t, r);
    OneBasedPeakNumbers(t.Method);
}

std::vector<std::string> MethodFileLines(const ProcessingMethod& m) {
    FieldWriter w;
    Fields(m, static_cast<const TreatDat*>(nullptr), w);
    return w.lines;
}

std::vector<std::string> TreatDatLines(const TreatDat& t) {
    FieldWriter w;
    Fields(t.Method, &t, w);
    return w.lines;
}

}  // namespace vd::formats
