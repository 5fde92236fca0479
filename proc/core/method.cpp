/*
 * Moves the processing parameters between the program's state and two text files, "treat.dat" and
 * the named ".trp" methods. Layout and parsing belong to the formats functions; the code here maps
 * state to records, builds the path from the method name and asks before an overwrite.
 */
#include "proc/core/method.h"

#include "formats/change_kinds.h"
#include "platform/rtl/rtl.h"
#include "proc/core/config.h"

namespace vd::proc {

namespace {

// treat.dat's record over the program's state: the chromatogram name is written from the one
// open and read back beside it.
formats::TreatDat TreatDatOf(const ProcState& st) {
    // Matched by position, so the order here has to follow the record's own.
    return {st.method, st.files.DataDir, st.TreatCarried, st.files.ChromFileName,
            st.view.ShowTemperature};
}

}  // namespace

void ReadTreatDat(ProcState& st, const fs::path& file) {
    // Parsed into a local record first, so a read that throws leaves the state as it was.
    formats::TreatDat t;
    formats::ReadTreatDat(t, file);
    st.method = t.Method;
    st.files.DataDir = t.DataDir;
    st.TreatCarried = t.Carried;
    st.TreatChromName = t.ChromName;
    st.view.ShowTemperature = t.ShowTemperature;
}

std::vector<std::string> TreatDatLines(const ProcState& st) {
    return formats::TreatDatLines(TreatDatOf(st));
}

void WriteTreatDat(const ProcState& st, const fs::path& file) {
    RewriteTextFile(file, TreatDatLines(st), rtl::Durability::Flush, formats::ChangeKind::Method);
}

void WriteMethodFile(const ProcessingMethod& m, const fs::path& file) {
    RewriteTextFile(file, MethodFileLines(m), rtl::Durability::Flush, formats::ChangeKind::Method);
}

fs::path MethodFilePath(const ProcState& st) {
    return SpaceFile(WorkDirPath(st.files), st.method.MethodName + ".trp");
}

void LoadMethod(ProcState& st) {
    ReadMethodFile(st.method, MethodFilePath(st));
}

bool SaveMethod(ProcState& st, const std::function<bool(const std::string& text)>& confirm) {
    fs::path file = MethodFilePath(st);
    // The file is tested first, so a new name is saved without calling confirm.
    if (rtl::Exists(file) && !confirm(rtl::W("Методикa ") + st.method.MethodName.str() +
                                      rtl::W(" уже есть. Переписать?"))) {
        st.method.MethodName = "?";
        return false;
    }
    WriteMethodFile(st.method, file);
    return true;
}

}  // namespace vd::proc
