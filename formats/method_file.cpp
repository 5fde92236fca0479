#include "formats/method_file.h"

#include "formats/text_fields.h"

namespace vd::formats {

namespace {

using fields::FieldReader;
using fields::FieldWriter;

// A line that repeats the field before it: written again, not read back.
void Again(FieldReader& r) {
    r.Skip();
}
void Again(FieldWriter& w) {
    w.Again();
}

// The one field list of both files: a method file holds the method's fields, treat.dat (t
// given) holds them with its own fields between. M is ProcessingMethod or its const, T
// TreatDat likewise.
template <typename M, typename T, typename F>
void Fields(M& m, T* t, F& f) {
    f(m.FilterTimeMs);
    Again(f);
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
    if (t) Again(f);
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
    FieldReader r(file, FieldReader::End::Lenient);
    Fields(m, static_cast<TreatDat*>(nullptr), r);
    OneBasedPeakNumbers(m);
}

void ReadTreatDat(TreatDat& t, const fs::path& file) {
    FieldReader r(file, FieldReader::End::Lenient);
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
