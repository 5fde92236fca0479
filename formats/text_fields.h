// The reading and writing of line-per-field text files (cp1251, CR LF): a file's layout is
// one function template that names its fields in order, called once with a FieldReader and
// once with a FieldWriter. Internal to formats/.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/rtl.h"

namespace vd::formats::fields {

namespace fs = std::filesystem;

// Reads each field in turn from its line; a number that does not parse reads as 0. Lenient
// files give 0 and "" past their end and read numbers from the whole line; strict ones throw
// rtl::InOutError (ReadPastEnd) past their end and read numbers from a line cut to 255.
class FieldReader {
public:
    enum class End { Lenient, Strict };
    FieldReader(const fs::path& file, End end)
        : r_(file), path_(file), end_(end), numberCapacity_(end == End::Strict ? 255 : SIZE_MAX) {}
    template <std::integral I>
    void operator()(I& v) {
        const std::string line = Next(numberCapacity_);
        if constexpr (std::same_as<I, bool>)
            v = rtl::ValInt(line) != 0;
        else
            v = static_cast<I>(rtl::ValInt(line));
    }
    void operator()(double& v, int = 0, int = 0) { v = rtl::ValReal(Next(numberCapacity_)); }
    template <std::size_t N>
    void operator()(rtl::ShortString<N>& v, std::size_t capacity = N) {
        v = Next(capacity);
    }
    // A line of the writer's own (a repeated field, a constant): read past.
    void Skip() { Next(SIZE_MAX); }
    bool Eof() { return r_.Eof(); }
    int Read() const { return read_; }  // lines read so far

private:
    std::string Next(std::size_t capacity) {
        if (end_ == End::Strict && r_.Eof())
            throw rtl::InOutError(path_.string(), rtl::InOutError::ReadPastEnd, "read");
        std::string line = r_.ReadLine(capacity);
        ++read_;
        return line;
    }
    rtl::TextReader r_;
    fs::path path_;
    End end_;
    std::size_t numberCapacity_;
    int read_ = 0;
};

// Writes each field as its line: integers in decimal, reals as 23-wide exponents or, where
// the layout gives a width and decimals, fixed.
class FieldWriter {
public:
    std::vector<std::string> lines;
    template <std::integral I>
    void operator()(I v) {
        if constexpr (std::same_as<I, bool>)
            lines.push_back(v ? "1" : "0");
        else
            lines.push_back(rtl::Str(int64_t(v)));
    }
    void operator()(double v) { lines.push_back(rtl::ExpStr(v, 23)); }
    void operator()(double v, int width, int decimals) {
        lines.push_back(rtl::Str(v, width, decimals));
    }
    template <std::size_t N>
    void operator()(const rtl::ShortString<N>& v, std::size_t = N) {
        lines.push_back(v.str());
    }
    void Again() { lines.push_back(lines.back()); }
    void Line(const std::string& text) { lines.push_back(text); }
};

}  // namespace vd::formats::fields
