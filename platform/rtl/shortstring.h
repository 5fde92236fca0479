// Fixed-capacity byte strings: the length-byte strings of the original records.
// Assignment longer than the capacity is cut to it; bytes are cp1251 (or cp866 in DOS tools).
#pragma once
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace vd::rtl {

template <std::size_t N>
class ShortString {
    static_assert(N >= 1 && N <= 255, "capacity of a short string is 1..255");

public:
    static constexpr std::size_t Capacity = N;

    ShortString() = default;
    ShortString(std::string_view s) { assign(s); }
    ShortString(const char* s) { assign(s ? std::string_view(s) : std::string_view()); }
    ShortString(const std::string& s) { assign(s); }

    ShortString& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    ShortString& operator=(const char* s) {
        assign(s ? std::string_view(s) : std::string_view());
        return *this;
    }
    ShortString& operator=(const std::string& s) {
        assign(s);
        return *this;
    }

    void assign(std::string_view s) { s_.assign(s.substr(0, std::min(s.size(), N))); }

    const std::string& str() const { return s_; }
    operator const std::string&() const { return s_; }
    operator std::string_view() const { return s_; }
    const char* c_str() const { return s_.c_str(); }
    std::size_t size() const { return s_.size(); }
    std::size_t length() const { return s_.size(); }
    bool empty() const { return s_.empty(); }
    char operator[](std::size_t i) const { return s_[i]; }
    void clear() { s_.clear(); }

    friend bool operator==(const ShortString& a, const ShortString& b) { return a.s_ == b.s_; }
    friend bool operator==(const ShortString& a, std::string_view b) { return a.s_ == b; }
    // Exact overloads, so that comparing with a std::string or a literal is not ambiguous
    // between the view and a converted ShortString.
    friend bool operator==(const ShortString& a, const std::string& b) { return a.s_ == b; }
    friend bool operator==(const ShortString& a, const char* b) {
        return a.s_ == std::string_view(b ? b : "");
    }
    friend std::string operator+(const ShortString& a, std::string_view b) {
        return a.s_ + std::string(b);
    }
    friend std::string operator+(std::string_view a, const ShortString& b) {
        return std::string(a) + b.s_;
    }

private:
    std::string s_;
};

}  // namespace vd::rtl
