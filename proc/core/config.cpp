/*
 * Loads the program's settings from the text files of "space" into ProcState at start and writes
 * them back at exit. The files carry no field names: a value is known by its line, so
 * ReadConfiguration and WriteConfiguration must keep the same line order. StartUpConfiguration
 * reads first, then sweeps leftover temporaries, then prepares the documents folder, because the
 * later steps use or replace what was read. Errors travel as exceptions, and a failed read can
 * leave ProcState partly filled.
 */
#include "proc/core/config.h"

#include <cerrno>
#include <system_error>

#include "platform/rtl/rtl.h"
#include "proc/core/method.h"
#include "proc/core/suitability.h"

namespace vd::proc {

namespace {

// The last line gets its CR LF too, and an empty string still makes a line, which keeps the lines
// after it in place.
std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

}  // namespace

fs::path SpaceFile(const fs::path& workDir, std::string_view name) {
    // Method names come from "metod" and the method window: checked as names of "space".
    return rtl::EntryOf(workDir / "space", name);
}

void RewriteTextFile(const fs::path& file, const std::vector<std::string>& lines,
                     rtl::Durability durability, std::string_view changeKind) {
    rtl::ReplaceFileAtomically(file, JoinCrLf(lines), durability, false, changeKind);
}

PictureFormats ParsePictFormats(std::string_view line) {
    // A plain substring search: order and separators do not matter, so "gif, bmp" sets Gif and
    // Bmp. A line with none of the names turns all three off.
    PictureFormats f;
    f.Bmp = line.find("bmp") != std::string_view::npos;
    f.Jpg = line.find("jpg") != std::string_view::npos;
    f.Gif = line.find("gif") != std::string_view::npos;
    return f;
}

std::string PictFormatsLine(const PictureFormats& f) {
    // Joined without separators, as in "bmpgif", which ParsePictFormats reads back; no format
    // chosen gives an empty line.
    std::string s;
    if (f.Bmp) s += "bmp";
    if (f.Jpg) s += "jpg";
    if (f.Gif) s += "gif";
    return s;
}

void ReadConfiguration(ProcState& st, const fs::path& workDir) {
    const std::string work = rtl::Cp1251NameOf(workDir);
    // Tested before anything is stored, so a folder name too long for the field throws with st
    // untouched.
    if (work.size() > decltype(st.files.WorkDir)::Capacity)
        throw rtl::InOutError(workDir.string(), ENAMETOOLONG, "working folder");
    st.files.WorkDir = work;
    {
        rtl::TextReader r(SpaceFile(workDir, "part"));
        st.files.CalibFileName = r.ReadLine(8);
    }
    {
        rtl::TextReader r(SpaceFile(workDir, "pictfms"));
        st.pictures = ParsePictFormats(r.ReadLine());
    }
    {
        rtl::TextReader r(SpaceFile(workDir, "metod"));
        // The line number is the channel number, 1 to 4; WriteConfiguration writes them in the
        // same order.
        for (int ch = 1; ch <= 4; ++ch) st.files.ChannelMethods[ch] = r.ReadLine(12);
    }
    ReadTreatDat(st, SpaceFile(workDir, "treat.dat"));
    {
        const fs::path filesDat = SpaceFile(workDir, "files.dat");
        rtl::TextReader r(filesDat);
        st.files.DataDir = r.ReadLine(255);
        st.files.ChromFileName = r.ReadLine(80);
        // The folder may be anywhere the chooser can go, the file is an entry of it; neither
        // may hold a byte that cuts or splits it.
        if (!rtl::IsCleanPath(st.files.DataDir.str()) ||
            (!st.files.ChromFileName.empty() && !rtl::IsPlainName(st.files.ChromFileName.str())))
            throw rtl::InOutError(filesDat.string(), rtl::InOutError::BadName, "read");
    }
    // Must follow ReadTreatDat, which fills the method; done earlier, the defaults could be
    // overwritten by a 0 from the file.
    if (st.method.RefPeakNo == 0) st.method.RefPeakNo = 1;
    if (st.method.StdPeakNo == 0) st.method.StdPeakNo = 1;
    st.DeadTimeMin = ReadDeadTime(workDir);
}

bool PrepareDocumentsFolder(ProcState& st, const fs::path& workDir) {
    fs::path doc = rtl::VdDocDir();
    // The folder's existence is the only mark of an earlier run. When it is there, the data folder
    // and file name read from "files.dat" stay as they are.
    if (auto found = rtl::FindPath(doc); found && fs::is_directory(*found)) return false;
    std::error_code ec;
    fs::create_directories(doc, ec);
    if (ec) throw rtl::InOutError(doc.string(), ec.value(), "mkdir");
    fs::path picture = rtl::Resolve(workDir / "doc" / "lab3.gif");
    rtl::ReplaceFileAtomically(doc / "lab3.gif", rtl::ReadAll(picture), rtl::Durability::Derived);
    // Replaces what ReadConfiguration loaded, so this method has to run after it.
    st.files.DataDir = rtl::Cp1251NameOf(workDir / "data" / "samples");
    st.files.ChromFileName = "H5a.hrm";
    return true;
}

namespace {
// Temporaries of replacements a killed run left in the folders this program writes.
void RemoveLeftovers(const ProgramFiles& files, const fs::path& workDir) {
    // One moment serves all the folders, so every leftover is judged against the same time.
    const auto now = fs::file_time_type::clock::now();
    for (const fs::path& dir :
         {workDir, rtl::Resolve(workDir / "space"), rtl::Resolve(DataDirPath(files))})
        rtl::RemoveLeftoverTemporaries(dir, now);
    // the pictures and protocols of a run go to the documents folder of drive C:
    if (auto doc = rtl::FindPath(rtl::VdDocDir()); doc && fs::is_directory(*doc))
        rtl::RemoveLeftoverTemporaries(*doc, now);
}
}  // namespace

bool StartUpConfiguration(ProcState& st, const fs::path& workDir) {
    ReadConfiguration(st, workDir);
    // Needs the data folder just read, and comes before PrepareDocumentsFolder, which may point
    // DataDir at the samples. The sweep thus covers the folder that "files.dat" named.
    RemoveLeftovers(st.files, workDir);
    bool first = PrepareDocumentsFolder(st, workDir);
    st.view.HelpTopic = HelpStart;
    st.view.ViewState = ViewNothing;
    return first;
}

// The files are replaced one after another, not as a set: if one of them throws, those before it
// are already new and those after it keep their old contents.
void WriteConfiguration(const ProcState& st, const fs::path& workDir) {
    RewriteTextFile(SpaceFile(workDir, "part"), {st.files.CalibFileName.str()},
                    rtl::Durability::Flush);
    RewriteTextFile(SpaceFile(workDir, "pictfms"), {PictFormatsLine(st.pictures)},
                    rtl::Durability::Flush);
    std::vector<std::string> metod;
    // An empty method name still takes its line, so the channels after it do not move up.
    for (int ch = 1; ch <= 4; ++ch) metod.push_back(st.files.ChannelMethods[ch].str());
    RewriteTextFile(SpaceFile(workDir, "metod"), metod, rtl::Durability::Flush);
    WriteTreatDat(st, SpaceFile(workDir, "treat.dat"));
    RewriteTextFile(SpaceFile(workDir, "files.dat"),
                    {st.files.DataDir.str(), st.files.ChromFileName.str()}, rtl::Durability::Flush);
    // Written only once a dead time was given: an installation that never uses it keeps no
    // file for it.
    if (ReadDeadTime(workDir) != SaneDeadTime(st.DeadTimeMin)) WriteDeadTime(workDir, st.DeadTimeMin);
}

}  // namespace vd::proc
