// vdproc --batch FOLDER: every chromatogram under a folder processed as its own single run,
// several at a time, each in a private copy of the working folder's settings, the results
// collected into one document in the order of the files' paths.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "proc/headless/headless.h"

namespace vd::proc {

// The chromatograms under folder as the chooser lists them in each of its folders (regular
// files matching "*.hrm"), folders below it included, links neither listed nor followed;
// paths relative to folder, sorted.
std::vector<std::filesystem::path> ArchiveFiles(const std::filesystem::path& folder);

// A private working folder for one run: the working folder's own files and its "space" and
// "doc" folders copied (regular files and folders only), and a drive C: of its own, all in a
// fresh folder that the destructor removes.
class PrivateSite {
public:
    PrivateSite(const std::filesystem::path& workDir, const std::filesystem::path& under);
    ~PrivateSite();
    PrivateSite(const PrivateSite&) = delete;
    PrivateSite& operator=(const PrivateSite&) = delete;
    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Work() const { return root_ / "work"; }
    std::filesystem::path DriveC() const { return root_ / "c"; }

private:
    std::filesystem::path root_;
};

// The whole --batch command in the current folder as the site's working folder: results on
// out, progress and failures on err. The exit status is that of the worst failed file, 0 when
// every file was processed.
int RunBatch(const HeadlessArgs& args, std::ostream& out, std::ostream& err,
             const FrameSource& frames);

}  // namespace vd::proc
