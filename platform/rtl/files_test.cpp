/*
 * Checks the text, word and record files, the atomic replacement, the file errors and the date
 * texts of files.h on real files. A file test makes its own temporary folder, writes raw bytes
 * there, runs the operation and compares the resulting bytes, sizes, modes or times. Errors are
 * caught as InOutError and judged by their code and text. The program defines its own fsync, whose
 * process-wide counter tells a replacement that waits for the disk from one that does not. Some
 * tests also need a second process, a second thread, or a FIFO and a socket in place of a file.
 */
#include "files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "paths.h"
#include "tests/support/testsupport.h"

namespace {
// Grows over the whole run and is never reset, so a test takes the value before and after its own
// call and compares the difference. Atomic, so calls from several threads are all counted.
std::atomic<int> fsyncCalls{0};
}  // namespace

// Counts the waits for the disk of the code under test; the call still reaches the kernel.
extern "C" int fsync(int fd) {
    ++fsyncCalls;
    // Goes to the kernel by number, because calling fsync here would call this very function again
    // without end. On failure syscall returns -1 and sets errno, so the caller sees an error just
    // as from the library's fsync.
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace vd::rtl {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

TEST(TextFiles, LinesEndInLfOrCrLfAndTheLastMayBeOpen) {
    TempDir t;
    const auto p = t / "a.txt";
    // Six lines: a lone CR is not an ending and stays inside "mid\rcr", the CR LF pair after
    // "three" gives an empty line, and "last" has no ending at all.
    WriteBytes(p, "one\r\ntwo\nthree\r\n\r\nmid\rcr\r\nlast");
    TextReader r(p);
    const char* expected[] = {"one", "two", "three", "", "mid\rcr", "last"};
    for (const char* e : expected) {
        ASSERT_FALSE(r.Eof());
        EXPECT_EQ(r.ReadLine(), e);
    }
    EXPECT_TRUE(r.Eof());
    EXPECT_EQ(r.ReadLine(), "");  // past the end
    // The empty line counts, and no extra line appears after the unterminated one.
    EXPECT_EQ(ReadLines(p).size(), 6u);
}

TEST(TextFiles, CapacityCutsTheLineAndSkipsItsRest) {
    TempDir t;
    const auto p = t / "a.txt";
    WriteBytes(p, "abcdefgh\r\n12\r\n" + std::string(200000, 'x') + "\r\nend\r\n");
    TextReader r(p);
    // The five characters after "abc" are dropped with the line's ending, so the next read starts
    // at "12" and not at "def".
    EXPECT_EQ(r.ReadLine(3), "abc");
    EXPECT_EQ(r.ReadLine(3), "12");
    // A huge line is bounded even without a capacity, and the next line is intact.
    EXPECT_EQ(r.ReadLine().size(), 64u * 1024);
    // A capacity of 0 returns nothing but still takes the whole line "end", which is why the file
    // is at its end afterwards.
    EXPECT_EQ(r.ReadLine(0), "");
    EXPECT_TRUE(r.Eof());
}

TEST(TextFiles, NumbersPerLineReadAsZeroWhenMalformed) {
    TempDir t;
    const auto p = t / "n.txt";
    // The leading space and the four-digit exponent are accepted: 1.23456 times 10 to the 5th is
    // 123456. "3,5" has a decimal comma and the next line is empty, so both read as 0.
    WriteBytes(p, "42\r\n 1.23456000000000E+0005\r\n3,5\r\n\r\n-7");
    TextReader r(p);
    EXPECT_EQ(r.ReadInt(), 42);
    EXPECT_DOUBLE_EQ(r.ReadReal(), 123456.0);
    EXPECT_EQ(r.ReadReal(), 0.0);
    EXPECT_EQ(r.ReadInt(), 0);
    EXPECT_EQ(r.ReadInt(), -7);
    // Past the end the line is "" and so the number is 0, the same as for a line holding 0; only
    // Eof() tells them apart.
    EXPECT_EQ(r.ReadInt(), 0);  // past the end
}

TEST(TextFiles, WritingUsesCrLfAndAppends) {
    TempDir t;
    const auto p = t / "w.txt";
    {
        TextWriter w(p);
        // Three cp1251 bytes that are not valid UTF-8: they must reach the disk unconverted.
        w.WriteLine("\xCF\xF0\xE8");
        w.Write("a");
        // Ends the line begun by Write: "a" and then the ending alone make one line, "a\r\n".
        w.WriteLine("");
        w.Close();
    }
    {
        TextWriter w(p, TextWriter::Mode::Append);
        w.WriteLine("b");
    }  // the destructor closes too
    EXPECT_EQ(ReadBytes(p), "\xCF\xF0\xE8\r\na\r\nb\r\n");
    // An empty element still gets its CR LF, so the two elements become "x\r\n" and "\r\n". The
    // three lines written before are gone, since WriteLines replaces the content.
    WriteLines(p, {"x", ""});
    EXPECT_EQ(ReadAll(p), "x\r\n\r\n");
}

TEST(TextFiles, BinaryGarbageReadsWithoutFailing) {
    TempDir t;
    const auto p = t / "g.bin";
    std::string g;
    // 7919 is odd, so any 256 steps in a row run through all 256 byte values once, zero and LF
    // among them. The largest product, about 792 million, fits an int.
    for (int i = 0; i < 100000; ++i) g += static_cast<char>((i * 7919) % 256);
    WriteBytes(p, g);
    TextReader r(p);
    std::size_t total = 0, lines = 0;
    while (!r.Eof()) total += r.ReadLine().size() + 1, ++lines;
    // 100000 bytes hold 390 full rounds of 256 values with one LF in each, far above the bound.
    EXPECT_GT(lines, 100u);
    // The loop adds one per line for its ending. A last line without an ending is counted one too
    // many, hence the + 1; a larger total would mean bytes returned twice.
    EXPECT_LE(total, g.size() + 1);
}

TEST(FileErrors, CarryTheFileNameAndSystemText) {
    TempDir t;
    // The folder itself is missing, so creating the file fails with ENOENT just as reading it
    // does.
    const auto missing = t / "no" / "such.txt";
    const struct {
        const char* what;
        std::function<void()> op;
        int code;
    } cases[] = {
        {"read missing", [&] { TextReader r(missing); }, ENOENT},
        {"write into missing folder", [&] { TextWriter w(missing); }, ENOENT},
        {"words of missing", [&] { WordFile f(missing, WordFile::Mode::Read); }, ENOENT},
        {"records of missing", [&] { RecordFile f(missing); }, ENOENT},
        {"read a folder", [&] { TextReader r(t.path()); }, EISDIR},
        {"time of missing", [&] { GetFileTime(missing); }, ENOENT},
        {"whole missing", [&] { ReadAll(missing); }, ENOENT},
    };
    for (const auto& c : cases) {
        try {
            c.op();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const InOutError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.what;
            EXPECT_FALSE(e.FileName().empty()) << c.what;
            // Ties what() to its parts, so a change in the message's layout must be made together
            // with this line.
            EXPECT_EQ(std::string(e.what()),
                      e.OperationText() + " " + e.FileName() + ": " + e.SystemText())
                << c.what;
        }
    }
    try {
        TextReader r(missing);
        ADD_FAILURE() << "no error";
    } catch (const InOutError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Открытие файла " + missing.string() + ": Нет такого файла или папки");
    }
}

// Every text of a file error is Russian: the failures a user meets, one text each, and the
// operations the programs name.
TEST(FileErrors, SpeakRussian) {
    // A text passes when it has no ASCII letter and at least one byte from 0xD0 up, where the
    // UTF-8 lead bytes of Russian letters (0xD0, 0xD1) lie. Digits, spaces and punctuation are let
    // through; an empty text fails.
    auto russian = [](const std::string& t) {
        bool cyrillic = false;
        for (unsigned char c : t) {
            if (std::isalpha(c)) return false;
            cyrillic = cyrillic || c >= 0xD0;
        }
        return cyrillic;
    };
    const int read = InOutError::ReadPastEnd, format = InOutError::BadFormat;
    const int codes[] = {ENOENT, EACCES, EPERM, ENOSPC, EEXIST,       EISDIR, ENOTDIR,
                         EROFS,  EMFILE, ELOOP, EFBIG,  ENAMETOOLONG, EBUSY,  EIO,
                         EINVAL, EILSEQ, EXDEV, EDQUOT, ENOTEMPTY,    read,   format};
    std::set<std::string> texts;
    for (int code : codes) {
        const std::string t = InOutError("f", code).SystemText();
        EXPECT_TRUE(russian(t)) << code << ": " << t;
        texts.insert(t);
    }
    // The set drops repeats, so equal sizes mean that no two of these codes share a text.
    EXPECT_EQ(texts.size(), std::size(codes));
    EXPECT_EQ(InOutError("f", ENOENT).SystemText(), "Нет такого файла или папки");
    // These two codes share one text on purpose of the table above: ENFILE added to it would break
    // the count of distinct texts.
    EXPECT_EQ(InOutError("f", EMFILE).SystemText(), InOutError("f", ENFILE).SystemText());
    // A code without a text of its own is shown by its number.
    EXPECT_EQ(InOutError("f", 9999).SystemText(), "Ошибка ввода-вывода 9999");

    // Several operations may share a text, as "read" and "read workbook" do. An empty or unknown
    // operation falls back to the plain "Файл", so the message still reads as a sentence.
    const struct {
        const char* op;
        const char* text;
    } ops[] = {
        {"read", "Чтение файла"},
        {"rename", "Переименование файла"},
        {"mkdir", "Создание папки"},
        {"change folder", "Переход в папку"},
        {"read workbook", "Чтение файла"},
        {"", "Файл"},
        {"frobnicate", "Файл"},
        {"chromatogram layout", "Чтение хроматограммы"},
    };
    for (const auto& o : ops) {
        const InOutError e("/c/autoexec.bat", ENOENT, o.op);
        EXPECT_EQ(e.OperationText(), o.text) << o.op;
        EXPECT_EQ(std::string(e.what()),
                  std::string(o.text) + " /c/autoexec.bat: Нет такого файла или папки");
    }
}

TEST(WordFiles, LittleEndianWordsWithSeekTruncateAndAppend) {
    TempDir t;
    const auto p = t / "w.hrm";
    {
        WordFile f(p, WordFile::Mode::Create);
        // Covers both signs and both ends of the range. Low byte first, -2 becomes FE FF, 0x1234
        // becomes 34 12 and -32768 becomes 00 80.
        const int16_t words[] = {1, -2, 0x1234, -32768, 32767};
        f.Write(words, 5);
        EXPECT_EQ(f.SizeWords(), 5);
        EXPECT_EQ(f.Position(), 5);
        f.Close();
    }
    // The length 10 is given because the bytes contain zeros, at which a plain C string would end.
    EXPECT_EQ(ReadBytes(p), std::string("\x01\x00\xFE\xFF\x34\x12\x00\x80\xFF\x7F", 10));
    {
        WordFile f(p, WordFile::Mode::ReadWrite);
        f.Seek(2);
        EXPECT_EQ(f.Read(), 0x1234);
        f.Seek(1);
        // Overwrites word 1 alone; the word 0x1234 after it must survive, as the read below
        // confirms.
        f.Write(int16_t{300});
        f.Seek(3);
        // The position is 3, so words 0 to 2 stay and the last two of the five go.
        f.Truncate();
        EXPECT_EQ(f.SizeWords(), 3);
        f.Seek(0);
        f.Append(-1);  // at the end whatever the position
        EXPECT_EQ(f.SizeWords(), 4);
        f.Seek(0);
        int16_t all[4];
        f.Read(all, 4);
        EXPECT_EQ(all[0], 1);
        EXPECT_EQ(all[1], 300);
        EXPECT_EQ(all[2], 0x1234);
        EXPECT_EQ(all[3], -1);
        // The four words read have moved the position to the end, so one more read has nothing to
        // take.
        EXPECT_THROW(f.Read(), InOutError);
    }
    // Create empties an existing file.
    WordFile again(p, WordFile::Mode::Create);
    EXPECT_EQ(again.SizeWords(), 0);
}

TEST(WordFiles, ReadingPastTheEndOrAnOddByteFails) {
    TempDir t;
    const auto p = t / "odd.hrm";
    // One word, 05 00 = 5, and a stray byte 07. The explicit length keeps the zero byte in the
    // string.
    WriteBytes(p, std::string("\x05\x00\x07", 3));
    WordFile f(p, WordFile::Mode::Read);
    EXPECT_EQ(f.SizeWords(), 1);  // the odd byte is no word
    EXPECT_EQ(f.Read(), 5);
    try {
        f.Read();
        ADD_FAILURE() << "read past the end";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.Code(), InOutError::ReadPastEnd);
    }
    EXPECT_EQ(f.Position(), 1);                     // a failed read does not move
    EXPECT_THROW(f.Write(int16_t{1}), InOutError);  // opened for reading only
}

TEST(WordFiles, AppendReplacesAStrayOddByte) {
    TempDir t;
    const auto p = t / "odd.hrm";
    WriteBytes(p, std::string("\x05\x00\x07", 3));
    {
        WordFile f(p, WordFile::Mode::ReadWrite);
        // Goes to byte 2, the first word boundary past the whole words, and so over the stray 07.
        // Written after it instead, the new word would lie across two word positions.
        f.Append(0x0102);
    }
    EXPECT_EQ(ReadBytes(p), std::string("\x05\x00\x02\x01", 4));
}

TEST(RecordFiles, LastRecordIsReadAsFarAsItGoes) {
    TempDir t;
    const auto p = t / "r.hrm";
    std::string bytes(4096 * 2 + 100, '\0');
    // Fills record k with the value k + 1: bytes 0 to 4095 hold 1, the next 4096 hold 2 and the
    // final 100 hold 3. A record read from the wrong place shows at once.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i / 4096 + 1);
    WriteBytes(p, bytes);
    RecordFile f(p);
    unsigned char buf[4096];
    // The second 0 checks that reading again at the end keeps answering 0.
    const std::size_t expected[] = {4096, 4096, 100, 0, 0};
    for (std::size_t k = 0; k < 5; ++k) {
        ASSERT_EQ(f.ReadRecord(buf), expected[k]) << k;
        // For an empty read buf holds no new data, and the index expected[k] - 1 would wrap round.
        if (expected[k]) {
            EXPECT_EQ(buf[0], k + 1);
            EXPECT_EQ(buf[expected[k] - 1], k + 1);
        }
    }
}

TEST(FileTimes, KeptAcrossARewriteToTheNanosecond) {
    TempDir t;
    const auto p = t / "h.hrm";
    WriteBytes(p, "old");
    // 400 days back, so a time left at "now" cannot pass for the kept one; the comparison is
    // exact, so a time rounded to seconds would fail too.
    const auto stamp = std::filesystem::file_time_type::clock::now() -
                       std::chrono::hours(24 * 400) + std::chrono::nanoseconds(123456789);
    SetFileTime(p, stamp);
    EXPECT_EQ(GetFileTime(p), stamp);
    {
        KeepFileTime keep(p);
        ReplaceFileAtomically(p, "new content", Durability::Flush);
        // Must come after the replacement: the rename puts a new file with its own time under the
        // name, and the old time has to be set on that one.
        keep.Restore();
    }
    EXPECT_EQ(ReadBytes(p), "new content");
    EXPECT_EQ(GetFileTime(p), stamp);
    {
        KeepFileTime keep(p);  // restored by the destructor
        WriteAll(p, "third");
    }
    EXPECT_EQ(GetFileTime(p), stamp);
}

// Only what the user cannot make again waits for the disk (the file, its backup, the folder);
// a derived file is replaced just as whole, backup included, without a single fsync.
TEST(AtomicReplacement, OnlyDurableReplacementsWaitForTheDisk) {
    TempDir t;
    const struct {
        Durability durability;
        bool keepBak;
        int fsyncs;
    } cases[] = {
        {Durability::Flush, false, 2},
        {Durability::Flush, true, 3},
        {Durability::Derived, false, 0},
        {Durability::Derived, true, 0},
    };
    for (const auto& c : cases) {
        const auto p = t / "f.txt";
        WriteBytes(p, "old");
        // Taken after the old file is written, so the difference covers the replacement alone.
        const int before = fsyncCalls;
        ReplaceFileAtomically(p, "new", c.durability, c.keepBak);
        EXPECT_EQ(fsyncCalls - before, c.fsyncs) << c.keepBak;
        EXPECT_EQ(ReadBytes(p), "new");
        if (c.keepBak) {
            EXPECT_EQ(ReadBytes(t / "f.txt.bak"), "old");
        }
        // Lets the next case start without a backup. Removing a file that is not there is no
        // error, which the cases without a backup rely on.
        std::filesystem::remove(t / "f.txt.bak");
    }
    // A limit one hour ahead makes even a fresh temporary old enough to be removed, so 0 means
    // that the replacements left none.
    EXPECT_EQ(RemoveLeftoverTemporaries(
                  t.path(), std::filesystem::file_time_type::clock::now() + std::chrono::hours(1)),
              0);
}

// The start of a file copied byte for byte wherever the kernel can or cannot copy it (the
// same file system; a memory file system, where the kernel's copy refuses another device).
TEST(AtomicReplacement, CopiesTheStartOfAFileExactly) {
    TempDir t;
    std::string bytes(300001, '\0');
    // The product is taken before the shift: i = 1 gives 7919 >> 3 = 989, stored as its low byte
    // 221.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7919 >> 3);
    const auto src = t / "src.hrm";
    WriteBytes(src, bytes);
    std::vector<std::filesystem::path> folders{t.path()};
    struct stat here {};
    struct stat shm {};
    // The second folder joins only when it exists, lies on another device and can be written;
    // otherwise the test runs in the temporary folder alone.
    if (::stat("/dev/shm", &shm) == 0 && ::stat(t.path().c_str(), &here) == 0 &&
        here.st_dev != shm.st_dev && ::access("/dev/shm", W_OK) == 0)
        folders.push_back("/dev/shm");
    for (const auto& folder : folders) {
        // Nothing, less than a disk block, one byte over 64 KiB and the whole file: lengths off
        // the block boundaries show a copy not cut to length.
        for (int64_t n : {int64_t(0), int64_t(40), int64_t(65537), int64_t(bytes.size())}) {
            // The process number keeps parallel runs apart in the shared folder. Commit is not
            // called, so the target never appears and the temporary goes at the end of the round.
            AtomicFile out(folder / ("vd-copy-" + std::to_string(::getpid())), Durability::Derived);
            CopyFileStart(src, out.Descriptor(), n, out.TempPath());
            EXPECT_EQ(ReadBytes(out.TempPath()), bytes.substr(0, std::size_t(n))) << folder << n;
        }
        AtomicFile out(folder / "vd-short", Durability::Derived);
        try {
            CopyFileStart(src, out.Descriptor(), int64_t(bytes.size()) + 1, out.TempPath());
            ADD_FAILURE() << "a source shorter than asked passed";
        } catch (const InOutError& e) {
            EXPECT_EQ(e.Code(), InOutError::ReadPastEnd);
        }
    }
    ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
    AtomicFile out(t / "x", Durability::Derived);
    EXPECT_THROW(CopyFileStart(t / "fifo", out.Descriptor(), 1, out.TempPath()), InOutError);
}

TEST(AtomicReplacement, KeepsABackupAndNeverLosesTheOldFile) {
    TempDir t;
    const auto p = t / "tabl.txt";
    WriteBytes(p, "v1");
    ReplaceFileAtomically(p, "v2", Durability::Flush, true);
    EXPECT_EQ(ReadBytes(p), "v2");
    EXPECT_EQ(ReadBytes(t / "tabl.txt.bak"), "v1");
    {
        // This form drops the extension: tabl.txt is kept as tabl.bak, so the earlier tabl.txt.bak
        // stays as it was.
        AtomicFile a(p, Durability::Flush, AtomicFile::Backup::ReplaceExtension);
        EXPECT_TRUE(IsTemporaryName(a.TempPath().filename().string()));
        // The temporary must share the target's folder, since a rename cannot cross file systems.
        EXPECT_EQ(a.TempPath().parent_path(), t.path());
        TextWriter w(a);
        w.Write("v3");
        // The writer may still hold text in its buffer, so it is closed before Commit puts the
        // file under the target's name.
        w.Close();
        a.Commit();
    }
    EXPECT_EQ(ReadBytes(p), "v3");
    EXPECT_EQ(ReadBytes(t / "tabl.bak"), "v2");
    {
        AtomicFile a(p, Durability::Flush);  // abandoned: the temporary file goes, the target stays
        WriteAll(a.TempPath(), "never");
    }
    EXPECT_EQ(ReadBytes(p), "v3");
    // tabl.txt, tabl.txt.bak and tabl.bak; a temporary left by the abandoned replacement would
    // make it four.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path()),
                            std::filesystem::directory_iterator()),
              3);
    // A target that cannot be replaced (a non-empty folder is in its place) reports the
    // failure and leaves what was there.
    std::filesystem::create_directories(t / "busy" / "x");
    EXPECT_THROW(ReplaceFileAtomically(t / "busy", "data", Durability::Flush), InOutError);
    EXPECT_TRUE(std::filesystem::is_directory(t / "busy" / "x"));
}

TEST(AtomicReplacement, KeepsTheModeOfTheOldFile) {
    TempDir t;
    const auto p = t / "metod";
    ReplaceFileAtomically(p, "new", Durability::Flush);
    // The mask can only be read by setting another, so it is changed for a moment and put back on
    // the next line.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // With no old file to copy from, the mode is that of any newly created file: a mask of 022
    // gives 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    ReplaceFileAtomically(p, "again", Durability::Flush);
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The replacement is a new file, so 0640 is here only because it was carried over from the old
    // one.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Every name a fixed temporary of the original could take (a user's file, a link out of the
// folder) stays as it was; a target that is a link is rewritten where it points.
TEST(AtomicReplacement, NeverWritesAnotherFileAndRewritesALinkAtItsTarget) {
    namespace fs = std::filesystem;
    TempDir t;
    fs::create_directories(t / "site");
    fs::create_directories(t / "elsewhere");
    WriteBytes(t / "elsewhere" / "victim", "victim");
    WriteBytes(t / "site" / "z.hrm", "user's file");
    // A bait: writing through the name "z" would overwrite victim in the other folder.
    fs::create_symlink(t / "elsewhere" / "victim", t / "site" / "z");
    WriteBytes(t / "elsewhere" / "real.grd", "old");
    // A relative link counts from the folder it lies in, so this leads from site to elsewhere
    // whatever the current folder is.
    fs::create_symlink("../elsewhere/real.grd", t / "site" / "link.grd");

    ReplaceFileAtomically(t / "site" / "z.hrm", "replaced in place", Durability::Flush);
    {
        AtomicFile a(t / "site" / "link.grd", true, "z");  // the old form's name is ignored
        TextWriter w(a);
        w.Write("new");
        w.Close();
        a.Commit();
    }
    EXPECT_EQ(ReadBytes(t / "site" / "z.hrm"), "replaced in place");
    EXPECT_EQ(ReadBytes(t / "elsewhere" / "victim"), "victim");
    EXPECT_TRUE(fs::is_symlink(t / "site" / "z"));
    EXPECT_TRUE(fs::is_symlink(t / "site" / "link.grd"));
    EXPECT_EQ(ReadBytes(t / "elsewhere" / "real.grd"), "new");
    // The backup lies beside the real file and takes its name, not the link's.
    EXPECT_EQ(ReadBytes(t / "elsewhere" / "real.grd.bak"), "old");
    // In site z.hrm and the two links; in elsewhere victim, real.grd and its backup.
    EXPECT_EQ(ListFolder(t / "site", "*.*").size(), 3u);
    EXPECT_EQ(ListFolder(t / "elsewhere", "*.*").size(), 3u);
}

TEST(AtomicReplacement, ReadOnlyTargetIsRefusedAndOwnerIsKept) {
    TempDir t;
    const auto p = t / "H1a.hrm";
    WriteBytes(p, "protected");
    ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
    try {
        // A rename asks for write permission on the folder, not on the file, so the refusal has to
        // come from looking at the target's own mode. It is expected of the superuser as well,
        // whom the system itself would not stop.
        ReplaceFileAtomically(p, "lost", Durability::Flush);
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.Code(), EACCES);
    }
    EXPECT_EQ(ReadBytes(p), "protected");
    EXPECT_EQ(ListFolder(t.path(), "*.*").size(), 1u);

    // Only the superuser can give a file away; a user's own replacement is his anyway.
    if (::geteuid() != 0) return;
    // Write permission comes back first, or the replacement would be refused as above.
    ASSERT_EQ(::chmod(p.c_str(), 0664), 0);
    // Owner and group differ, so swapping the two would show.
    ASSERT_EQ(::chown(p.c_str(), 4321, 4322), 0);
    ReplaceFileAtomically(p, "kept owner", Durability::Flush);
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
}

// A run killed in the middle of a replacement leaves its temporary; the next start removes it,
// but not one a live replacement is writing, nor one made after that start.
TEST(AtomicReplacement, LeftoverTemporariesOfAKilledRunGoAtTheNextStart) {
    namespace fs = std::filesystem;
    TempDir t;
    WriteBytes(t / "H1a.hrm", "chromatogram");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Never deleted, since the destructor would remove the temporary. Leaving by _exit also
        // keeps the child from running the destructor of t, which belongs to the parent's test.
        AtomicFile* killed = new AtomicFile(t / "H1a.hrm", Durability::Flush);
        (void)::write(killed->Descriptor(), "half", 4);
        ::_exit(0);
    }
    int status = 0;
    // Waits until the child is gone and its descriptors are closed, so nothing holds its temporary
    // any more.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Made after the fork, so the child never had a copy of this descriptor.
    AtomicFile live(t / "H1a.hrm", Durability::Flush);
    // A second ahead, so both temporaries count as written before the start, and only being held
    // can spare the live one.
    const auto start = fs::file_time_type::clock::now() + std::chrono::seconds(1);
    int temporaries = 0;
    for (const auto& e : fs::directory_iterator(t.path()))
        temporaries += IsTemporaryName(e.path().filename().string());
    EXPECT_EQ(temporaries, 2);
    // The folder listing leaves both temporaries out, though the directory itself has them.
    EXPECT_EQ(ListFolder(t.path(), "*.*"), std::vector<std::string>{"H1a.hrm"});

    // Both temporaries are newer than this limit, so even the abandoned one stays.
    EXPECT_EQ(RemoveLeftoverTemporaries(t.path(), start - std::chrono::hours(1)), 0);
    EXPECT_EQ(RemoveLeftoverTemporaries(t.path(), start), 1);
    EXPECT_TRUE(fs::exists(live.TempPath()));
    EXPECT_EQ(ReadBytes(t / "H1a.hrm"), "chromatogram");
}

// Another program's start-up clean-up running while replacements are made takes none of the
// live temporaries, not even one caught between its creation and its lock.
TEST(AtomicReplacement, ACleanUpRunningMeanwhileTakesNoLiveTemporary) {
    namespace fs = std::filesystem;
    TempDir t;
    std::atomic<bool> done{false};
    std::thread cleaner([&] {
        // With the limit an hour ahead age protects nothing; a temporary survives only because its
        // replacement holds it.
        const auto later = fs::file_time_type::clock::now() + std::chrono::hours(1);
        while (!done) RemoveLeftoverTemporaries(t.path(), later);
    });
    int failures = 0;
    std::string first;
    for (int i = 0; i < 3000; ++i) {
        // Caught here because an exception leaving the test before join() would destroy a running
        // thread object, which ends the whole program.
        try {
            ReplaceFileAtomically(t / "stt.dat", std::to_string(i), Durability::Derived);
        } catch (const InOutError& e) {
            // Keeps the first message only, for the report after the loop.
            if (failures++ == 0) first = e.what();
        }
    }
    // Has to come before join(), which would otherwise wait for ever on the cleaner's loop.
    done = true;
    cleaner.join();
    EXPECT_EQ(failures, 0) << first;
    EXPECT_EQ(ReadBytes(t / "stt.dat"), "2999");
}

// Readers take regular files only: a FIFO must not hang the program, a device or socket must
// not be read as an empty or endless file.
TEST(FileErrors, ReadersRefuseWhatIsNotARegularFile) {
    namespace fs = std::filesystem;
    TempDir t;
    ASSERT_EQ(::mkfifo((t / "fifo.hrm").c_str(), 0644), 0);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock = (t / "sock.txt").string();
    // The path field of a socket address is a short fixed array. A strictly smaller size also
    // leaves room for the closing zero, already there from the zeroed structure.
    ASSERT_LT(sock.size(), sizeof addr.sun_path);
    std::copy(sock.begin(), sock.end(), addr.sun_path);
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The list has the read-write open and the replacement too: neither may open or replace such a
    // target.
    const std::function<void(const fs::path&)> readers[] = {
        [](const fs::path& p) { TextReader r(p); },
        [](const fs::path& p) { ReadAll(p); },
        [](const fs::path& p) { ReadLines(p); },
        [](const fs::path& p) { WordFile w(p, WordFile::Mode::Read); },
        [](const fs::path& p) { WordFile w(p, WordFile::Mode::ReadWrite); },
        [](const fs::path& p) { RecordFile r(p); },
        [](const fs::path& p) { ReplaceFileAtomically(p, "x", Durability::Flush); },
    };
    ::alarm(20);  // a reader that waits on the FIFO fails the test instead of hanging it
    for (const fs::path& p : {t / "fifo.hrm", t / "sock.txt", fs::path("/dev/null")}) {
        for (std::size_t k = 0; k < std::size(readers); ++k) {
            try {
                readers[k](p);
                ADD_FAILURE() << p << " reader " << k;
            } catch (const InOutError& e) {
                // The same code is wanted for all three kinds, not the system's own error, which
                // for opening a socket by name would be ENXIO on Linux.
                EXPECT_EQ(e.Code(), InOutError::NotRegular)
                    << p << " reader " << k << ": " << e.what();
            }
        }
    }
    ::alarm(0);
    ::close(s);
    EXPECT_EQ(InOutError("f", InOutError::NotRegular).SystemText(), "Это не обычный файл");
}

TEST(FileErrors, Cp1251NamesAreShownInUtf8) {
    const InOutError e("/site/\xcc\xe5\xf2\xee\xe4.trp", ENOENT);
    // FileName() gives the bytes back unchanged, so they can still open the file; only what()
    // converts, CC E5 F2 EE E4 becoming "Метод".
    EXPECT_EQ(e.FileName(), "/site/\xcc\xe5\xf2\xee\xe4.trp");
    EXPECT_EQ(std::string(e.what()), "Файл /site/Метод.trp: " + e.SystemText());
    // The same name already in UTF-8 must not be converted a second time.
    const InOutError u("/site/Метод.trp", ENOENT);
    EXPECT_EQ(std::string(u.what()), "Файл /site/Метод.trp: " + u.SystemText());
    EXPECT_EQ(InOutError("f", InOutError::ReadPastEnd).SystemText(), "Чтение за концом файла");
}

TEST(FileDates, DayMonthYearInLocalTime) {
    std::tm tm{};
    // Years count from 1900 and months from 0, so 2 is March. Noon keeps the date clear of
    // midnight.
    tm.tm_year = 2003 - 1900, tm.tm_mon = 2, tm.tm_mday = 5, tm.tm_hour = 12;
    // Leaves it to mktime to find out whether summer time applies on that day.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    EXPECT_EQ(DateDDMMYYYY(t), "05.03.2003");
    EXPECT_EQ(ShortDate(t), "05.03.03");
    const auto ft = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t));
    // The time is a whole number of seconds, so the way to a file time and back loses nothing.
    EXPECT_EQ(ToTimeT(ft), t);
    EXPECT_EQ(DateDDMMYYYY(ft), "05.03.2003");
    EXPECT_EQ(ShortDate(ft), "05.03.03");
}

}  // namespace
}  // namespace vd::rtl
