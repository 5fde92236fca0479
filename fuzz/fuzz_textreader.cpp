// Text files of any content through the line reader and the number readers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/rtl/rtl.h"

namespace {

std::string ScratchFile() {
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/vd_fuzz_textreader." +
           std::to_string(::getpid());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace vd::rtl;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Number readers straight on the bytes: any outcome but a crash is acceptable, and a
    // reported success must agree with the plain reader.
    if (auto v = TryValReal(bytes); v && ValReal(bytes) != *v && !(*v != *v)) __builtin_trap();
    if (auto v = TryValInt(bytes); v && ValInt(bytes) != *v) __builtin_trap();
    (void)Str(ValReal(bytes), 9, 3);
    (void)ExpStr(ValReal(bytes), 23);

    const std::string path = ScratchFile();
    WriteAll(path, bytes);
    {
        TextReader r(path);
        std::size_t lines = 0;
        while (!r.Eof() && lines < 100000) {
            switch (lines % 4) {
                case 0: {
                    const std::string l = r.ReadLine(20);
                    if (l.size() > 20) __builtin_trap();
                    break;
                }
                case 1:
                    (void)r.ReadInt();
                    break;
                case 2:
                    (void)r.ReadReal();
                    break;
                default: {
                    const std::string l = r.ReadLine();
                    if (l.find('\n') != std::string::npos) __builtin_trap();
                }
            }
            ++lines;
        }
        if (lines < 100000 && (!r.Eof() || !r.ReadLine().empty())) __builtin_trap();
    }
    std::remove(path.c_str());
    return 0;
}
