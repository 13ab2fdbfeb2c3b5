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
#include "store/ask_within.h"
#include "store/note_files.h"
#include "store/note_probe.h"
#include "store/notes_folder.h"
#include "text/line_ends.h"
#include "text/paths.h"
#include "text/utf.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace {

// A note on a share or a removable drive that does not answer keeps the
// start waiting no longer than this.
constexpr std::chrono::milliseconds notePatience{1000};
constexpr std::string_view noAnswer = "it does not answer";

struct NoteState {
    NoteNow now = NoteNow::notAsked;
    std::int64_t writtenAt = 0; // when it was written, for NoteNow::newer
    std::string why;            // why it cannot be reached, for NoteNow::unreachable
    bool encrypted = false;
};

// What the start learns of a record's note and kept copy, asked on a thread
// of its own: by their folders' entries, reading the note only when its size
// says it may be unchanged.
struct RecordFacts {
    NoteState note;
    bool copyStands = false;
};

RecordFacts askRecordFacts(const std::string& notePath, const NoteSignature& loaded,
                           std::int64_t writtenAt, const std::string& keptCopy) {
    RecordFacts facts;
    facts.copyStands = !keptCopy.empty() && standsThere(keptCopy);
    if (notePath.empty()) {
        return facts;
    }
    facts.note.encrypted = isOrWouldBeEncrypted(notePath);
    if (!loaded.known) {
        facts.note.now = standsThere(notePath) ? NoteNow::notAsked : NoteNow::gone;
        return facts;
    }
    const NoteNowAnswer now = askNoteNow(notePath, loaded);
    switch (now.answer) {
    case NoteAnswer::unchanged: facts.note.now = NoteNow::unchanged; break;
    case NoteAnswer::gone: facts.note.now = NoteNow::gone; break;
    case NoteAnswer::unreachable:
        facts.note.now = NoteNow::unreachable;
        facts.note.why = now.why.message;
        break;
    case NoteAnswer::changed:
        // A note written in a later second than the record holds a save
        // that came after it (times are whole seconds: within the same one
        // the note may have changed before the text was kept).
        facts.note.now = now.lastWritten > writtenAt ? NoteNow::newer : NoteNow::changed;
        facts.note.writtenAt = now.lastWritten;
        break;
    }
    return facts;
}

RecordFacts factsOf(const RecoveryRecord& record) {
    std::optional<RecordFacts> facts = askWithin<RecordFacts>(
        notePatience, [note = record.notePath, loaded = record.loaded, at = record.writtenAt,
                       copy = record.keptCopy] { return askRecordFacts(note, loaded, at, copy); });
    if (facts) {
        return *facts;
    }
    RecordFacts unanswered;
    unanswered.copyStands = !record.keptCopy.empty(); // nothing is known gone
    if (!record.notePath.empty()) {
        unanswered.note.now = NoteNow::unreachable;
        unanswered.note.why = noAnswer;
    }
    return unanswered;
}

// A path the program could hand to the system; a record whose note has none
// is not put back.
bool usablePath(const std::string& path) {
    return path.empty() || (path.find('\0') == std::string::npos && utf8ToUtf16(path));
}

bool readsWhole(const AbandonedRecord& record) {
    return record.readStatus.ok && record.header.reading == RecordReading::whole;
}

bool isTornNote(const AbandonedRecord& record) {
    return readsWhole(record) && record.header.record.kind == RecordKind::tornNote;
}

// Unsaved text its header says could come back; only the whole record tells
// whether it does.
bool isCandidate(const AbandonedRecord& record) {
    const RecoveryRecord& fields = record.header.record;
    return !record.wasBeingRestored && readsWhole(record) &&
           fields.kind == RecordKind::unsavedText && usablePath(fields.notePath) &&
           usablePath(fields.keptCopy);
}

// Sets a record aside for the user under a name no start looks at again.
void setAside(AbandonedRecord& record, RestoreNotice& notice, bool endedProgram) {
    const std::string to = endedProgram ? unrestoredPath(record.slot) : unreadablePath(record.slot);
    const bool moved = moveRecord(record.path, to).ok;
    notice.setAside.push_back(SetAside{moved ? to : record.path, endedProgram});
}

// Told by the paths alone: the note may be on a volume that does not answer.
void selectInListWhenThere(const std::string& path) {
    if (path.empty()) {
        return;
    }
    try {
        const std::string name(baseName(path));
        if (samePathText(path, joinPath({notesDir, name}))) {
            (void)selectNoteInList(name); // a note not listed stays unselected
        }
    } catch (const std::bad_alloc&) {
        // The text is back; the list shows no selection.
    }
}

// Puts the record's text into the editor as the document's, unsaved; false
// when the editor could not take it (nothing changed then, or the editor was
// emptied). Nothing after the editor took the text throws.
bool putBack(const RecoveryRecord& record, RestoreNotice& notice) {
    const RecordFacts facts = factsOf(record);
    PendingKeptCopy keptCopy;
    if (facts.copyStands) {
        keptCopy = PendingKeptCopy{record.notePath, record.keptCopy};
    }
    // A save cut short wrote the note just after its record: that note is
    // not newer than the text.
    NoteState note = facts.note;
    if (!keptCopy.copy.empty()) {
        note.now = NoteNow::notAsked;
    }
    const bool asUntitled = note.now == NoteNow::newer;
    std::optional<FileToShow> file;
    std::string editorText;
    RestoreNotice told = notice;
    try {
        editorText = toEditorLineEnds(record.text);
        file.emplace(prepareFileToShow(asUntitled ? std::string() : record.notePath, false,
                                       asUntitled ? NoteSignature{} : record.loaded));
        file->encrypted = !asUntitled && note.encrypted;
        told.restored = true;
        told.noteName = std::string(baseName(record.notePath));
        told.writtenAt = record.writtenAt;
        told.noteNow = note.now;
        told.noteWrittenAt = note.writtenAt;
        told.noteWhyUnreachable = note.why;
        told.keptCopy = keptCopy.copy;
    } catch (const std::bad_alloc&) {
        return false;
    }
    switch (setEditorText(std::move(editorText))) {
    case TextPlacement::placed: break;
    case TextPlacement::notConverted: return false;
    case TextPlacement::refused: forgetRefusedFile(*file); return false;
    }
    notice = std::move(told);
    const bool stillInvalidUtf8 = record.heldInvalidUtf8 && note.now == NoteNow::unchanged;
    showRecoveredText(std::move(*file), stillInvalidUtf8, std::move(keptCopy));
    selectInListWhenThere(currentFile);
    return true;
}

// Said at every start until the copy is gone or the note is saved whole;
// held meanwhile, so that a save of the note this run removes both.
void tellTornNote(AbandonedRecord& record, RestoreNotice& notice) {
    const RecoveryRecord& torn = record.header.record;
    const std::optional<bool> stands =
        askWithin<bool>(notePatience, [copy = torn.keptCopy] { return standsThere(copy); });
    if (stands == false) {
        (void)removeRecord(record.slot);
        releaseSlot(record.slot);
        return;
    }
    notice.tornNotes.push_back(TornNoteTold{std::string(baseName(torn.notePath)), torn.keptCopy});
    holdTornNoteRecord(record);
}

// The newest candidate that reads whole comes back. Each is marked as being
// restored before its text is read: should reading or showing it end the
// program, the next start does not try it again by itself.
void putBackNewest(std::vector<AbandonedRecord*>& candidates, RestoreNotice& notice) {
    std::sort(candidates.begin(), candidates.end(),
              [](const AbandonedRecord* a, const AbandonedRecord* b) {
                  return a->header.record.writtenAt > b->header.record.writtenAt;
              });
    bool restored = false;
    for (AbandonedRecord* candidate : candidates) {
        if (restored) {
            ++notice.waiting;
            releaseSlot(candidate->slot);
            continue;
        }
        const std::string restoring = restoringPath(candidate->slot);
        if (!moveRecord(candidate->path, restoring).ok) {
            ++notice.waiting; // the folder refused the mark: it stays whole for the next start
            releaseSlot(candidate->slot);
            continue;
        }
        candidate->path = restoring;
        const WholeRecord whole = readWholeRecord(restoring);
        if (!whole.status.ok) {
            (void)moveRecord(restoring, recordPath(candidate->slot));
            notice.notReadNow.push_back(
                NotReadNow{recordPath(candidate->slot), whole.status.message});
            releaseSlot(candidate->slot);
            continue;
        }
        if (whole.decoded.reading != RecordReading::whole ||
            whole.decoded.record.kind != RecordKind::unsavedText) {
            setAside(*candidate, notice, false);
            releaseSlot(candidate->slot);
            continue;
        }
        if (!putBack(whole.decoded.record, notice)) {
            // Not now (memory ran short): it stays whole for the next start.
            (void)moveRecord(restoring, recordPath(candidate->slot));
            ++notice.waiting;
            releaseSlot(candidate->slot);
            continue;
        }
        restored = true;
        recovery.slot = handOver(candidate->slot);
        recovery.recordStands = true;
        recovery.restoreUnconfirmed = true;
        startTimer(restoreShownTimer, restoreShownMilliseconds);
    }
}

void lookAtRecords(RestoreNotice& notice) {
    // Kept where a run that ends here (in a test standing in for a process
    // that died) leaves what it held for the next one to let go of.
    recovery.taken = takeAbandonedRecords(recovery.folder);
    std::vector<AbandonedRecord*> candidates;
    for (AbandonedRecord& record : recovery.taken) {
        if (isCandidate(record)) {
            candidates.push_back(&record);
        } else if (isTornNote(record)) {
            tellTornNote(record, notice);
        } else if (record.wasBeingRestored) {
            setAside(record, notice, true);
            releaseSlot(record.slot);
        } else if (!record.readStatus.ok) {
            // Held by another program, or on a device that failed: it may read
            // at a later start, so it is left as it is.
            notice.notReadNow.push_back(NotReadNow{record.path, record.readStatus.message});
            releaseSlot(record.slot);
        } else {
            setAside(record, notice, false);
            releaseSlot(record.slot);
        }
    }
    putBackNewest(candidates, notice);
}

// After an exception: whatever this start held is let go of as it was, a
// record it marked as being restored under its own name again.
void letGoOfTakenRecords() {
    for (AbandonedRecord& record : recovery.taken) {
        if (!isHeld(record.slot)) {
            continue;
        }
        if (!record.wasBeingRestored && record.path == restoringPath(record.slot)) {
            (void)moveRecord(record.path, recordPath(record.slot));
        }
        releaseSlot(record.slot);
    }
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
    // Whatever fails on the way (memory running short among several large
    // records), the program starts: the records stay, and the user is told
    // where.
    RestoreNotice notice;
    try {
        lookAtRecords(notice);
    } catch (const std::exception& failure) {
        try {
            letGoOfTakenRecords();
            notice = RestoreNotice{};
            notice.notPutBack = recovery.folder;
            if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
                notice.notPutBackWhy = systemMessage(errorNotEnoughMemory);
            }
        } catch (const std::exception&) {
            notice = RestoreNotice{};
        }
    }
    recovery.taken.clear();
    try {
        showNotice(notice);
    } catch (const std::exception&) {
        // Nothing to show the box with: the records stay for the next start.
    }
}
