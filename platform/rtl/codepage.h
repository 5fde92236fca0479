// Code pages: texts in memory are cp1251 byte strings (cp866 in the DOS tools).
#pragma once
#include <string>
#include <string_view>

namespace vd::rtl {

// A UTF-8 literal of the source as the cp1251 bytes the system keeps: W("Файл пустой").
// Characters without a cp1251 code become '?'.
std::string W(std::string_view utf8);

std::string Cp1251ToUtf8(std::string_view cp1251);
std::string Utf8ToCp1251(std::string_view utf8);  // same as W
std::string Cp866ToUtf8(std::string_view cp866);
std::string Utf8ToCp866(std::string_view utf8);
std::string Cp1251ToCp866(std::string_view cp1251);
std::string Cp866ToCp1251(std::string_view cp866);

// The run note's D/W conversion: only the DOS letters А..Я, а..п (codes 128..175) and
// р..я (224..239) become their cp1251 codes; every other byte is kept.
std::string DosLettersToWin(std::string_view s);

// Case folding of cp1251 text (Latin and Cyrillic), for name comparison without case.
std::string UpperCp1251(std::string_view s);
std::string LowerCp1251(std::string_view s);

}  // namespace vd::rtl
