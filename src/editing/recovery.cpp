#include "editing/recovery.h"

#include "editing/document.h"
#include "editing/recovery_texts.h"
#include "shell/editor.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/note_list.h"
#include "shell/timers.h"
#include "store/failure_texts.h"
#include "store/note_files.h"
#include "store/notes_folder.h"
#include "store/recovery_files.h"
#include "store/recovery_writer.h"
#include "text/line_ends.h"
#include "text/paths.h"
#include "text/utf.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace {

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

struct Recovery {
    bool folderTried = false;
    std::string folder;
    FsStatus folderStatus;           // why no record can be kept, when not ok
    RecoverySlot slot;               // this window's, once it has needed one
    bool recordStands = false;       // this window's record may be on disk
    bool latestRunning = false;      // the timer that bounds a record's age
    bool restoreUnconfirmed = false; // the record put back still says "being restored"
    bool saveUnderWayRecorded = false;
    bool toldNotKept = false;
    // Records taken from windows that died, held while the start looks at them.
    std::vector<AbandonedRecord> taken;
};
Recovery state;

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool folderReady() {
    if (!state.folderTried) {
        state.folderTried = true;
        state.folder = recoveryFolderPath();
        state.folderStatus = state.folder.empty() ? fsFailure(FsStep::create, errorPathNotFound)
                                                  : prepareRecoveryFolder(state.folder);
    }
    return state.folderStatus.ok;
}

bool slotReady() {
    if (isHeld(state.slot)) {
        return true;
    }
    if (!folderReady()) {
        return false;
    }
    const FsStatus taken = takeNewSlot(state.folder, state.slot);
    if (!taken.ok) {
        state.folderStatus = taken;
    }
    return taken.ok;
}

// Once per run: typing goes on as before, only not kept.
void tellNotKept(const FsStatus& failure) {
    if (state.toldNotKept) {
        return;
    }
    state.toldNotKept = true;
    showWarning(recoveryOffText(failure, state.folder));
}

void tellWriterFailure() {
    if (const std::optional<FsStatus> failure = takeRecordWriteFailure()) {
        tellNotKept(*failure);
    }
}

void stopRecordTimers() {
    stopTimer(quietTimer);
    stopTimer(latestTimer);
    state.latestRunning = false;
}

// The text put back was shown without ending the program: its record is an
// ordinary one again.
void confirmRestore() {
    if (!state.restoreUnconfirmed) {
        return;
    }
    stopTimer(restoreShownTimer);
    state.restoreUnconfirmed = false;
    // Should the move fail, the next write stands beside it and a later
    // start finds one of the two: either holds this window's text.
    (void)moveRecord(restoringPath(state.slot), recordPath(state.slot));
}

RecordJob jobForDocument() {
    RecordJob job;
    job.folder = state.folder;
    job.id = state.slot.id;
    job.record.notePath = currentFile;
    job.record.writtenAt = secondsNow();
    job.record.loaded = fileSignature;
    job.record.heldInvalidUtf8 = documentHoldsInvalidUtf8();
    if (!pendingKeptCopy.copy.empty() && pendingKeptCopy.note == currentFile) {
        job.record.keptCopy = pendingKeptCopy.copy;
    }
    return job;
}

void writeRecordNow() {
    stopRecordTimers();
    if (!modified) {
        return;
    }
    tellWriterFailure();
    if (!slotReady()) {
        tellNotKept(state.folderStatus);
        return;
    }
    confirmRestore();
    std::optional<std::u16string> units = editorTextUnits();
    if (!units) {
        return; // memory ran short: the next change tries again
    }
    try {
        RecordJob job = jobForDocument();
        job.editorUnits = std::move(*units);
        handRecordToWriter(std::move(job));
    } catch (const std::bad_alloc&) {
        return; // as above
    }
    state.recordStands = true;
    state.saveUnderWayRecorded = false;
}

// ---- Putting a record back ---------------------------------------------------------

NoteNow noteNowFor(const RecoveryRecord& record) {
    if (record.notePath.empty()) {
        return NoteNow::notAsked;
    }
    const FileNow now = fileNow(record.notePath);
    if (now.missing) {
        return NoteNow::gone;
    }
    if (!record.loaded.known) {
        return NoteNow::notAsked;
    }
    return now.readable && now.signature == record.loaded ? NoteNow::unchanged : NoteNow::changed;
}

// A path the program could hand to the system; a record whose note has none
// is not put back.
bool usablePath(const std::string& path) {
    return path.empty() || (path.find('\0') == std::string::npos && utf8ToUtf16(path));
}

bool isRestorable(const AbandonedRecord& record) {
    return !record.wasBeingRestored && record.readStatus.ok &&
           record.decoded.reading == RecordReading::whole &&
           usablePath(record.decoded.record.notePath) && usablePath(record.decoded.record.keptCopy);
}

// Sets a record aside for the user under a name no start looks at again.
void setAside(AbandonedRecord& record, RestoreNotice& notice, bool endedProgram) {
    const std::string to = endedProgram ? unrestoredPath(record.slot) : unreadablePath(record.slot);
    const bool moved = moveRecord(record.path, to).ok;
    notice.setAside.push_back(SetAside{moved ? to : record.path, endedProgram});
}

void selectInListWhenThere(const std::string& path) {
    if (path.empty()) {
        return;
    }
    const std::string name(baseName(path));
    if (sameFilePath(path, joinPath({notesDir, name}))) {
        (void)selectNoteInList(name); // a note not listed stays unselected
    }
}

// Puts the record's text into the editor as the document's, unsaved; false
// when the editor could not take it (nothing changed then, or the editor was
// emptied).
bool putBack(const AbandonedRecord& found, RestoreNotice& notice) {
    const RecoveryRecord& record = found.decoded.record;
    std::optional<FileToShow> file;
    std::string editorText;
    try {
        editorText = toEditorLineEnds(record.text);
        file.emplace(prepareFileToShow(record.notePath, false, record.loaded));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const NoteNow noteNow = noteNowFor(record);
    PendingKeptCopy keptCopy;
    if (!record.keptCopy.empty() && !fileNow(record.keptCopy).missing) {
        keptCopy = PendingKeptCopy{record.notePath, record.keptCopy};
    }
    switch (setEditorText(std::move(editorText))) {
    case TextPlacement::placed: break;
    case TextPlacement::notConverted: return false;
    case TextPlacement::refused: forgetRefusedFile(*file); return false;
    }
    notice.restored = true;
    notice.noteName = std::string(baseName(record.notePath));
    notice.writtenAt = record.writtenAt;
    notice.noteNow = noteNow;
    notice.keptCopy = keptCopy.copy;
    const bool stillInvalidUtf8 = record.heldInvalidUtf8 && noteNow == NoteNow::unchanged;
    showRecoveredText(std::move(*file), stillInvalidUtf8, std::move(keptCopy));
    selectInListWhenThere(currentFile);
    return true;
}

void showNotice(const RestoreNotice& notice) {
    if (isEmpty(notice)) {
        return;
    }
    messageBox(hwndMain, restoreNoticeText(notice), appName,
               restoreNoticeWarns(notice) ? MB_ICONWARNING : MB_ICONINFORMATION);
}

} // namespace

void resetRecovery() {
    abandonRecordWriter();
    if (isHeld(state.slot)) {
        abandonSlot(state.slot);
    }
    for (AbandonedRecord& record : state.taken) {
        if (isHeld(record.slot)) {
            abandonSlot(record.slot);
        }
    }
    (void)takeRecordWriteFailure();
    state = Recovery{};
}

void restoreUnsavedText() {
    if (!folderReady()) {
        return; // told at the first change, should there be one
    }
    // Kept where a run that ends here (in a test standing in for a process
    // that died) leaves what it held for the next one to let go of.
    state.taken = takeAbandonedRecords(state.folder);
    std::vector<AbandonedRecord>& found = state.taken;
    const auto newest = std::max_element(
        found.begin(), found.end(), [](const AbandonedRecord& a, const AbandonedRecord& b) {
            if (isRestorable(a) != isRestorable(b)) {
                return !isRestorable(a);
            }
            return a.decoded.record.writtenAt < b.decoded.record.writtenAt;
        });
    RestoreNotice notice;
    for (auto record = found.begin(); record != found.end(); ++record) {
        if (record == newest && isRestorable(*record)) {
            continue;
        }
        if (record->wasBeingRestored) {
            setAside(*record, notice, true);
        } else if (!isRestorable(*record)) {
            setAside(*record, notice, false);
        } else {
            ++notice.waiting;
        }
        releaseSlot(record->slot);
    }
    if (newest != found.end() && isRestorable(*newest)) {
        // Marked before the editor is given the text: should showing it end
        // the program, the next start does not try it again by itself.
        const std::string restoring = restoringPath(newest->slot);
        const bool marked = moveRecord(newest->path, restoring).ok;
        if (marked && putBack(*newest, notice)) {
            state.slot = newest->slot;
            state.recordStands = true;
            state.restoreUnconfirmed = true;
            startTimer(restoreShownTimer, restoreShownMilliseconds);
        } else {
            // Not now (memory ran short, the folder refused the mark): it
            // stays whole for the next start.
            if (marked) {
                (void)moveRecord(restoring, recordPath(newest->slot));
            }
            ++notice.waiting;
            releaseSlot(newest->slot);
        }
    }
    state.taken.clear();
    showNotice(notice);
}

bool onRecoveryTimer(UINT_PTR id) {
    switch (id) {
    case quietTimer:
    case latestTimer: writeRecordNow(); return true;
    case restoreShownTimer: confirmRestore(); return true;
    default: return false;
    }
}

void endRecovery() {
    stopRecordTimers();
    stopTimer(restoreShownTimer);
    stopRecordWriter();
    if (state.recordStands) {
        removeRecord(state.slot);
    }
    if (isHeld(state.slot)) {
        releaseSlot(state.slot);
    }
    state.recordStands = false;
    state.restoreUnconfirmed = false;
}

void noteTextChanged() {
    if (!modified) {
        return;
    }
    startTimer(quietTimer, quietMilliseconds);
    if (!state.latestRunning) {
        startTimer(latestTimer, latestMilliseconds);
        state.latestRunning = true;
    }
}

void noteTextSaved() {
    stopRecordTimers();
    state.saveUnderWayRecorded = false;
    if (state.recordStands) {
        waitForRecordWriter();
        removeRecord(state.slot);
        state.recordStands = false;
        state.restoreUnconfirmed = false;
        stopTimer(restoreShownTimer);
    }
    (void)takeRecordWriteFailure(); // a record no longer needed
}

void noteSaveInPlace(const std::string& note, std::string_view fileText,
                     const std::string& keptCopy) {
    if (!slotReady()) {
        return; // the kept copy still holds the old text; only the next start will not say so
    }
    confirmRestore();
    RecordJob job = jobForDocument();
    job.record.notePath = note;
    job.record.text = std::string(fileText);
    job.record.keptCopy = keptCopy;
    handRecordToWriter(std::move(job));
    waitForRecordWriter();
    state.recordStands = true;
    state.saveUnderWayRecorded = true;
}

void noteSaveInPlaceEnded() {
    if (state.saveUnderWayRecorded) {
        writeRecordNow();
    }
}

void waitForRecoveryWrites() {
    waitForRecordWriter();
}
