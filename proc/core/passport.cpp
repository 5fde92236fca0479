/*
 * Builds the edited copy in one pass: it picks a name, reads the source, works out how many
 * samples to keep, lays the passport rows over the source's header and passes the parts to
 * WriteHrmCopy. A taken name and an unusable source layout end the work before that call. The note
 * and channel factor in the state change only after the file and its time are set, so an exception
 * on the way leaves them as they were.
 */
#include "proc/core/passport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/rtl/rtl.h"
#include "proc/core/hrm_file.h"

namespace vd::proc {

namespace {

// Keeps the low 16 bits, so a number that is too large wraps instead of being clamped: 40000 is
// stored as -25536.
int16_t Int16(int64_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
}

}  // namespace

PassportCopyResult SavePassportCopy(ProcState& st, const PassportTexts& values) {
    PassportCopyResult res;
    const fs::path dir = rtl::Resolve(DataDirPath(st.files));
    res.Name = NextCopyName(dir);
    const fs::path target = dir / res.Name;
    if (rtl::Exists(target)) {
        res.Message = rtl::W("Файл ") + res.Name + rtl::W(" уже есть");
        return res;
    }

    const fs::path source = rtl::Resolve(dir / rtl::HostPathOf(st.files.ChromFileName.str()));
    const fs::file_time_type time = rtl::GetFileTime(source);
    HrmFile h = ReadHrmFile(source);
    if (h.Status == HrmStatus::TooShort || h.Status == HrmStatus::BadLayout)
        throw rtl::InOutError(source.string(), EINVAL, "chromatogram layout");

    // The kept raw samples: all of them, or the minutes of row 12 when they are fewer.
    const Chromatogram& c = st.chrom;
    int64_t fileWords = h.FileWords;
    double d = rtl::ValReal(values[12]);
    double whole = DurationMinutes(c);
    if (d > 0 && d < whole) {
        // The 21 words are the 20 of the header and the filter time at the end. One minute at 8 Hz
        // with a 3-word note and 2 marks gives 480 + 3 + 6 + 21 = 510. The old note's length is
        // right here, because samplesEnd takes it off again.
        fileWords = rtl::Trunc(d * 60 * c.AdcFrequency) + h.NoteLength + 3 * h.MarkCount + 21;
        fileWords = std::min<int64_t>(fileWords, h.FileWords);
    }
    const int64_t samplesEnd = fileWords - h.NoteLength - 3 * h.MarkCount - 1;

    std::string_view range = values[1];
    // "2:16" splits into range exponent 2 and attenuation 16. Without a colon the whole text
    // counts as the exponent.
    std::size_t colon = range.find(':');
    std::string_view before = range.substr(0, colon);
    std::string_view after = colon == range.npos ? std::string_view() : range.substr(colon + 1);
    double factor = rtl::ValReal(values[13]);
    // The length word, the written note and RunNote all use this cut text, so they agree.
    std::string note = values[14].substr(0, std::min<std::size_t>(values[14].size(), 255));

    int16_t header[HrmHeaderWords];
    // Starting from the source's header carries over the words that are not set below.
    std::copy(std::begin(h.Header), std::end(h.Header), header);
    header[WordFrequencyCode] = EncodeFrequency(rtl::ValReal(values[15]));
    header[WordDetectorIndex] = c.DetectorIndex;
    header[WordGasIndex] = c.GasIndex;
    header[WordColumnIndex] = c.ColumnIndex;
    header[WordTempProgramIndex] = c.TempProgramIndex;
    header[WordPassportRow5] = Int16(rtl::ValInt(values[5]));
    header[WordPassportRow8] = Int16(rtl::ValInt(values[8]));
    header[WordPassportRow9] = Int16(rtl::ValInt(values[9]));
    header[WordPassportRow10] = Int16(rtl::ValInt(values[10]));
    header[WordChannelFactor] = ChannelFactorWord(factor, FactorRounding::Round);
    header[WordAttenuation] = Int16(rtl::ValInt(after));
    header[WordSmIndex] = c.SmIndex;
    header[WordChannelNumber] = 4;
    header[WordNoteLength] = static_cast<int16_t>(note.size());
    header[WordPassportRow6] = Int16(rtl::ValInt(values[6]));
    header[WordPassportRow7] = Int16(rtl::ValInt(values[7]));
    header[WordRangeExponent] = Int16(rtl::ValInt(before));
    header[WordMarkCount] = static_cast<int16_t>(h.MarkCount);
    header[WordZoomAtSave] = Int16(rtl::Trunc(st.view.VZoom));

    // Header, kept samples, new note, old marks, current filter time.
    WriteHrmCopy(source, target, header, samplesEnd - HrmHeaderWords, note, h.Marks,
                 st.method.FilterTimeMs);
    // Comes after the writing, which would otherwise leave the copy with the present time.
    rtl::SetFileTime(target, time);

    st.chrom.RunNote = note;
    st.chrom.ChannelFactor = factor > 0 ? factor : 1;
    res.Written = true;
    return res;
}

}  // namespace vd::proc
