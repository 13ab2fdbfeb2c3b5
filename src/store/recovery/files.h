// The private recovery folder and the records in it.
//
// The folder is %LOCALAPPDATA%\Vintrel Notes\Recovery (LOCALAPPDATA, else
// the profile's AppData\Local): per user and per machine, outside the notes
// folder, so neither the note list nor a client that syncs the notes sees it,
// and made for the user alone (fsCreatePrivateFolder).
//
// Each window that holds unsaved text owns one record there, "<id>.vnrec",
// and marks it live by holding "<id>.lock" (fsHoldFile), which the system
// lets go of however the window's process ends. A record whose lock nobody
// holds was left by a window that died, and the first start that takes its
// lock may give it back: two starts never take the same record.
#pragma once

#include "store/fs.h"
#include "store/recovery/record.h"

#include <string>
#include <string_view>
#include <vector>

// Where records are kept; empty when the environment names no profile.
std::string recoveryFolderPath();

// Makes the folder, private; a failure means no record can be kept.
FsStatus prepareRecoveryFolder(const std::string& folder);

// Where one window's record lives, and the mark that it is live.
struct RecoverySlot {
    std::string folder;
    std::string id;
    FsHeldFile lock; // held while the slot is this window's
};
bool isHeld(const RecoverySlot& slot);
std::string recordPath(const RecoverySlot& slot);
// A record being put back by a start that has not yet seen it shown: should
// that start die, the next one does not try it again by itself.
std::string restoringPath(const RecoverySlot& slot);

// A slot of a new name, held by this window.
FsStatus takeNewSlot(const std::string& folder, RecoverySlot& slot);
// Hands the slot over, mark and all: `from` holds nothing afterwards.
RecoverySlot handOver(RecoverySlot& from);

struct AbandonedRecord {
    RecoverySlot slot;             // held by this window now
    std::string path;              // where the record stands
    bool wasBeingRestored = false; // a start that was putting it back ended
    FsStatus readStatus;           // not ok when its first bytes could not be read
    // What its fields before the text say, when read (decodeRecordHeader):
    // enough to choose which record to put back, reading none of the texts.
    DecodedRecord header;
};
// Every record no live window holds, each now held by this window, its
// header read. The records of a slot marked dropped (markRecordsDropped) are
// never among them: they are removed, and the mark after them.
std::vector<AbandonedRecord> takeAbandonedRecords(const std::string& folder);

struct WholeRecord {
    FsStatus status;
    DecodedRecord decoded;
};
// The record at `path`, read whole. Throws std::bad_alloc when it does not
// fit in memory.
WholeRecord readWholeRecord(const std::string& path);

// Replaces the slot's record whole: written beside it, stored on the device,
// renamed over it, for the user alone and, for an encrypted note's text,
// encrypted (encryptionRefusal() where it cannot be). A failure leaves the
// record that was there.
FsStatus writeRecord(const std::string& folder, const std::string& id, const RecordPieces& pieces,
                     bool encrypted);
// The same for a record's bytes whole, not encrypted.
FsStatus writeRecord(const std::string& folder, const std::string& id, std::string_view bytes);
// Moves a record under another name of the folder, replacing nothing but
// what stands there for the same slot.
FsStatus moveRecord(const std::string& from, const std::string& to);
// Removes the slot's record (and a record being restored, and one a writer
// of the slot was writing when it died) when there is one, waiting a moment
// for a program that holds one. Fails while any of them still stands: one
// that another program holds without letting it be deleted, or whose
// deletion waits for that program to close it.
FsStatus removeRecord(const RecoverySlot& slot);

// The slot's records could not be removed, though what they hold was let go
// of (saved, or dropped by the user): a mark beside them says so, and no
// start gives them back. Slot and mark stay until removeDroppedRecords
// succeeds.
FsStatus markRecordsDropped(const RecoverySlot& slot);
// Removes a dropped slot's records, then its mark; false while any stays.
bool removeDroppedRecords(const RecoverySlot& slot);

// Where a record that will not be put back again by itself is set aside, for
// the user to open: one that cannot be read, or one whose restore ended the
// program. The names end in ".txt": the records are text.
std::string unreadablePath(const RecoverySlot& slot);
std::string unrestoredPath(const RecoverySlot& slot);

// Lets go of the slot's mark; the record, if any, stays.
void releaseSlot(RecoverySlot& slot);
// As the end of the process would: for a run standing in for one that died.
void abandonSlot(RecoverySlot& slot);

// Asked between writing a record beside its place and renaming it there;
// false stands for a writer that died at that moment (the default says
// true). Tests stage a kill with it.
extern bool (*recordMayReplaceOld)();
