#include "formats/hrm_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "formats/change_kinds.h"
#include "platform/rtl/rtl.h"

namespace vd::formats {

namespace {

int16_t Negate(int16_t w) {
    return static_cast<int16_t>(static_cast<uint16_t>(-static_cast<int32_t>(w)));
}

// vdacq writes a run under a name of its own, "H" + channel letter + ".HR", and renames it
// to its ".HRM" name when the run ends: a file of that name is still being recorded, and a
// rewrite here would be replaced by, or replace, the finished run.
void RefuseRecording(const fs::path& path) {
    const std::string name = path.filename().string();
    if (name.size() >= 3 && name[name.size() - 3] == '.' && (name[name.size() - 2] | 0x20) == 'h' &&
        (name[name.size() - 1] | 0x20) == 'r')
        throw rtl::InOutError(path.string(), rtl::InOutError::Recording, "open");
}

// The sections of a file as its words 14 and 18 place them; throws when they do not fit,
// since a rewrite would cut the file at a meaningless word.
HrmFile LayoutForRewrite(const fs::path& path) {
    HrmFile h = ReadHrmFile(path);
    if (h.Status == HrmStatus::TooShort || h.Status == HrmStatus::BadLayout)
        throw rtl::InOutError(path.string(), EINVAL, "chromatogram layout");
    return h;
}

void AppendNote(rtl::WordFile& f, std::string_view note) {
    for (unsigned char c : note) f.Write(static_cast<int16_t>(c));
}

void AppendMarks(rtl::WordFile& f, std::span<const MarkRecord> marks) {
    for (const MarkRecord& m : marks) {
        f.Write(static_cast<int16_t>(m.Start));
        f.Write(static_cast<int16_t>(m.End));
        f.Write(static_cast<int16_t>(m.KindWord));
    }
}

// Copies src into dst record by record; edit(wordIndexInFile, word) may change each word.
template <typename Edit>
void CopyRecords(const fs::path& src, rtl::WordFile& dst, Edit edit) {
    rtl::RecordFile in(src);
    unsigned char buf[rtl::RecordFile::RecordBytes];
    int64_t base = 0;
    int16_t words[HrmRecordWords];
    for (;;) {
        std::size_t got = in.ReadRecord(buf);
        if (got == 0) break;
        std::size_t n = got / 2;  // a trailing odd byte is no word
        for (std::size_t i = 0; i < n; ++i) {
            int16_t w = static_cast<int16_t>(static_cast<uint16_t>(buf[2 * i]) |
                                             static_cast<uint16_t>(buf[2 * i + 1]) << 8);
            words[i] = edit(base + static_cast<int64_t>(i), w);
        }
        dst.Write(words, n);
        base += HrmRecordWords;
        if (got < rtl::RecordFile::RecordBytes) break;
    }
}

}  // namespace

double DecodeFrequency(int16_t code) {
    if (code > 50) return code * 0.001;
    if (code == 12) return 12.5;
    if (code == 6) return 6.25;
    if (code == 3) return 3.125;
    return code;
}

int16_t EncodeFrequency(double hz) {
    static constexpr double Exact[] = {3.125, 4, 6.25, 8, 12.5, 16, 20, 25, 32};
    for (double e : Exact)
        if (hz == e) return static_cast<int16_t>(rtl::Trunc(hz));
    double mhz = hz * 1000;
    if (!(mhz < 32767)) return 32767;  // also NaN
    if (mhz < -32768) return -32768;
    return static_cast<int16_t>(rtl::Round(mhz));
}

int16_t ChannelFactorWord(double factor, FactorRounding rounding) {
    if (!(factor > 0)) return 0;
    if (std::isinf(factor)) return rounding == FactorRounding::Trunc ? 0 : 32767;
    double w = std::log(factor) * 1000;
    if (w > 32767) return 32767;
    if (w < -32768) return -32768;
    return static_cast<int16_t>(rounding == FactorRounding::Trunc ? rtl::Trunc(w) : rtl::Round(w));
}

double DecodeChannelFactor(int16_t word) {
    return std::exp(word * 0.001);
}

namespace {
const fs::path& Refused(const fs::path& path) {
    RefuseRecording(path);
    return path;
}

int16_t WordAt(const unsigned char* b) {
    return static_cast<int16_t>(static_cast<uint16_t>(b[0]) | static_cast<uint16_t>(b[1]) << 8);
}
}  // namespace

HrmReader::HrmReader(const fs::path& path) : in_(Refused(path)) {
    HrmFile& h = h_;
    size_ = in_.SizeBytes();
    const int64_t size = size_ / 2;  // a trailing odd byte is no word
    // Word counts and positions are 32-bit; a longer file is not a damaged one but one the
    // format cannot address.
    if (size > INT32_MAX) throw rtl::InOutError(path.string(), EFBIG, "open");
    h.FileWords = static_cast<int32_t>(size);
    in_.ReadAt(0, first_, static_cast<std::size_t>(std::min<int64_t>(size_, RecordBytes)));
    const int64_t headerWords = std::min<int64_t>(size, HrmHeaderWords);
    for (int64_t i = 0; i < headerWords; ++i) h.Header[i] = WordAt(first_ + 2 * i);
    if (size < HrmMinWords) {
        h.Status = HrmStatus::TooShort;
        return;
    }
    h.NoteLength = h.Header[WordNoteLength];
    h.MarkCount = h.Header[WordMarkCount] & 0xFF;
    h.AdcFrequency = DecodeFrequency(h.Header[WordFrequencyCode]);
    int64_t n = size - HrmHeaderWords - 1 - int64_t(h.NoteLength) - 3 * int64_t(h.MarkCount);
    if (h.NoteLength < 0 || n < 0) {
        h.Status = HrmStatus::BadLayout;
        return;
    }
    h.SampleCount = static_cast<int32_t>(n);

    // The sections sit in the last record or the one before it; from a record start on, the
    // end of the file is read whole so that the stream of records never reads it again.
    if (size_ > static_cast<int64_t>(RecordBytes)) {
        const int64_t from = std::min<int64_t>(2 * h.NoteStart(), size_ - 1);
        endStart_ = std::max<int64_t>(RecordBytes, from / int64_t(RecordBytes) * int64_t(RecordBytes));
        end_.resize(static_cast<std::size_t>(size_ - endStart_));
        in_.ReadAt(endStart_, end_.data(), end_.size());
    }
    auto word = [&](int64_t i) {
        const int64_t at = 2 * i;
        return WordAt(at < int64_t(RecordBytes) ? first_ + at : end_.data() + (at - endStart_));
    };
    int64_t i = h.NoteStart();
    h.RunNote.reserve(static_cast<std::size_t>(h.NoteLength));
    for (int k = 0; k < h.NoteLength; ++k) h.RunNote.push_back(static_cast<char>(word(i++) & 0xFF));
    h.Marks.resize(static_cast<std::size_t>(h.MarkCount));
    for (MarkRecord& m : h.Marks) {
        m.Start = static_cast<uint16_t>(word(i++));
        m.End = static_cast<uint16_t>(word(i++));
        m.KindWord = static_cast<uint16_t>(word(i++));
    }
    h.TailFilterTime = word(i);

    if (!(h.AdcFrequency > 0)) {
        h.Status = HrmStatus::BadFrequency;
        return;
    }
    h.Status = HrmStatus::Ok;
    h.Empty = false;
}

std::size_t HrmReader::NextRecord(unsigned char* buf) {
    const int64_t at = next_;
    if (at >= size_) return 0;
    const auto got = static_cast<std::size_t>(std::min<int64_t>(size_ - at, RecordBytes));
    next_ += RecordBytes;
    if (at == 0)
        std::memcpy(buf, first_, got);
    else if (at >= endStart_)
        std::memcpy(buf, end_.data() + (at - endStart_), got);
    else
        in_.ReadAt(at, buf, got);
    return got;
}

HrmFile ReadHrmFile(const fs::path& path, bool withSamples) {
    HrmReader r(path);
    HrmFile& h = r.File();
    if (withSamples && (h.Status == HrmStatus::Ok || h.Status == HrmStatus::BadFrequency)) {
        h.Samples.resize(static_cast<std::size_t>(h.SampleCount));
        unsigned char buf[HrmReader::RecordBytes];
        const int64_t last = int64_t(HrmHeaderWords) + h.SampleCount;  // past the last sample
        int64_t base = 0;
        while (base < last) {
            const std::size_t got = r.NextRecord(buf);
            const int64_t words = static_cast<int64_t>(got / 2);
            for (int64_t k = std::max<int64_t>(0, HrmHeaderWords - base);
                 k < words && base + k < last; ++k)
                h.Samples[static_cast<std::size_t>(base + k - HrmHeaderWords)] = WordAt(buf + 2 * k);
            if (got < HrmReader::RecordBytes) break;
            base += HrmRecordWords;
        }
    }
    return std::move(h);
}

std::string ReadRunNote(const fs::path& path) {
    RefuseRecording(path);
    rtl::WordFile f(path, rtl::WordFile::Mode::Read);
    int64_t size = f.SizeWords();
    if (size < HrmHeaderWords) throw rtl::InOutError(path.string(), EINVAL, "chromatogram layout");
    int16_t header[HrmHeaderWords];
    f.Read(header, HrmHeaderWords);
    int64_t length = header[WordNoteLength];
    int64_t start = size - length - 3 * int64_t(header[WordMarkCount] & 0xFF) - 1;
    if (length < 0 || start < HrmHeaderWords)
        throw rtl::InOutError(path.string(), EINVAL, "chromatogram layout");
    f.Seek(start);
    std::string note;
    for (int64_t k = 0; k < length && f.Position() < size; ++k)
        note.push_back(static_cast<char>(f.Read() & 0xFF));
    return note;
}

void SaveRunNote(const fs::path& path, std::string_view note) {
    note = note.substr(0, std::min<std::size_t>(note.size(), 255));
    rtl::KeepFileTime keep(path);
    HrmFile h = LayoutForRewrite(path);
    // Built beside the old file and renamed over it: a failure on the way (full disk, power)
    // leaves the old chromatogram whole instead of one cut at its note.
    rtl::AtomicFile out(path, rtl::Durability::Flush);
    out.SetChangeKind(formats::ChangeKind::Passport);
    {
        rtl::CopyFileStart(path, out.Descriptor(), 2 * h.NoteStart(), out.TempPath());
        rtl::WordFile z(out);
        z.Seek(WordNoteLength);
        z.Write(static_cast<int16_t>(note.size()));
        z.Seek(h.NoteStart());
        AppendNote(z, note);
        AppendMarks(z, h.Marks);
        z.Write(h.TailFilterTime);
        z.Close();
    }
    out.Commit();
    keep.Restore();
}

void SaveMarking(const fs::path& path, std::span<const MarkRecord> marks, double vZoom,
                 int16_t filterTimeMs) {
    rtl::KeepFileTime keep(path);
    HrmFile h = LayoutForRewrite(path);
    double whole = std::trunc(vZoom);
    int16_t zoomWord = 1;
    if (whole >= 1) zoomWord = whole < 32767 ? static_cast<int16_t>(whole) : int16_t(32767);
    marks = marks.first(std::min<std::size_t>(marks.size(), MaxMarks));

    // Everything up to the marks stays as it is and is copied by the kernel (or shared with
    // the old file): only two header words and the tail change.
    rtl::AtomicFile out(path, rtl::Durability::Flush);
    out.SetChangeKind(formats::ChangeKind::Marking);
    {
        rtl::CopyFileStart(path, out.Descriptor(), 2 * h.MarksStart(), out.TempPath());
        rtl::WordFile z(out);
        static_assert(WordZoomAtSave == WordMarkCount + 1);
        const int16_t counts[2] = {static_cast<int16_t>(marks.size()), zoomWord};
        z.Seek(WordMarkCount);
        z.Write(counts, 2);
        z.Seek(h.MarksStart());
        AppendMarks(z, marks);
        z.Write(filterTimeMs);
        z.Close();
    }
    out.Commit();
    keep.Restore();
}

void InvertHrmFile(const fs::path& path) {
    rtl::KeepFileTime keep(path);
    HrmFile h = LayoutForRewrite(path);
    rtl::AtomicFile out(path, rtl::Durability::Flush);
    out.SetChangeKind(formats::ChangeKind::Inversion);
    {
        rtl::WordFile z(out);
        CopyRecords(path, z, [](int64_t i, int16_t w) -> int16_t {
            if (i == WordMarkCount) return 0;
            if (i < HrmHeaderWords) return w;
            return Negate(w);
        });
        z.Seek(h.NoteStart());
        z.Truncate();
        AppendNote(z, h.RunNote);
        z.Write(h.TailFilterTime);
        z.Close();
    }
    out.Commit();
    keep.Restore();
}

void WriteHrmCopy(const fs::path& source, const fs::path& target,
                  const int16_t (&header)[HrmHeaderWords], int64_t sampleCount,
                  std::string_view note, std::span<const MarkRecord> marks, int16_t tail) {
    rtl::AtomicFile out(target, rtl::Durability::Flush);
    out.SetChangeKind(formats::ChangeKind::PassportCopy);
    {
        // The samples keep their places, so the source's start is copied whole by the kernel
        // and its header written over.
        const int64_t samplesEnd = HrmHeaderWords + std::max<int64_t>(sampleCount, 0);
        rtl::CopyFileStart(source, out.Descriptor(), 2 * samplesEnd, out.TempPath());
        rtl::WordFile z(out);
        z.Write(header, HrmHeaderWords);
        z.Seek(samplesEnd);
        AppendNote(z, note);
        AppendMarks(z, marks);
        z.Write(tail);
        z.Close();
    }
    out.Commit();
}

void WriteHrmFile(const fs::path& path, const HrmParts& parts) {
    std::string_view note = parts.RunNote;
    note = note.substr(0, std::min<std::size_t>(note.size(), 255));
    std::size_t marks = std::min<std::size_t>(parts.Marks.size(), MaxMarks);
    int16_t header[HrmHeaderWords];
    std::copy(std::begin(parts.Header), std::end(parts.Header), header);
    header[WordNoteLength] = static_cast<int16_t>(note.size());
    header[WordMarkCount] = static_cast<int16_t>(marks);

    rtl::AtomicFile out(path, rtl::Durability::Flush);
    {
        rtl::WordFile z(out);
        z.Write(header, HrmHeaderWords);
        if (!parts.Samples.empty()) z.Write(parts.Samples.data(), parts.Samples.size());
        AppendNote(z, note);
        AppendMarks(z, std::span<const MarkRecord>(parts.Marks).first(marks));
        z.Write(parts.TailFilterTime);
        z.Close();
    }
    out.Commit();
}

char ChannelLetterOf(std::string_view name) {
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos || dot == 0) return 0;
    return name[dot - 1];
}

int64_t FileNumberOf(std::string_view name) {
    // Between the leading "H" and the channel letter.
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos || dot < 3) return 0;
    return rtl::TryValInt(name.substr(1, dot - 2)).value_or(0);
}

std::string NextCopyName(const fs::path& dir) {
    int64_t n = 0;
    for (const std::string& name : rtl::ListFolder(dir, "*.HRM"))
        n = std::max(n, FileNumberOf(name));
    return "H" + rtl::Str(n + 1) + "a.hrm";
}

}  // namespace vd::formats
