#include "proc/core/method.h"

#include "platform/rtl/rtl.h"
#include "proc/core/config.h"

namespace vd::proc {

namespace {

std::string Real(double x) {
    return rtl::ExpStr(x, 23);
}
std::string Int(int64_t v) {
    return rtl::Str(v);
}

// Peak numbers 0 mean the first peak.
void OneBasedPeakNumbers(ProcessingMethod& m) {
    if (m.RefPeakNo == 0) m.RefPeakNo = 1;
    if (m.StdPeakNo == 0) m.StdPeakNo = 1;
}

}  // namespace

void ReadTreatDat(ProcState& st, const fs::path& file) {
    rtl::TextReader r(file);
    ProcessingMethod& m = st.method;
    m.FilterTimeMs = static_cast<int16_t>(r.ReadInt());
    r.ReadLine();  // the filter time again
    m.RtTolerancePct = r.ReadReal();
    m.MarkingMode = static_cast<int16_t>(r.ReadInt());
    m.MinPeakMv = r.ReadReal();
    m.IdentCriterion = static_cast<uint8_t>(r.ReadInt());
    m.RefPeakNo = static_cast<uint8_t>(r.ReadInt());
    m.QuantMethod = static_cast<uint8_t>(r.ReadInt());
    m.StdAmount = r.ReadReal();
    m.RefSubstance = r.ReadLine(32);
    st.files.DataDir = r.ReadLine(128);
    m.StdPeakNo = static_cast<uint8_t>(r.ReadInt());
    st.TreatCarried = static_cast<int32_t>(r.ReadInt());
    m.MethodName = r.ReadLine(12);
    m.AreaMethod = static_cast<uint8_t>(r.ReadInt());
    r.ReadLine();  // the area method again
    m.StdDivisor = r.ReadReal();
    st.TreatChromName = r.ReadLine(80);
    st.view.ShowTemperature = r.ReadInt() != 0;
    OneBasedPeakNumbers(m);
}

std::vector<std::string> TreatDatLines(const ProcState& st) {
    const ProcessingMethod& m = st.method;
    return {Int(m.FilterTimeMs),
            Int(m.FilterTimeMs),
            Real(m.RtTolerancePct),
            Int(m.MarkingMode),
            Real(m.MinPeakMv),
            Int(m.IdentCriterion),
            Int(m.RefPeakNo),
            Int(m.QuantMethod),
            Real(m.StdAmount),
            m.RefSubstance.str(),
            st.files.DataDir.str(),
            Int(m.StdPeakNo),
            Int(st.TreatCarried),
            m.MethodName.str(),
            Int(m.AreaMethod),
            Int(m.AreaMethod),
            Real(m.StdDivisor),
            st.files.ChromFileName.str(),
            Int(st.view.ShowTemperature ? 1 : 0)};
}

void WriteTreatDat(const ProcState& st, const fs::path& file) {
    RewriteTextFile(file, TreatDatLines(st));
}

void ReadMethodFile(ProcessingMethod& m, const fs::path& file) {
    rtl::TextReader r(file);
    m.FilterTimeMs = static_cast<int16_t>(r.ReadInt());
    r.ReadLine();  // the filter time again
    m.RtTolerancePct = r.ReadReal();
    m.MarkingMode = static_cast<int16_t>(r.ReadInt());
    m.MinPeakMv = r.ReadReal();
    m.IdentCriterion = static_cast<uint8_t>(r.ReadInt());
    m.RefPeakNo = static_cast<uint8_t>(r.ReadInt());
    m.QuantMethod = static_cast<uint8_t>(r.ReadInt());
    m.StdAmount = r.ReadReal();
    m.RefSubstance = r.ReadLine(32);
    m.StdPeakNo = static_cast<uint8_t>(r.ReadInt());
    m.AreaMethod = static_cast<uint8_t>(r.ReadInt());
    m.StdDivisor = r.ReadReal();
    OneBasedPeakNumbers(m);
}

std::vector<std::string> MethodFileLines(const ProcessingMethod& m) {
    return {Int(m.FilterTimeMs), Int(m.FilterTimeMs),   Real(m.RtTolerancePct), Int(m.MarkingMode),
            Real(m.MinPeakMv),   Int(m.IdentCriterion), Int(m.RefPeakNo),       Int(m.QuantMethod),
            Real(m.StdAmount),   m.RefSubstance.str(),  Int(m.StdPeakNo),       Int(m.AreaMethod),
            Real(m.StdDivisor)};
}

void WriteMethodFile(const ProcessingMethod& m, const fs::path& file) {
    RewriteTextFile(file, MethodFileLines(m));
}

fs::path MethodFilePath(const ProcState& st) {
    return SpaceFile(WorkDirPath(st.files), st.method.MethodName + ".trp");
}

void LoadMethod(ProcState& st) {
    ReadMethodFile(st.method, MethodFilePath(st));
}

bool SaveMethod(ProcState& st, const std::function<bool(const std::string& text)>& confirm) {
    fs::path file = MethodFilePath(st);
    if (rtl::Exists(file) && !confirm(rtl::W("Методикa ") + st.method.MethodName.str() +
                                      rtl::W(" уже есть. Переписать?"))) {
        st.method.MethodName = "?";
        return false;
    }
    WriteMethodFile(st.method, file);
    return true;
}

}  // namespace vd::proc
