// What keeping unsaved text (recovery.cpp), putting it back
// (recovery_restore.cpp) and the records of torn notes
// (recovery_torn_notes.cpp) share: the window's one recovery state. Only
// those files include it.
#pragma once

#include "shell/winapi.h"
#include "store/fs.h"
#include "store/recovery/files.h"

#include <string>
#include <vector>

// A record is written this long after typing pauses...
constexpr UINT_PTR quietTimer = 0x7601;
constexpr UINT quietMilliseconds = 1000;
// ...and at least this often while it goes on without a pause.
constexpr UINT_PTR latestTimer = 0x7602;
constexpr UINT latestMilliseconds = 2000;
// A text put back counts as shown once the window has had time to draw it:
// timers fire only when nothing else (painting included) waits.
constexpr UINT_PTR restoreShownTimer = 0x7603;
constexpr UINT restoreShownMilliseconds = 1000;

// A record naming the copy that holds a torn note's whole old text, held by
// this window while it lives.
struct TornNoteRecord {
    RecoverySlot slot;
    std::string note;
    std::string copy;
};

struct RecoveryState {
    bool folderTried = false;
    std::string folder;
    FsStatus folderStatus;           // why no record can be kept, when not ok
    RecoverySlot slot;               // this window's, once it has needed one
    bool recordStands = false;       // this window's record may be on disk
    bool latestRunning = false;      // the timer that bounds a record's age
    bool restoreUnconfirmed = false; // the record put back still says "being restored"
    bool saveUnderWayRecorded = false;
    bool toldNotKept = false;
    // Records taken from windows that died, held while the start looks at
    // them: a run that ends meanwhile (in a test standing in for a process
    // that died) leaves them for the next run to let go of.
    std::vector<AbandonedRecord> taken;
    std::vector<TornNoteRecord> tornNotes;
    // Slots whose records hold text let go of but could not be removed
    // (another program holds them): marked dropped, held until they go.
    std::vector<RecoverySlot> dropped;
};
extern RecoveryState recovery;

// Seconds since 1970-01-01 UTC, as records tell their time.
std::int64_t secondsNow();

// Makes the private folder once a run; false when no record can be kept.
bool recoveryFolderReady();

// The text put back was shown without ending the program: its record is an
// ordinary one again.
void confirmRestore();

// A torn note's record taken at start, told and held from now on.
void holdTornNoteRecord(AbandonedRecord& record);
// Lets go of the torn notes' records this window holds: they stay for the
// next start. `asProcessEnd`: as the end of the process would.
void releaseTornNoteRecords(bool asProcessEnd);
