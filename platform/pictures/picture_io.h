// Helpers shared by the encoders and decoders of this folder only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pictures/pictures.h"

namespace vd::pictures::detail {

[[noreturn]] void Bad(const fs::path& name, const std::string& what);
void CheckSize(long w, long h, const fs::path& name, const char* format);
void CheckWritable(const Bitmap& b, const fs::path& name, const char* format);
std::vector<uint8_t> ReadFileBytes(const fs::path& p);
void WriteFileBytes(const fs::path& p, const std::vector<uint8_t>& bytes);

}  // namespace vd::pictures::detail
