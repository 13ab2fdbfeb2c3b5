// A recovery record: what one window held unsaved, written whole into the
// private recovery folder so that the next start can give it back after a
// crash, a kill or a power cut. The format is plain text a person can read
// in any editor: a header, one field a line pair (name and byte length, then
// the value), the text last, and a closing line with a checksum of all
// before it, so that a record cut short or changed never reads as whole.
#pragma once

#include "store/note_signature.h"

#include <cstdint>
#include <string>
#include <string_view>

// What a record keeps: a window's unsaved text, or only where a torn note's
// old text is (the text that was being saved was let go, and putting the old
// text back failed).
enum class RecordKind { unsavedText, tornNote };

struct RecoveryRecord {
    RecordKind kind = RecordKind::unsavedText;
    std::string notePath;         // the note the text belongs to; empty for an untitled text
    std::string text;             // exactly the bytes a save would write
    std::int64_t writtenAt = 0;   // seconds since 1970-01-01 UTC
    NoteSignature loaded;         // the note's file as the text last matched it
    bool heldInvalidUtf8 = false; // that file held bytes that are not UTF-8
    // An in-place save of the note was under way when the record was
    // written, or was cut short: the note may hold part of a new text, and
    // its old text is whole in this kept copy. Empty when no such save is
    // pending; never empty in a torn note's record, whose text is empty.
    std::string keptCopy;
};

// A record's bytes in three pieces, so that its text is written from where
// it stands, never copied: all before the text, the text, and all after it.
struct RecordPieces {
    std::string head;
    std::string_view text;
    std::string tail;
};
// The record of `record`'s fields with `text` as its text (`record.text` is
// not read).
RecordPieces encodeRecordAround(const RecoveryRecord& record, std::string_view text);
// The pieces joined.
std::string encodeRecord(const RecoveryRecord& record);

enum class RecordReading { whole, damaged, unknownVersion };
struct DecodedRecord {
    RecordReading reading = RecordReading::damaged;
    RecoveryRecord record; // when whole
};
// Reads a record written by encodeRecord; anything else, cut short or with a
// byte changed, is damaged, and a record of a later version is not read.
DecodedRecord decodeRecord(std::string_view bytes);

// The fields before the text, read from a record's first bytes (up to
// recordHeaderLimit of them; two paths of the longest fit) without its text:
// whole when they are there and well formed, though only the whole record's
// checksum says whether the record is. The text is left empty.
inline constexpr std::size_t recordHeaderLimit = 256 * 1024;
DecodedRecord decodeRecordHeader(std::string_view firstBytes);
