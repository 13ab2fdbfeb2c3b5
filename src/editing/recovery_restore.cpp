// Putting back the newest record a window that died left, once the window
// shows its notes, and telling the user what came back and what was set aside.
#include "editing/document.h"
#include "editing/recovery.h"
#include "editing/recovery_state.h"
#include "editing/recovery_texts.h"
#include "shell/editor.h"
#include "shell/globals.h"
#include "shell/note_list.h"
#include "shell/timers.h"
#include "store/note_files.h"
#include "store/notes_folder.h"
#include "text/line_ends.h"
#include "text/paths.h"
#include "text/utf.h"

#include <algorithm>
#include <new>

namespace {

struct NoteState {
    NoteNow now = NoteNow::notAsked;
    std::int64_t writtenAt = 0;
};

NoteState noteStateFor(const RecoveryRecord& record) {
    if (record.notePath.empty()) {
        return {};
    }
    const FileNow now = fileNow(record.notePath);
    if (now.missing) {
        return {NoteNow::gone};
    }
    if (!record.loaded.known) {
        return {};
    }
    if (now.readable && now.signature == record.loaded) {
        return {NoteNow::unchanged};
    }
    // A record is written a second or more after the text last changed, so
    // a note written in that second or later holds a save that came after.
    const FsFileFacts facts = fsFileFacts(record.notePath);
    if (facts.status.ok && facts.lastWritten >= record.writtenAt) {
        return {NoteNow::newer, facts.lastWritten};
    }
    return {NoteNow::changed};
}

// A path the program could hand to the system; a record whose note has none
// is not put back.
bool usablePath(const std::string& path) {
    return path.empty() || (path.find('\0') == std::string::npos && utf8ToUtf16(path));
}

bool isTornNote(const AbandonedRecord& record) {
    return record.readStatus.ok && record.decoded.reading == RecordReading::whole &&
           record.decoded.record.kind == RecordKind::tornNote;
}

bool isRestorable(const AbandonedRecord& record) {
    return !record.wasBeingRestored && record.readStatus.ok &&
           record.decoded.reading == RecordReading::whole &&
           record.decoded.record.kind == RecordKind::unsavedText &&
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
    PendingKeptCopy keptCopy;
    if (!record.keptCopy.empty() && !fileNow(record.keptCopy).missing) {
        keptCopy = PendingKeptCopy{record.notePath, record.keptCopy};
    }
    // A save cut short wrote the note just after its record: that note is
    // not newer than the text.
    const NoteState note = keptCopy.copy.empty() ? noteStateFor(record) : NoteState{};
    const bool asUntitled = note.now == NoteNow::newer;
    std::optional<FileToShow> file;
    std::string editorText;
    try {
        editorText = toEditorLineEnds(record.text);
        file.emplace(prepareFileToShow(asUntitled ? std::string() : record.notePath, false,
                                       asUntitled ? NoteSignature{} : record.loaded));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const NoteNow noteNow = note.now;
    switch (setEditorText(std::move(editorText))) {
    case TextPlacement::placed: break;
    case TextPlacement::notConverted: return false;
    case TextPlacement::refused: forgetRefusedFile(*file); return false;
    }
    notice.restored = true;
    notice.noteName = std::string(baseName(record.notePath));
    notice.writtenAt = record.writtenAt;
    notice.noteNow = noteNow;
    notice.noteWrittenAt = note.writtenAt;
    notice.keptCopy = keptCopy.copy;
    const bool stillInvalidUtf8 = record.heldInvalidUtf8 && noteNow == NoteNow::unchanged;
    showRecoveredText(std::move(*file), stillInvalidUtf8, std::move(keptCopy));
    selectInListWhenThere(currentFile);
    return true;
}

// Said at every start until the copy is gone or the note is saved whole;
// held meanwhile, so that a save of the note this run removes both.
void tellTornNote(AbandonedRecord& record, RestoreNotice& notice) {
    const RecoveryRecord& torn = record.decoded.record;
    if (fileNow(torn.keptCopy).missing) {
        removeRecord(record.slot);
        releaseSlot(record.slot);
        return;
    }
    notice.tornNotes.push_back(TornNoteTold{std::string(baseName(torn.notePath)), torn.keptCopy});
    holdTornNoteRecord(record);
}

void showNotice(const RestoreNotice& notice) {
    if (isEmpty(notice)) {
        return;
    }
    messageBox(hwndMain, restoreNoticeText(notice), appName,
               restoreNoticeWarns(notice) ? MB_ICONWARNING : MB_ICONINFORMATION);
}

} // namespace

void confirmRestore() {
    if (!recovery.restoreUnconfirmed) {
        return;
    }
    stopTimer(restoreShownTimer);
    recovery.restoreUnconfirmed = false;
    // Should the move fail, the next write stands beside it and a later
    // start finds one of the two: either holds this window's text.
    (void)moveRecord(restoringPath(recovery.slot), recordPath(recovery.slot));
}

void restoreUnsavedText() {
    if (!recoveryFolderReady()) {
        return; // told at the first change, should there be one
    }
    // Kept where a run that ends here (in a test standing in for a process
    // that died) leaves what it held for the next one to let go of.
    recovery.taken = takeAbandonedRecords(recovery.folder);
    std::vector<AbandonedRecord>& found = recovery.taken;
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
        if (isTornNote(*record)) {
            tellTornNote(*record, notice);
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
            recovery.slot = newest->slot;
            recovery.recordStands = true;
            recovery.restoreUnconfirmed = true;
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
    recovery.taken.clear();
    showNotice(notice);
}
