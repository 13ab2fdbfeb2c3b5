// What keeping unsaved text (recovery.cpp) and putting it back
// (recovery_restore.cpp) share: the window's one recovery state. Only these
// two files include it.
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
};
extern RecoveryState recovery;

// Makes the private folder once a run; false when no record can be kept.
bool recoveryFolderReady();

// The text put back was shown without ending the program: its record is an
// ordinary one again.
void confirmRestore();
