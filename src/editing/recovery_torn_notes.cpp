// Notes a save left torn whose old text could not be put back when the user
// let go of the text being saved: the records that name their kept copies,
// held while the window lives and told at every start until they are no
// longer needed.
#include "editing/recovery.h"
#include "editing/recovery_state.h"
#include "editing/recovery_texts.h"
#include "shell/main_window.h"
#include "store/failure_texts.h"
#include "store/note_files.h"
#include "store/torn_notes.h"
#include "text/paths.h"

#include <algorithm>
#include <new>

namespace {

// A record of a slot of its own, so that it outlives this window's unsaved
// text; written at once, as the window may end next.
void keepTornNoteRecord(const std::string& note, const std::string& copy) {
    TornNoteRecord torn{{}, note, copy};
    if (!recoveryFolderReady() || !takeNewSlot(recovery.folder, torn.slot).ok) {
        return; // the user is told where the copy is, once
    }
    RecoveryRecord record;
    record.kind = RecordKind::tornNote;
    record.notePath = note;
    record.keptCopy = copy;
    record.writtenAt = secondsNow();
    if (!writeRecord(recovery.folder, torn.slot.id, encodeRecord(record)).ok) {
        releaseSlot(torn.slot);
        return;
    }
    recovery.tornNotes.push_back(std::move(torn));
}

} // namespace

void putBackTornNote(const std::string& note, const std::string& copy) {
    const FsStatus putBack = putBackKeptCopy(note, copy);
    if (putBack.ok) {
        return;
    }
    try {
        keepTornNoteRecord(note, copy);
        showWarning(
            tornNoteKeptText(std::string(baseName(note)), describeFailure(putBack, note), copy));
    } catch (const std::bad_alloc&) {
        // The copy stays whole where the failed save named it.
    }
}

void noteNoLongerTorn(const std::string& note) {
    std::vector<TornNoteRecord>& torn = recovery.tornNotes;
    for (auto record = torn.begin(); record != torn.end();) {
        if (!sameFilePath(record->note, note)) {
            ++record;
            continue;
        }
        removeLeftKeptCopy(record->copy);
        removeRecord(record->slot);
        releaseSlot(record->slot);
        record = torn.erase(record);
    }
}

void holdTornNoteRecord(AbandonedRecord& record) {
    const RecoveryRecord& fields = record.header.record;
    recovery.tornNotes.push_back(TornNoteRecord{record.slot, fields.notePath, fields.keptCopy});
    record.slot.lock.handle = -1; // held once, from here
}

void releaseTornNoteRecords(bool asProcessEnd) {
    for (TornNoteRecord& torn : recovery.tornNotes) {
        if (isHeld(torn.slot)) {
            asProcessEnd ? abandonSlot(torn.slot) : releaseSlot(torn.slot);
        }
    }
    recovery.tornNotes.clear();
}
