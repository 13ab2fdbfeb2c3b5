// The recovery folder's files on both backends: records that read back whole
// or not at all, the private folder, the mark a live window holds, which
// records count as abandoned, and replacing a record whole.
#include "store_fixture.h"

#include "store/fs.h"
#include "store/recovery/files.h"
#include "store/recovery/record.h"
#include "store/recovery/writer.h"

#include <optional>

namespace store_test {
namespace {

// Sets each field sameRecord compares except kind, which keeps its default, so a field lost in
// encoding or decoding shows. The values are fixed: two calls give equal records, and a test can
// change one field and leave the rest alike.
RecoveryRecord aRecord() {
    RecoveryRecord record;
    record.notePath = "C:\\Users\\a\\Documents\\Vintrel Notes\\plan.md";
    // Lines that look like the record's own, and every byte value but zero.
    record.text = "text 5\nend 0000000000000000\n";
    // The counter is an int because an unsigned char would wrap from 255 back to 0 and never end
    // the loop.
    for (int byte = 1; byte < 256; ++byte) {
        record.text.push_back(static_cast<char>(byte));
    }
    record.writtenAt = 1797292700;
    // Signed over other bytes than the record's own text, so a decoder that worked the signature
    // out from the text would be caught.
    record.loaded = signatureOf("plan\n");
    record.heldInvalidUtf8 = true;
    record.keptCopy = "C:\\Users\\a\\Documents\\Vintrel Notes\\plan.md.bak";
    return record;
}

// Compares field by field; a field added to RecoveryRecord must be added here too, or the round
// trip passes without checking it.
bool sameRecord(const RecoveryRecord& a, const RecoveryRecord& b) {
    return a.kind == b.kind && a.notePath == b.notePath && a.text == b.text &&
           a.writtenAt == b.writtenAt && a.loaded == b.loaded &&
           a.heldInvalidUtf8 == b.heldInvalidUtf8 && a.keptCopy == b.keptCopy;
}

TEST(RecoveryRecordFormat, ReadsBackWhatWasWritten) {
    // Nearly all defaults: the empty path and text must survive as empty values, and the time of
    // -1 must keep its sign.
    RecoveryRecord untitled;
    untitled.writtenAt = -1;
    RecoveryRecord torn = aRecord();
    torn.kind = RecordKind::tornNote;
    torn.text.clear();
    for (const RecoveryRecord& record : {aRecord(), untitled, torn}) {
        const DecodedRecord decoded = decodeRecord(encodeRecord(record));
        ASSERT_EQ(decoded.reading, RecordReading::whole);
        EXPECT_TRUE(sameRecord(decoded.record, record));
    }
}

TEST(RecoveryRecordFormat, ACutOrAChangedByteNeverReadsAsWhole) {
    const std::string bytes = encodeRecord(aRecord());
    // Runs from the empty string up to one byte short of the whole, so even losing just the last
    // byte must be noticed.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_NE(decodeRecord(bytes.substr(0, length)).reading, RecordReading::whole)
            << "cut to " << length << " bytes";
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string changed = bytes;
        // Flipping one bit changes the byte whatever it was: 'a' becomes 'A' and a newline becomes
        // '*'. The result is often still plausible text, so a change of letter case alone must be
        // caught as well.
        changed[at] ^= 0x20;
        EXPECT_NE(decodeRecord(changed).reading, RecordReading::whole) << "byte " << at;
    }
    EXPECT_NE(decodeRecord(bytes + "x").reading, RecordReading::whole);
}

// Lengths as large as a number can be never reach past the bytes: in the
// fields before the text, read before any checksum says they are whole, or
// in the text's own, which only the whole record can tell.
TEST(RecoveryRecordFormat, ALengthPastTheEndNeverReadsAsWhole) {
    const std::string start = "Vintrel Notes recovery record\nversion 1\n";
    // Each field is a name with its value's length in bytes, then the value on a line of its own:
    // "loaded 4" is followed by the four bytes of "none", and "note 0" by an empty line. These
    // lengths are all right, so only the text's length added below can be at fault.
    const std::string fieldsBeforeText =
        "note 0\n\nwritten 1\n1\nloaded 4\nnone\ninvalid-utf8 2\nno\nkept-copy 0\n\n";
    // The first length is 2^64 - 1: adding 1 for the newline after the value wraps to 0 in 64
    // bits. The second is one less, so adding 2 wraps. A bounds check that adds before it compares
    // could let either through.
    for (const std::string& rest : {std::string("note 18446744073709551615\nhello\n"),
                                    std::string("note 18446744073709551614\n")}) {
        SCOPED_TRACE(rest);
        EXPECT_NE(decodeRecordHeader(start + rest).reading, RecordReading::whole);
        EXPECT_NE(decodeRecord(start + rest).reading, RecordReading::whole);
    }
    const std::string hugeText = start + fieldsBeforeText + "text 18446744073709551615\n";
    // The header reading covers the fields before the text and does not judge the text's length,
    // so it is whole here while the full reading of the same bytes is not.
    EXPECT_EQ(decodeRecordHeader(hugeText).reading, RecordReading::whole);
    EXPECT_NE(decodeRecord(hugeText).reading, RecordReading::whole);
    EXPECT_NE(decodeRecord(hugeText + "end 0000000000000000\n").reading, RecordReading::whole);
}

TEST(RecoveryRecordFormat, ALaterVersionIsToldApartFromDamage) {
    std::string later = encodeRecord(aRecord());
    // The new line has the same 10 bytes' length and the closing checksum is left as it was. The
    // version therefore has to be judged before the checksum, or a later version would read as
    // damaged.
    later.replace(later.find("version 1\n"), 10, "version 2\n");
    EXPECT_EQ(decodeRecord(later).reading, RecordReading::unknownVersion);
    later.replace(later.find("version 2\n"), 10, "version x\n");
    EXPECT_EQ(decodeRecord(later).reading, RecordReading::damaged);
}

TEST(ContentSignature, TellsApartTextsThatDifferAnywhere) {
    const std::string text(1000, 'a');
    const NoteSignature original = signatureOf(text);
    // Chosen for a hash that works in blocks: 7 ends the first eight bytes, 31 and 32 lie on
    // either side of a 32-byte boundary, and 999 is the last byte, among the 8 left over after 31
    // blocks of 32.
    for (const std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{31}, std::size_t{32},
                                 std::size_t{500}, std::size_t{999}}) {
        std::string changed = text;
        changed[at] = 'b';
        EXPECT_NE(signatureOf(changed), original) << "a byte changed at " << at;
    }
    EXPECT_NE(signatureOf(text + '\0'), original) << "a zero byte added";
    // Here the contents differ only in length, so the signature has to depend on the length and
    // not just on the byte values.
    EXPECT_NE(signatureOf(""), signatureOf(std::string(1, '\0')));
    EXPECT_EQ(signatureOf(text), original);
}

using RecoveryFolderTest = StoreTest;

TEST_F(RecoveryFolderTest, IsMadeWithItsParentsAndTakenAsItIsTheNextTime) {
    const fs::path folder = root / "AppData" / "Local" / "Vintrel Notes" / "Recovery";
    EXPECT_TRUE(fsCreatePrivateFolder(pathText(folder)).ok);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fsCreatePrivateFolder(pathText(folder)).ok);
}

TEST_F(RecoveryFolderTest, AFileInTheWayIsAFailure) {
    writeBytes(root / "Recovery", "in the way");
    const FsStatus made = fsCreatePrivateFolder(pathText(root / "Recovery"));
    EXPECT_FALSE(made.ok);
    EXPECT_EQ(made.code, errorAlreadyExists);
    EXPECT_EQ(readBytes(root / "Recovery"), "in the way");
}

TEST_F(RecoveryFolderTest, LiesInLocalAppDataElseInTheProfile) {
    // Copied into a string before the variable is changed, since the pointer getenv gives may not
    // outlast a change to the environment. An unset variable is kept as nullopt, apart from one
    // set to nothing.
    const std::optional<std::string> savedLocal =
        std::getenv("LOCALAPPDATA") ? std::optional<std::string>(std::getenv("LOCALAPPDATA"))
                                    : std::nullopt;
    setEnvironment("USERPROFILE", "C:\\Users\\ann");
    setEnvironment("LOCALAPPDATA", "D:\\Local");
    EXPECT_EQ(recoveryFolderPath(), "D:\\Local\\Vintrel Notes\\Recovery");
    setEnvironment("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(recoveryFolderPath(), "C:\\Users\\ann\\AppData\\Local\\Vintrel Notes\\Recovery");
    setEnvironment("USERPROFILE", std::nullopt);
    // With neither variable set there is no folder to name, and the answer is an empty path rather
    // than a relative one.
    EXPECT_EQ(recoveryFolderPath(), "");
    setEnvironment("LOCALAPPDATA", savedLocal);
}

using HeldFileTest = StoreTest;

TEST_F(HeldFileTest, IsHeldByOneHolderAtATimeAndGoesWithItsHolder) {
    const std::string path = pathText(root / "a.lock");
    FsHeldFile first = fsHoldFile(path);
    ASSERT_TRUE(first.status.ok);
    // The second holder is in the same process, so the mark has to shut out another hold of the
    // file, not merely another process.
    FsHeldFile second = fsHoldFile(path);
    EXPECT_FALSE(second.status.ok);
    EXPECT_EQ(second.status.code, errorSharingViolation);
    fsReleaseHeldFile(first);
    EXPECT_FALSE(fs::exists(root / "a.lock"));
    FsHeldFile third = fsHoldFile(path);
    EXPECT_TRUE(third.status.ok);
    // Lets go the way a holder that ended does, unlike the orderly release above, which also has
    // to remove the file.
    fsAbandonHeldFile(third);
    FsHeldFile fourth = fsHoldFile(path);
    EXPECT_TRUE(fourth.status.ok) << "a holder that ended holds nothing";
    fsReleaseHeldFile(fourth);
}

class RecordsTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        folder = root / "Recovery";
        ASSERT_TRUE(prepareRecoveryFolder(pathText(folder)).ok);
    }
    // The slots still held are released before the base fixture tears down. recordMayReplaceOld is
    // shared by all the tests, so it is put back here even when a failed assertion left a test
    // early.
    void TearDown() override {
        for (AbandonedRecord& record : taken) {
            releaseSlot(record.slot);
        }
        recordMayReplaceOld = [] { return true; };
        StoreTest::TearDown();
    }
    // Keeps the records in the fixture so that TearDown can release their slots however the test
    // ends. The copy returned is for looking at; releasing goes through taken.
    std::vector<AbandonedRecord> take() {
        taken = takeAbandonedRecords(pathText(folder));
        return taken;
    }
    fs::path folder;
    std::vector<AbandonedRecord> taken;
};

TEST_F(RecordsTest, OnlyRecordsNoLiveWindowHoldsAreTakenAndEachByOneTaker) {
    RecoverySlot live;
    ASSERT_TRUE(takeNewSlot(pathText(folder), live).ok);
    ASSERT_TRUE(writeRecord(pathText(folder), live.id, encodeRecord(aRecord())).ok);
    writeBytes(folder / "dead.vnrec", encodeRecord(aRecord()));
    writeBytes(folder / "restored.restoring", encodeRecord(aRecord()));
    // A damaged record is still taken, with readStatus ok because the file itself could be read;
    // only header.reading tells the damage.
    writeBytes(folder / "broken.vnrec", "broken");
    writeBytes(folder / "other.unreadable.txt", "set aside");
    writeBytes(folder / "plan.md.bak", "a kept copy");

    const std::vector<AbandonedRecord> found = take();
    std::vector<std::string> ids;
    for (const AbandonedRecord& record : found) {
        ids.push_back(record.slot.id);
        EXPECT_TRUE(record.readStatus.ok);
        EXPECT_EQ(record.wasBeingRestored, record.slot.id == "restored");
        EXPECT_EQ(record.header.reading,
                  record.slot.id == "broken" ? RecordReading::damaged : RecordReading::whole);
    }
    // Sorted so that the check does not depend on the order in which the folder lists its files.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"broken", "dead", "restored"}));
    // The slots from take() are still held in the fixture at this point; releasing them earlier
    // would make this second call find them again.
    EXPECT_TRUE(takeAbandonedRecords(pathText(folder)).empty())
        << "a second start takes none of those the first holds";
    releaseSlot(live);
}

TEST_F(RecordsTest, ARecordIsReplacedWholeOrNotAtAll) {
    RecoverySlot slot;
    ASSERT_TRUE(takeNewSlot(pathText(folder), slot).ok);
    const std::string first = encodeRecord(aRecord());
    ASSERT_TRUE(writeRecord(pathText(folder), slot.id, first).ok);

    // A writer that died after writing beside the record leaves it as it was...
    recordMayReplaceOld = [] { return false; };
    RecoveryRecord next = aRecord();
    next.text = "next";
    EXPECT_FALSE(writeRecord(pathText(folder), slot.id, encodeRecord(next)).ok);
    EXPECT_EQ(readBytes(folder / (slot.id + ".vnrec")), first);
    // ...and its leftover is no obstacle to the next writer.
    recordMayReplaceOld = [] { return true; };
    EXPECT_TRUE(writeRecord(pathText(folder), slot.id, encodeRecord(next)).ok);
    EXPECT_EQ(readBytes(folder / (slot.id + ".vnrec")), encodeRecord(next));
    // No .tmp is left: the second write used up or replaced what the refused one had left beside
    // the record.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{slot.id + ".lock", slot.id + ".vnrec"}));

    // The record goes while the slot is still held, and the release then takes the lock file,
    // which leaves the folder empty.
    removeRecord(slot);
    releaseSlot(slot);
    EXPECT_TRUE(namesIn(folder).empty());
}

// A record written whole beside the slot's but never renamed over it (the
// rename refused, or its writer dead just before it) is taken by the next
// start when it is the newer; one cut short, or older, goes.
TEST_F(RecordsTest, ARecordLeftBesideTheSlotsIsTakenWhenWholeAndNewer) {
    struct Case {
        const char* label;
        std::optional<std::int64_t> standing; // the slot's record, written then
        std::int64_t left;                    // the one left beside it, written then
        bool leftWhole;
        std::string comesBack;
    };
    // Equal times go to the record left beside the slot's, since writtenAt cannot tell two writes
    // in one second apart. A record cut short loses even with the later time, 20 against 10.
    const std::vector<Case> cases{
        {"newer", 10, 20, true, "left"},           {"in the same second", 10, 10, true, "left"},
        {"alone", std::nullopt, 20, true, "left"}, {"older", 20, 10, true, "standing"},
        {"cut short", 10, 20, false, "standing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from an empty folder, since all of them use the same name, "dead".
        fs::remove_all(folder);
        ASSERT_TRUE(prepareRecoveryFolder(pathText(folder)).ok);
        RecoveryRecord standing = aRecord();
        standing.text = "standing";
        standing.writtenAt = c.standing.value_or(0);
        RecoveryRecord left = aRecord();
        left.text = "left";
        left.writtenAt = c.left;
        if (c.standing) {
            writeBytes(folder / "dead.vnrec", encodeRecord(standing));
        }
        const std::string leftBytes = encodeRecord(left);
        // The first 40 bytes are just the record's two opening lines, 30 and 10 bytes long with
        // their newlines, so the cut leaves no field at all, not even the time.
        writeBytes(folder / "dead.tmp", c.leftWhole ? leftBytes : leftBytes.substr(0, 40));

        const std::vector<AbandonedRecord> found = take();
        ASSERT_EQ(found.size(), c.standing || c.leftWhole ? 1u : 0u);
        // Taking a record gives its header, so the text that tells the two apart is read from the
        // file at the path it names.
        EXPECT_EQ(readWholeRecord(found.front().path).decoded.record.text, c.comesBack);
        // Whichever record won, it stands under the slot's own name and the .tmp is gone; the lock
        // is there because the slot is still held.
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"dead.lock", "dead.vnrec"}));
        for (AbandonedRecord& record : taken) {
            releaseSlot(record.slot);
        }
        // Emptied after the release so that TearDown does not release the same slots a second
        // time.
        taken.clear();
    }
}

TEST_F(RecordsTest, TheWriterWritesTheNewestTextAsASaveWouldAndTellsAFailure) {
    RecoverySlot slot;
    ASSERT_TRUE(takeNewSlot(pathText(folder), slot).ok);
    // Jobs are handed over without waiting in between, so the writer may be behind; what counts is
    // that the last one, with i = 49, is what stands at the end.
    for (int i = 0; i < 50; ++i) {
        RecordJob job;
        job.folder = pathText(folder);
        job.id = slot.id;
        job.record.writtenAt = i;
        const std::u16string units = u"line " +
                                     std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                                     u"\r\nsecond\r\n\U0001F600";
        // The text carries the raw UTF-16 units, two bytes each, and fromEditorUnits says so. The
        // length is given outright because the high byte of each ASCII unit is zero and would end
        // a plain C string.
        job.record.text.assign(reinterpret_cast<const char*>(units.data()), 2 * units.size());
        job.fromEditorUnits = true;
        handRecordToWriter(std::move(job));
    }
    waitForRecordWriter();
    const DecodedRecord written = decodeRecord(readBytes(folder / (slot.id + ".vnrec")));
    ASSERT_EQ(written.reading, RecordReading::whole);
    EXPECT_EQ(written.record.writtenAt, 49);
    // i = 49 gives the digit 9. Each "\r\n" has become "\n", and the surrogate pair, two units,
    // has become one character of four UTF-8 bytes; converting each half by itself would not give
    // these bytes.
    EXPECT_EQ(written.record.text, "line 9\nsecond\n\xF0\x9F\x98\x80");
    EXPECT_FALSE(takeRecordWriteFailure());

    RecordJob elsewhere;
    // This folder was never made, and the writer is expected to report that rather than make it.
    elsewhere.folder = pathText(root / "missing");
    elsewhere.id = slot.id;
    elsewhere.record.text = "x";
    handRecordToWriter(std::move(elsewhere));
    waitForRecordWriter();
    // The write fails after the job was handed over, so its failure is fetched afterwards;
    // fetching it also clears it, as the second call shows.
    const std::optional<FsStatus> failure = takeRecordWriteFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, errorPathNotFound);
    EXPECT_FALSE(takeRecordWriteFailure()) << "told once";
    stopRecordWriter();
    removeRecord(slot);
    releaseSlot(slot);
}

} // namespace
} // namespace store_test
