/*
 * Tests the audit log from the bottom up: known digests, one record to text and back, a log with
 * damaged lines, the records that file replacements leave, and the review against the files on
 * disk. The trail is process-wide, so the tests that need records set it through a scoped object,
 * and changes made outside that scope must leave none. The later tests compute their expected
 * hashes with Sha256Hex and so rest on the digests checked first.
 */
#include "audit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "files.h"
#include "tests/support/testsupport.h"

namespace vd::rtl {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// The trail of a test, taken away again at its end.
struct TrailInTest {
    explicit TrailInTest(const std::filesystem::path& log) {
        SetAuditTrail(AuditTrail{"vdtest", log, "tester"});
    }
    // The destructor also runs when a failed ASSERT returns from the test early; a trail left set
    // would go on recording the changes of later tests into this test's log.
    ~TrailInTest() { SetAuditTrail(std::nullopt); }
};

TEST(Sha256, KnownDigests) {
    // The lengths matter: 1000000 bytes are exactly 15625 blocks of 64, so the padding gets a
    // block to itself, and the empty input is padding alone.
    const struct {
        std::string in;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Two blocks: the padding does not fit behind 56 bytes.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.in), c.hex) << c.in.size();
    TempDir t;
    WriteBytes(t / "f", "abc");
    EXPECT_EQ(Sha256OfFile(t / "f"), cases[1].hex);
    EXPECT_EQ(Sha256OfFile(t / "none"), NoFileHash);
}

TEST(AuditRecord, AnyBytesOfAFieldComeBackAndAChangedLineIsRefused) {
    // User holds a tab and a backslash, File a line end and bytes above 0x7F. Unescaped, the tab
    // would split the field and the line end the record, and the backslash could read as the start
    // of an escape.
    const AuditRecord r{"2026-12-20T19:38:01Z", "vdproc", "a\tb\\c", "marking",
                        std::string(NoFileHash), std::string(64, 'f'),
                        "/data/\xCD\xE5\xF4\xF2\xFC/H1a.hrm\nx"};
    const std::string line = FormatAuditRecord(r);
    for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F || c == '\t') << int(c);
    const std::optional<AuditRecord> back = ParseAuditRecord(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->User, r.User);
    EXPECT_EQ(back->File, r.File);
    EXPECT_EQ(back->After, r.After);
    std::string changed = line;
    changed[30] ^= 1;
    EXPECT_FALSE(ParseAuditRecord(changed));
    EXPECT_FALSE(ParseAuditRecord(line.substr(0, line.size() - 1)));
    EXPECT_FALSE(ParseAuditRecord(""));
}

TEST(AuditLog, ALogCutInARecordIsReadAndAppendedToWhole) {
    TempDir t;
    const auto log = t / "audit.log";
    auto record = [](const std::string& file) {
        return AuditRecord{"2026-12-20T19:38:01Z", "vdproc", "u", "settings",
                           std::string(NoFileHash), Sha256Hex(file), "/w/" + file};
    };
    AppendAuditRecord(log, record("a"));
    AppendAuditRecord(log, record("b"));
    const std::string whole = ReadBytes(log);
    // Killed while writing the second record: its line is cut at every place in turn (only
    // its line end missing, it is whole and counts).
    const std::size_t firstEnd = whole.find('\n') + 1;
    // The first cut keeps one byte of the second record, and the bound stops short of the cut that
    // would lose only the line end, so each cut leaves a damaged line. Moving 7 bytes a turn
    // samples the places along the line.
    for (std::size_t cut = firstEnd + 1; cut + 1 < whole.size(); cut += 7) {
        WriteBytes(log, whole.substr(0, cut));
        AppendAuditRecord(log, record("c"));
        const AuditLog l = ReadAuditLog(log);
        // Records a and c survive and the stump of b is the one damaged line. Had c been joined to
        // the stump, both would be lost and only a would remain.
        ASSERT_EQ(l.Records.size(), 2u) << cut;
        EXPECT_EQ(l.Records[0].File, "/w/a");
        EXPECT_EQ(l.Records[1].File, "/w/c");
        EXPECT_EQ(l.Damaged, 1) << cut;
    }
    // Garbage and an overlong line among records are passed over too.
    WriteBytes(log, "junk\n" + std::string(100000, 'x') + "\n" + whole);
    const AuditLog l = ReadAuditLog(log);
    EXPECT_EQ(l.Records.size(), 2u);
    EXPECT_EQ(l.Damaged, 2);
    EXPECT_TRUE(ReadAuditLog(t / "none").Records.empty());
}

TEST(AuditLog, FlushedReplacementsAreRecordedWithTheirHashes) {
    TempDir t;
    const auto log = t / "audit.log";
    const auto f = t / "metod";
    ReplaceFileAtomically(f, "untracked", Durability::Flush);  // no trail yet
    {
        TrailInTest trail(log);
        ReplaceFileAtomically(f, "one", Durability::Flush, false, "method");
        // A derived file is replaced without a record, so the three replacements under the trail
        // are expected to leave two.
        ReplaceFileAtomically(t / "tabl.txt", "derived", Durability::Derived);
        AtomicFile a(t / "new.grd", Durability::Flush);
        WriteAll(a.TempPath(), "grd");
        a.Commit();
    }
    ReplaceFileAtomically(f, "after", Durability::Flush);
    const AuditLog l = ReadAuditLog(log);
    ASSERT_EQ(l.Records.size(), 2u);
    const AuditRecord& m = l.Records[0];
    EXPECT_EQ(m.Program, "vdtest");
    EXPECT_EQ(m.User, "tester");
    EXPECT_EQ(m.Kind, "method");
    EXPECT_EQ(m.File, AuditPathOf(f));
    EXPECT_EQ(m.Before, Sha256Hex("untracked"));
    EXPECT_EQ(m.After, Sha256Hex("one"));
    EXPECT_EQ(l.Records[1].Kind, "changed");
    EXPECT_EQ(l.Records[1].Before, NoFileHash);
    EXPECT_EQ(l.Records[1].After, Sha256Hex("grd"));
}

TEST(AuditReview, FilesChangedOrRemovedOutsideAreFlaggedNewestFirst) {
    TempDir t;
    const auto log = t / "audit.log";
    {
        TrailInTest trail(log);
        for (const char* name : {"kept", "edited", "removed"})
            ReplaceFileAtomically(t / name, "v1", Durability::Flush);
        // Gives kept a second record, so that its older one no longer matches the disk; that one
        // must stay unflagged, because only the newest record of a file is compared.
        ReplaceFileAtomically(t / "kept", "v2", Durability::Flush);
    }
    WriteBytes(t / "edited", "by hand");
    std::filesystem::remove(t / "removed");

    const AuditReview all = ReviewAuditLog(log);
    ASSERT_EQ(all.Entries.size(), 4u);
    EXPECT_EQ(all.FlaggedFiles, 2);
    const struct {
        const char* file;
        bool last, flagged;
    } expect[] = {{"kept", true, false},
                  {"removed", true, true},
                  {"edited", true, true},
                  {"kept", false, false}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(all.Entries[i].Record.File, AuditPathOf(t / expect[i].file)) << i;
        EXPECT_EQ(all.Entries[i].Last, expect[i].last) << i;
        EXPECT_EQ(all.Entries[i].Flagged, expect[i].flagged) << i;
    }
    const std::vector<std::string> lines = AuditReviewLines(all);
    // Four entry lines, then one line for each flagged file in the order of the entries, so
    // removed comes before edited. rfind with position 0 tests for a prefix.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4].rfind("Файла нет: ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5].rfind("Изменён вне системы: ", 0), 0u) << lines[5];

    const AuditReview one = ReviewAuditLog(log, AuditPathOf(t / "kept"));
    ASSERT_EQ(one.Entries.size(), 2u);
    EXPECT_EQ(one.FlaggedFiles, 0);
    EXPECT_EQ(one.Entries[0].Record.After, Sha256Hex("v2"));
    EXPECT_EQ(one.Entries[1].Record.After, Sha256Hex("v1"));
}

}  // namespace
}  // namespace vd::rtl
