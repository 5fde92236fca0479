// What the fuzz targets share: one scratch folder per fuzz process and the failed-check trap.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vd::fuzz {

// $TMPDIR/vd_fuzz_<name>.<pid>, made on first use and removed when the process ends, so long
// runs leave nothing behind.
inline const std::filesystem::path& Scratch(const char* name) {
    struct Folder {
        std::filesystem::path path;
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder{[name] {
        const char* base = std::getenv("TMPDIR");
        std::filesystem::path p = std::filesystem::path(base && *base ? base : "/tmp") /
                                  ("vd_fuzz_" + std::string(name) + "." + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }()};
    return folder.path;
}

// The scratch folder as a working folder: with its space/ beside it.
inline const std::filesystem::path& ScratchSite(const char* name) {
    static const std::filesystem::path& dir = [name]() -> const std::filesystem::path& {
        const std::filesystem::path& d = Scratch(name);
        std::filesystem::create_directories(d / "space");
        return d;
    }();
    return dir;
}

// A broken invariant stops the run where the fuzzer sees it.
inline void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace vd::fuzz
