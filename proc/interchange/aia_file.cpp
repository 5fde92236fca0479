// The interchange file through the netCDF library, read from memory and written to memory so
// that our own file helpers open, bound and replace the files on disk.
#include "proc/interchange/aia_file.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cfloat>
#include <limits>
#include <memory>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/numtext.h"

namespace vd::proc {

namespace {

using rtl::W;

// ---- the header walk ----------------------------------------------------------------------
// The library trusts the counts of a header and allocates by them; a damaged file could ask
// for gigabytes. Every count is checked here against the bytes that would have to follow
// before the library sees the file, so what it allocates stays within a few times its size.
class HeaderWalk {
public:
    // Only a view is kept, so the bytes must outlive the walker.
    explicit HeaderWalk(std::string_view b) : b_(b) {}

    // Takes the header in file order: magic, record count, dimensions, global attributes,
    // variables. No part carries its own position, so a skipped or reordered step would make the
    // later fields read from the wrong place. Call it before End or Cut; End is meaningful only
    // after it returned true.
    bool Walk() {
        if (b_.size() < 4 || b_.substr(0, 3) != "CDF") return false;
        const int version = static_cast<unsigned char>(b_[3]);
        // Version 1 stores data offsets in 4 bytes, version 2 in 8. CDF-5 widens the counts to 64
        // bits, so the 32-bit reads below would lose their place in it.
        if (version != 1 && version != 2) return false;
        offsetBytes_ = version == 2 ? 8 : 4;
        pos_ = 4;
        uint32_t numrecs = 0;
        if (!U32(numrecs) || numrecs == 0xFFFFFFFFu) return false;  // a stream has no count
        uint32_t dims = 0;
        if (!List(0x0A, 8, dims)) return false;
        // List has limited dims to one per 8 bytes left, so this vector takes at most half the
        // size of the file, whatever count it claims.
        std::vector<uint32_t> dimLen(dims);
        for (uint32_t i = 0; i < dims; ++i)
            if (!Name() || !U32(dimLen[i])) return false;
        if (!Attributes()) return false;
        uint32_t vars = 0;
        if (!List(0x0B, 16 + offsetBytes_, vars)) return false;
        struct Var {
            bool record;
            uint64_t begin, bytes;
        };
        std::vector<Var> all;
        for (uint32_t i = 0; i < vars; ++i) {
            uint32_t ndims = 0;
            if (!Name() || !Count(ndims, 4)) return false;
            Var v{false, 0, 1};
            for (uint32_t d = 0; d < ndims; ++d) {
                uint32_t id = 0;
                // The id indexes dimLen just below, so its range has to be checked first.
                if (!U32(id) || id >= dims) return false;
                // Length 0 marks the record dimension, which counts as such only in first place.
                // It stays out of the product, so bytes becomes the size of one record: dimensions
                // {0, 3} of shorts give 3 * 2 = 6.
                if (d == 0 && dimLen[id] == 0) {
                    v.record = true;
                } else {
                    v.bytes = Times(v.bytes, dimLen[id]);
                }
            }
            uint32_t type = 0, vsize = 0;
            // vsize is read only to step over it. The size is worked out from the dimensions and
            // the type, so a wrong stored size cannot hide data that runs past the end.
            if (!Attributes() || !U32(type) || !U32(vsize) || !Offset(v.begin)) return false;
            const int size = TypeSize(type);
            if (size == 0) return false;
            v.bytes = Times(v.bytes, size);
            all.push_back(v);
        }
        // Every value must lie within the file: the library would read a cut file's missing
        // part as zeros.
        uint64_t recordBytes = 0;
        for (const Var& v : all)
            if (v.record) recordBytes = Plus(recordBytes, Padded4(v.bytes));
        for (const Var& v : all) {
            uint64_t end = Plus(v.begin, v.bytes);
            if (v.record)
                end = numrecs == 0 ? v.begin
                                   : Plus(Plus(v.begin, Times(recordBytes, numrecs - 1)), v.bytes);
            end_ = std::max(end_, end);
        }
        // Without variables the loop leaves end_ at 0, yet the file reaches at least to the end of
        // its header.
        end_ = std::max<uint64_t>(end_, pos_);
        if (end_ > b_.size()) {
            cut_ = true;
            return false;
        }
        return true;
    }
    // Where the header and the data it describes end.
    uint64_t End() const { return end_; }
    // The header was whole but the data it describes reach past the end of the file.
    bool Cut() const { return cut_; }

private:
    // Header words are big-endian, hence the shifts. U32, Skip and Offset move pos_ only after
    // checking what is left, so pos_ never passes b_.size() and the unsigned subtraction cannot
    // wrap.
    bool U32(uint32_t& v) {
        if (b_.size() - pos_ < 4) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(b_.data() + pos_);
        v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        pos_ += 4;
        return true;
    }
    bool Skip(uint64_t n) {
        if (b_.size() - pos_ < n) return false;
        pos_ += static_cast<std::size_t>(n);
        return true;
    }
    // A count of elements each taking at least `least` bytes of what is left.
    bool Count(uint32_t& n, uint64_t least) {
        if (!U32(n)) return false;
        // The product cannot overflow: a 32-bit count is multiplied by 24 at most. With 40 bytes
        // left and 12 per element, a count of 3 (36 bytes) passes and 4 (48 bytes) is refused.
        return uint64_t(n) * least <= b_.size() - pos_;
    }
    // ABSENT (two zero words) or the tag and the count of its elements.
    bool List(uint32_t tag, uint64_t least, uint32_t& n) {
        uint32_t t = 0;
        if (!U32(t)) return false;
        if (t == 0) {
            if (!U32(n)) return false;
            return n == 0;
        }
        if (t != tag) return false;
        return Count(n, least);
    }
    // Names and attribute values are filled up to a multiple of 4 bytes, so a name of 6 bytes
    // moves the position by 8.
    bool Padded(uint64_t n) { return Skip((n + 3) / 4 * 4); }
    bool Offset(uint64_t& v) {
        if (b_.size() - pos_ < offsetBytes_) return false;
        v = 0;
        for (uint64_t k = 0; k < offsetBytes_; ++k)
            v = (v << 8) | static_cast<unsigned char>(b_[pos_ + k]);
        pos_ += static_cast<std::size_t>(offsetBytes_);
        return true;
    }
    // Sizes saturate: a product beyond any file is as good as infinite.
    static uint64_t Times(uint64_t a, uint64_t b) {
        // The zero test keeps the division legal. UINT64_MAX exceeds any buffer size, so a
        // saturated size fails the end check, where a wrapped one could come out small and pass.
        return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
    }
    static uint64_t Plus(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
    static uint64_t Padded4(uint64_t n) { return n > UINT64_MAX - 3 ? UINT64_MAX : (n + 3) / 4 * 4; }
    bool Name() {
        uint32_t len = 0;
        return U32(len) && len > 0 && len <= 256 && Padded(len);
    }
    // Returns 0 for a type outside the classic format. Both callers refuse it, since without a
    // size the values cannot be measured or stepped over.
    static int TypeSize(uint32_t type) {
        switch (type) {
            case NC_BYTE: case NC_CHAR: return 1;
            case NC_SHORT: return 2;
            case NC_INT: case NC_FLOAT: return 4;
            case NC_DOUBLE: return 8;
            default: return 0;
        }
    }
    bool Attributes() {
        uint32_t n = 0;
        if (!List(0x0C, 12, n)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t type = 0, count = 0;
            if (!Name() || !U32(type)) return false;
            const int size = TypeSize(type);
            // The count is bounded before it is used to skip. Five characters step over 8 bytes;
            // an attribute with no values is accepted.
            if (size == 0 || !Count(count, size) || !Padded(uint64_t(count) * size)) return false;
        }
        return true;
    }

    std::string_view b_;
    std::size_t pos_ = 0;
    uint64_t offsetBytes_ = 4;
    bool cut_ = false;
    uint64_t end_ = 0;
};

// ---- reading ------------------------------------------------------------------------------

struct OpenFile {
    int id = -1;
    ~OpenFile() {
        if (id >= 0) nc_close(id);
    }
};

AiaReadResult Refused(AiaRefusal r, std::string detail) {
    AiaReadResult res;
    res.Refusal = r;
    res.Detail = std::move(detail);
    return res;
}

std::string TextAttribute(int nc, int var, const char* name) {
    nc_type type = 0;
    std::size_t len = 0;
    // A missing, non-text or unreadable attribute comes back as an empty string, so callers cannot
    // tell it from an empty text.
    if (nc_inq_att(nc, var, name, &type, &len) != NC_NOERR || type != NC_CHAR) return {};
    std::string s(len, '\0');
    if (len > 0 && nc_get_att_text(nc, var, name, s.data()) != NC_NOERR) return {};
    // Writers end their texts with zeros or pad them with spaces.
    if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The lengths of a variable's dimensions; nothing when it is not there.
std::optional<std::vector<std::size_t>> Shape(int nc, const char* name, int& var) {
    if (nc_inq_varid(nc, name, &var) != NC_NOERR) return std::nullopt;
    int ndims = 0;
    if (nc_inq_varndims(nc, var, &ndims) != NC_NOERR || ndims < 0 || ndims > NC_MAX_VAR_DIMS)
        return std::nullopt;
    std::vector<int> ids(static_cast<std::size_t>(ndims));
    if (ndims > 0 && nc_inq_vardimid(nc, var, ids.data()) != NC_NOERR) return std::nullopt;
    // A scalar variable gives an empty vector, which differs from the nothing returned for an
    // absent one.
    std::vector<std::size_t> lens;
    for (int id : ids) {
        std::size_t len = 0;
        if (nc_inq_dimlen(nc, id, &len) != NC_NOERR) return std::nullopt;
        lens.push_back(len);
    }
    return lens;
}

// Elements of a shape, or more than any limit when the product does not fit.
uint64_t Elements(const std::vector<std::size_t>& lens) {
    // Starting at 1 makes a scalar count as one element.
    uint64_t n = 1;
    for (std::size_t len : lens) {
        if (len != 0 && n > std::numeric_limits<uint64_t>::max() / len) return UINT64_MAX;
        n *= len;
    }
    return n;
}

bool IsNumeric(int nc, int var) {
    nc_type type = 0;
    return nc_inq_vartype(nc, var, &type) == NC_NOERR && type != NC_CHAR;
}

// The first value of a numeric variable (the standard's scalars), nothing when it is absent
// or holds no number.
std::optional<double> Scalar(int nc, const char* name) {
    int var = -1;
    auto lens = Shape(nc, name, var);
    // A variable with no elements is turned away here because index 0, read below, does not exist
    // in it.
    if (!lens || Elements(*lens) == 0 || !IsNumeric(nc, var)) return std::nullopt;
    std::vector<std::size_t> start(lens->size(), 0);
    double v = 0;
    if (nc_get_var1_double(nc, var, start.data(), &v) != NC_NOERR) return std::nullopt;
    return v;
}

// A one-dimensional numeric variable of at most `limit` values.
enum class Got { Absent, Ok, Bad };
Got Numbers(int nc, const char* name, uint64_t limit, std::vector<double>& out) {
    int var = -1;
    auto lens = Shape(nc, name, var);
    if (!lens) return Got::Absent;
    const uint64_t n = Elements(*lens);
    // The limit is applied before the vector is sized, so a huge count allocates nothing. A
    // variable with no values passes and leaves out empty.
    if (!IsNumeric(nc, var) || n > limit) return Got::Bad;
    out.assign(static_cast<std::size_t>(n), 0.0);
    if (n > 0 && nc_get_var_double(nc, var, out.data()) != NC_NOERR) return Got::Bad;
    return Got::Ok;
}

bool IsFill(double v) {
    // NC_FILL_FLOAT is about 9.969e36, so this threshold catches it whether it was stored as a
    // float or a double.
    return !std::isfinite(v) || std::fabs(v) >= 9.9e36;
}

void ReadPeaks(int nc, AiaRun& run) {
    std::vector<double> rt;
    // The retention times decide how many peaks there are; without them the run has no peak table.
    // The other columns only fill in fields of peaks made here.
    if (Numbers(nc, "peak_retention_time", AiaMaxPeaks, rt) != Got::Ok) return;
    run.Peaks.resize(rt.size());
    for (std::size_t i = 0; i < rt.size(); ++i) run.Peaks[i].RetentionTime = rt[i];
    const auto column = [&](const char* name, auto set) {
        std::vector<double> v;
        // A column that is absent or of another length is passed over and its fields keep their
        // defaults, so no value lands on the wrong peak.
        if (Numbers(nc, name, AiaMaxPeaks, v) != Got::Ok || v.size() != rt.size()) return;
        for (std::size_t i = 0; i < v.size(); ++i) set(run.Peaks[i], v[i]);
    };
    column("peak_start_time", [](AiaPeak& p, double v) { p.StartTime = v; });
    column("peak_end_time", [](AiaPeak& p, double v) { p.EndTime = v; });
    column("peak_area", [](AiaPeak& p, double v) { p.Area = v; });
    column("peak_height", [](AiaPeak& p, double v) { p.Height = v; });
    column("peak_amount", [](AiaPeak& p, double v) {
        if (!IsFill(v)) p.Amount = v;
    });
    int var = -1;
    auto lens = Shape(nc, "peak_name", var);
    // Names form a table of characters, one row per peak. The width limit, with at most 4096
    // peaks, keeps the block read below within 1 MiB.
    if (!lens || lens->size() != 2 || (*lens)[0] != rt.size() || (*lens)[1] > 256) return;
    nc_type type = 0;
    if (nc_inq_vartype(nc, var, &type) != NC_NOERR || type != NC_CHAR) return;
    const std::size_t width = (*lens)[1];
    std::string names(rt.size() * width, '\0');
    if (!names.empty() && nc_get_var_text(nc, var, names.data()) != NC_NOERR) return;
    for (std::size_t i = 0; i < rt.size(); ++i) {
        // A name that fills its row has no terminating zero, so the row is cut out by width before
        // a zero is looked for.
        std::string name = names.substr(i * width, width);
        if (auto z = name.find('\0'); z != std::string::npos) name.resize(z);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        run.Peaks[i].Name = std::move(name);
    }
}

// A dimension that counts detectors and holds more than one.
bool SeveralDetectorDims(int nc) {
    int ndims = 0;
    if (nc_inq_ndims(nc, &ndims) != NC_NOERR) return false;
    for (int id = 0; id < ndims; ++id) {
        char name[NC_MAX_NAME + 1] = {};
        std::size_t len = 0;
        if (nc_inq_dim(nc, id, name, &len) != NC_NOERR) continue;
        if (std::strstr(name, "detector") != nullptr && len > 1) return true;
    }
    return false;
}

}  // namespace

AiaReadResult ReadAiaBytes(std::string_view bytes) {
    if (bytes.size() > AiaMaxFileBytes)
        return Refused(AiaRefusal::TooLarge, W("файл больше 256 МБ"));
    // The HDF5 signature has one byte before these letters, so the comparison starts at the
    // second. It precedes the walk, which would refuse the file too but with a less exact reason.
    if (bytes.size() >= 4 && bytes.substr(1, 3) == "HDF")
        return Refused(AiaRefusal::NotInterchange,
                       W("файл netCDF-4 (HDF5); файлы обмена хроматограммами пишутся в "
                         "классическом формате netCDF"));
    HeaderWalk walk(bytes);
    if (!walk.Walk())
        return Refused(AiaRefusal::NotInterchange,
                       walk.Cut() ? W("файл обрезан: его данные выходят за конец файла")
                                  : W("это не файл netCDF или он поврежден"));

    // The library reads the buffer in place and never writes it.
    std::string copy(bytes);
    // Declared after the buffer so that it is destroyed first: the library must close the file
    // while the bytes it reads from still exist.
    OpenFile f;
    if (nc_open_mem("interchange.cdf", NC_NOWRITE, copy.size(), copy.data(), &f.id) != NC_NOERR) {
        f.id = -1;
        return Refused(AiaRefusal::NotInterchange, W("это не файл netCDF или он поврежден"));
    }
    const int nc = f.id;

    int ordinate = -1;
    auto lens = Shape(nc, "ordinate_values", ordinate);
    if (!lens) return Refused(AiaRefusal::NoRawData, W("в файле нет сигнала детектора"));
    int longDims = 0;
    // Dimensions of length 1 do not count: a shape of {1, 5000} is one signal, {2, 5000} is
    // several.
    for (std::size_t len : *lens) longDims += len > 1 ? 1 : 0;
    if (longDims > 1 || SeveralDetectorDims(nc))
        return Refused(AiaRefusal::SeveralDetectors, W("в файле сигналы нескольких детекторов"));
    const uint64_t n = Elements(*lens);
    // A scalar has the element count 1, so the count alone would not turn it away.
    if (lens->empty() || n == 0)
        return Refused(AiaRefusal::NoRawData, W("в файле нет сигнала детектора"));
    if (n > AiaMaxValues)
        return Refused(AiaRefusal::TooLarge,
                       W("сигнал длиннее ") + rtl::Str(int64_t(AiaMaxValues)) + W(" точек"));
    if (!IsNumeric(nc, ordinate))
        return Refused(AiaRefusal::BadValues, W("сигнал детектора записан не числами"));

    const std::string flag = TextAttribute(nc, ordinate, "uniform_sampling_flag");
    // A file without the flag goes on; sample times, if it has them, are still checked below.
    if (!flag.empty() && (flag[0] == 'N' || flag[0] == 'n'))
        return Refused(AiaRefusal::Irregular, W("сигнал записан с переменным шагом"));

    AiaRun run;
    std::vector<double> times;
    const Got gotTimes = Numbers(nc, "raw_data_retention", AiaMaxValues, times);
    run.SamplingInterval = Scalar(nc, "actual_sampling_interval").value_or(0);
    if (gotTimes == Got::Ok && times.size() == n && n > 1) {
        // Times of the samples given one by one must keep one step.
        const double step = (times.back() - times.front()) / double(n - 1);
        for (std::size_t i = 1; i < times.size(); ++i) {
            // Each gap may differ from the mean step by 1%: for a step of 0.5, gaps from 0.495 to
            // 0.505 pass. The negated comparison also refuses a NaN, which a plain > would let
            // through.
            if (!(std::fabs(times[i] - times[i - 1] - step) <= 0.01 * std::fabs(step)))
                return Refused(AiaRefusal::Irregular, W("сигнал записан с переменным шагом"));
        }
        // The interval stated in the file takes precedence, and the step serves only when that is
        // absent or not positive. Falling times give a negative step, which the next check
        // refuses.
        if (!(run.SamplingInterval > 0)) run.SamplingInterval = step;
    }
    if (!(run.SamplingInterval > 0) || !std::isfinite(run.SamplingInterval))
        return Refused(AiaRefusal::BadValues, W("в файле нет шага дискретизации"));

    // The comma expression sizes the vector before taking its address. By now n is known to be at
    // most AiaMaxValues.
    if (nc_get_var_double(nc, ordinate, (run.Values.resize(n), run.Values.data())) != NC_NOERR)
        return Refused(AiaRefusal::NotInterchange, W("сигнал детектора не читается"));
    for (double v : run.Values) {
        if (!std::isfinite(v) || std::fabs(v) >= 9.9e36)
            return Refused(AiaRefusal::BadValues, W("в сигнале есть пропуски или не числа"));
    }

    run.SampleName = TextAttribute(nc, NC_GLOBAL, "sample_name");
    run.InjectionStamp = TextAttribute(nc, NC_GLOBAL, "injection_date_time_stamp");
    run.DatasetStamp = TextAttribute(nc, NC_GLOBAL, "dataset_date_time_stamp");
    run.SourceFile = TextAttribute(nc, NC_GLOBAL, "source_file_reference");
    run.DetectorUnit = TextAttribute(nc, NC_GLOBAL, "detector_unit");
    run.PeakAmountUnit = TextAttribute(nc, NC_GLOBAL, "peak_amount_unit");
    // The delay and the run length are optional: an absent or non-finite one becomes 0 and does
    // not refuse the file.
    const double delay = Scalar(nc, "actual_delay_time").value_or(0);
    run.DelayTime = std::isfinite(delay) ? delay : 0;
    const double length = Scalar(nc, "actual_run_time_length").value_or(0);
    run.RunTime = std::isfinite(length) ? length : 0;
    ReadPeaks(nc, run);
    nc_type type = 0;
    std::size_t len = 0;
    // Type and length must match exactly: nc_get_att_short copies as many values as the attribute
    // holds, and words has room for 20.
    if (nc_inq_att(nc, NC_GLOBAL, AiaSourceHeaderAttribute, &type, &len) == NC_NOERR &&
        type == NC_SHORT && len == 20) {
        std::array<int16_t, 20> words{};
        if (nc_get_att_short(nc, NC_GLOBAL, AiaSourceHeaderAttribute, words.data()) == NC_NOERR)
            run.SourceHeader = words;
    }

    AiaReadResult res;
    res.Run = std::move(run);
    return res;
}

std::optional<uint64_t> AiaDataEnd(std::string_view bytes) {
    HeaderWalk walk(bytes);
    // End may be used only after a successful walk. AiaBytes relies on this function to trim what
    // it has written.
    if (!walk.Walk()) return std::nullopt;
    return walk.End();
}

AiaReadResult ReadAiaFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Asking for the size first avoids loading an oversized file. If the size cannot be had,
    // reading goes ahead and ReadAiaBytes applies the same limit to the bytes.
    if (!ec && size > AiaMaxFileBytes)
        return Refused(AiaRefusal::TooLarge, W("файл больше 256 МБ"));
    return ReadAiaBytes(rtl::ReadAll(path));
}

// ---- writing ------------------------------------------------------------------------------

namespace {

// The writer reports failure by throwing, while the reader returns a refusal. The name of the item
// goes into the message beside the library's own text.
void Check(int status, const char* what) {
    if (status != NC_NOERR)
        throw std::runtime_error(std::string("netCDF: ") + what + ": " + nc_strerror(status));
}

// The variables are floats: what a float cannot hold (from a file read with doubles) is
// written as missing, as the standard marks a value it does not have, rather than failing
// the whole file.
double FloatOrMissing(double x) {
    // FLT_MAX is about 3.4e38, so 1e39 is written as missing, as are infinities and NaN.
    return std::isfinite(x) && std::fabs(x) <= FLT_MAX ? x : NC_FILL_FLOAT;
}

void PutText(int nc, int var, const char* name, std::string_view text) {
    // The length is passed explicitly, so the text needs no terminating zero and none is stored.
    Check(nc_put_att_text(nc, var, name, text.size(), text.data()), name);
}

int ScalarVar(int nc, const char* name) {
    int var = -1;
    Check(nc_def_var(nc, name, NC_FLOAT, 0, nullptr, &var), name);
    return var;
}

int PeakVar(int nc, const char* name, int peakDim) {
    int var = -1;
    Check(nc_def_var(nc, name, NC_FLOAT, 1, &peakDim, &var), name);
    return var;
}

// A name cut to the field without splitting a UTF-8 character.
std::string FieldText(std::string_view s, std::size_t width) {
    if (s.size() <= width) return std::string(s);
    // s[n] is the first byte left out; while it continues a character, the cut moves back. With 21
    // one-byte letters and six of two bytes (33 bytes) and a width of 32, s[32] is the second half
    // of the last letter, so 31 bytes are kept.
    std::size_t n = width;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return std::string(s.substr(0, n));
}

// The dimension "_32_byte_string" carries this number in its name, so the two must change
// together.
constexpr std::size_t PeakNameBytes = 32;

}  // namespace

std::string AiaBytes(const AiaRun& run) {
    // A dimension defined with length 0 would become netCDF's unlimited one, and the search for
    // the extremes below starts from the first value.
    if (run.Values.empty()) throw std::runtime_error("netCDF: a run without signal values");
    int nc = -1;
    // The size is only a starting one: 64 KB plus 8 bytes for each value, which is stored as a
    // 4-byte float. The classic format is the library's default.
    Check(nc_create_mem("export.cdf", NC_CLOBBER, 64 * 1024 + run.Values.size() * 8, &nc),
          "create");
    // Discards the unfinished file if anything below throws. It refers to nc itself, so setting nc
    // to -1 disarms it.
    struct Closer {
        int& id;
        ~Closer() {
            if (id >= 0) nc_abort(id);
        }
    } closer{nc};
    // Filling in advance would be wasted, as every variable defined below is also written. A new
    // variable left unwritten would hold undefined bytes.
    Check(nc_set_fill(nc, NC_NOFILL, nullptr), "fill");

    PutText(nc, NC_GLOBAL, "dataset_completeness", run.Peaks.empty() ? "C1" : "C1+C2");
    PutText(nc, NC_GLOBAL, "aia_template_revision", "1.0");
    PutText(nc, NC_GLOBAL, "protocol_template_revision", "1.0");
    // The library's version text continues with a build date after a space; only the part before
    // it is stored.
    const std::string_view version = nc_inq_libvers();
    PutText(nc, NC_GLOBAL, "netcdf_revision", version.substr(0, version.find(' ')));
    // Names and notes are kept in UTF-8, most of them Russian.
    PutText(nc, NC_GLOBAL, "languages", "English, Russian");
    PutText(nc, NC_GLOBAL, "dataset_origin", "Vedalit-6");
    PutText(nc, NC_GLOBAL, "dataset_date_time_stamp", run.DatasetStamp);
    PutText(nc, NC_GLOBAL, "injection_date_time_stamp", run.InjectionStamp);
    PutText(nc, NC_GLOBAL, "sample_name", run.SampleName);
    PutText(nc, NC_GLOBAL, "source_file_reference", run.SourceFile);
    PutText(nc, NC_GLOBAL, "source_file_format", "Vedalit-6 chromatogram");
    PutText(nc, NC_GLOBAL, "separation_experiment_type", "gas chromatography");
    PutText(nc, NC_GLOBAL, "detector_unit", run.DetectorUnit);
    PutText(nc, NC_GLOBAL, "retention_unit", "seconds");
    PutText(nc, NC_GLOBAL, "raw_data_table_name", run.SampleName);
    if (!run.PeakAmountUnit.empty())
        PutText(nc, NC_GLOBAL, "peak_amount_unit", run.PeakAmountUnit);
    if (run.SourceHeader)
        Check(nc_put_att_short(nc, NC_GLOBAL, AiaSourceHeaderAttribute, NC_SHORT, 20,
                               run.SourceHeader->data()),
              AiaSourceHeaderAttribute);

    int pointDim = -1, peakDim = -1, nameDim = -1;
    Check(nc_def_dim(nc, "point_number", run.Values.size(), &pointDim), "point_number");
    // The peak dimensions exist only when there are peaks, since length 0 would again mean
    // unlimited. Defining and writing the peak variables hang on the same test.
    if (!run.Peaks.empty()) {
        Check(nc_def_dim(nc, "peak_number", run.Peaks.size(), &peakDim), "peak_number");
        Check(nc_def_dim(nc, "_32_byte_string", PeakNameBytes, &nameDim), "_32_byte_string");
    }
    const int maxVar = ScalarVar(nc, "detector_maximum_value");
    const int minVar = ScalarVar(nc, "detector_minimum_value");
    const int runVar = ScalarVar(nc, "actual_run_time_length");
    const int delayVar = ScalarVar(nc, "actual_delay_time");
    const int intervalVar = ScalarVar(nc, "actual_sampling_interval");
    int ordinate = -1;
    Check(nc_def_var(nc, "ordinate_values", NC_FLOAT, 1, &pointDim, &ordinate), "ordinate_values");
    PutText(nc, ordinate, "uniform_sampling_flag", "Y");
    PutText(nc, ordinate, "autosampler_position", "");
    int rtVar = -1, startVar = -1, endVar = -1, areaVar = -1, heightVar = -1, amountVar = -1,
        nameVar = -1;
    if (!run.Peaks.empty()) {
        rtVar = PeakVar(nc, "peak_retention_time", peakDim);
        startVar = PeakVar(nc, "peak_start_time", peakDim);
        endVar = PeakVar(nc, "peak_end_time", peakDim);
        areaVar = PeakVar(nc, "peak_area", peakDim);
        heightVar = PeakVar(nc, "peak_height", peakDim);
        amountVar = PeakVar(nc, "peak_amount", peakDim);
        // _FillValue must have the type of its variable. An absent amount is written as this same
        // value, and IsFill turns it back into an absent one on reading.
        const float fill = NC_FILL_FLOAT;
        Check(nc_put_att_float(nc, amountVar, "_FillValue", NC_FLOAT, 1, &fill), "_FillValue");
        const int dims[2] = {peakDim, nameDim};
        Check(nc_def_var(nc, "peak_name", NC_CHAR, 2, dims, &nameVar), "peak_name");
    }
    // Dimensions, variables and attributes must all be defined before this call, and values can be
    // written only after it.
    Check(nc_enddef(nc), "enddef");

    double lo = run.Values.front(), hi = run.Values.front();
    for (double v : run.Values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const auto put = [&](int var, double v, const char* name) {
        v = FloatOrMissing(v);
        Check(nc_put_var_double(nc, var, &v), name);
    };
    put(maxVar, hi, "detector_maximum_value");
    put(minVar, lo, "detector_minimum_value");
    put(runVar, run.RunTime, "actual_run_time_length");
    put(delayVar, run.DelayTime, "actual_delay_time");
    put(intervalVar, run.SamplingInterval, "actual_sampling_interval");
    // The run is not changed, so the replaced values go into a copy, which the library converts to
    // floats as it writes.
    std::vector<double> values(run.Values.size());
    std::transform(run.Values.begin(), run.Values.end(), values.begin(), FloatOrMissing);
    Check(nc_put_var_double(nc, ordinate, values.data()), "ordinate_values");
    if (!run.Peaks.empty()) {
        const auto column = [&](int var, auto get, const char* name) {
            std::vector<double> v;
            for (const AiaPeak& p : run.Peaks) v.push_back(FloatOrMissing(get(p)));
            Check(nc_put_var_double(nc, var, v.data()), name);
        };
        column(rtVar, [](const AiaPeak& p) { return p.RetentionTime; }, "peak_retention_time");
        column(startVar, [](const AiaPeak& p) { return p.StartTime; }, "peak_start_time");
        column(endVar, [](const AiaPeak& p) { return p.EndTime; }, "peak_end_time");
        column(areaVar, [](const AiaPeak& p) { return p.Area; }, "peak_area");
        column(heightVar, [](const AiaPeak& p) { return p.Height; }, "peak_height");
        column(amountVar, [](const AiaPeak& p) { return p.Amount.value_or(NC_FILL_FLOAT); },
               "peak_amount");
        // The zeros already in the block pad the shorter names. The third peak's name starts at
        // byte 64, and a name of 32 bytes has no zero after it.
        std::string names(run.Peaks.size() * PeakNameBytes, '\0');
        for (std::size_t i = 0; i < run.Peaks.size(); ++i) {
            const std::string name = FieldText(run.Peaks[i].Name, PeakNameBytes);
            std::memcpy(names.data() + i * PeakNameBytes, name.data(), name.size());
        }
        Check(nc_put_var_text(nc, nameVar, names.data()), "peak_name");
    }

    NC_memio mem{};
    // The id is taken from the Closer before closing, so a failed close is not followed by an
    // abort of the same id.
    const int id = nc;
    nc = -1;
    Check(nc_close_memio(id, &mem), "close");
    // The caller owns the returned memory and releases it with free; the pointer does so even if
    // making the string below throws.
    std::unique_ptr<void, void (*)(void*)> owned(mem.memory, std::free);
    std::string bytes(static_cast<const char*>(mem.memory), mem.size);
    // The library hands back its whole buffer; the file ends where its last value does.
    const auto end = AiaDataEnd(bytes);
    // The same walk that guards reading also checks the finished file here.
    if (!end) throw std::runtime_error("netCDF: the written file does not read back");
    // This can only shorten the string, because a walk whose end lies past the buffer fails.
    bytes.resize(static_cast<std::size_t>(*end));
    return bytes;
}

void WriteAiaFile(const std::filesystem::path& path, const AiaRun& run) {
    // The bytes are built in full before the replacement starts, so a netCDF error leaves the old
    // file untouched.
    rtl::ReplaceFileAtomically(path, AiaBytes(run), rtl::Durability::Flush);
}

}  // namespace vd::proc
