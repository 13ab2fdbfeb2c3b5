// Keeping unsaved text: when this window's record is written and when it goes
// (recovery.h); putting records back at start is recovery_restore.cpp's.
#include "editing/recovery.h"

#include "editing/document.h"
#include "editing/recovery_state.h"
#include "shell/editor.h"
#include "shell/main_window.h"
#include "shell/timers.h"
#include "store/failure_texts.h"
#include "store/recovery/writer.h"

#include <algorithm>
#include <chrono>
#include <new>

RecoveryState recovery;

bool recoveryFolderReady() {
    if (!recovery.folderTried) {
        recovery.folderTried = true;
        recovery.folder = recoveryFolderPath();
        recovery.folderStatus = recovery.folder.empty()
                                    ? fsFailure(FsStep::create, errorPathNotFound)
                                    : prepareRecoveryFolder(recovery.folder);
    }
    return recovery.folderStatus.ok;
}

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {

bool slotReady() {
    if (isHeld(recovery.slot)) {
        return true;
    }
    if (!recoveryFolderReady()) {
        return false;
    }
    const FsStatus taken = takeNewSlot(recovery.folder, recovery.slot);
    if (!taken.ok) {
        recovery.folderStatus = taken;
    }
    return taken.ok;
}

// Once per run: typing goes on as before, only not kept.
void tellNotKept(const FsStatus& failure) {
    if (recovery.toldNotKept) {
        return;
    }
    recovery.toldNotKept = true;
    showWarning(recoveryOffText(failure, recovery.folder));
}

void tellWriterFailure() {
    if (const std::optional<FsStatus> failure = takeRecordWriteFailure()) {
        tellNotKept(*failure);
    }
}

void stopRecordTimers() {
    stopTimer(quietTimer);
    stopTimer(latestTimer);
    recovery.latestRunning = false;
}

RecordJob jobForDocument() {
    RecordJob job;
    job.folder = recovery.folder;
    job.id = recovery.slot.id;
    job.record.notePath = currentFile;
    job.record.writtenAt = secondsNow();
    job.record.loaded = fileSignature;
    job.record.heldInvalidUtf8 = documentHoldsInvalidUtf8();
    job.encrypted = fileEncrypted;
    if (!pendingKeptCopy.copy.empty() && pendingKeptCopy.note == currentFile) {
        job.record.keptCopy = pendingKeptCopy.copy;
    }
    return job;
}

// The window's record holds text that was saved or let go of. Should it stay
// (another program holds it), the slot is marked so that no start gives the
// text back, and the window keeps it until it goes; its next record takes a
// slot of its own.
void removeWindowsRecord() {
    if (!recovery.recordStands) {
        return;
    }
    recovery.recordStands = false;
    if (removeRecord(recovery.slot).ok) {
        return;
    }
    (void)markRecordsDropped(recovery.slot); // should the mark fail too, the start compares times
    recovery.dropped.push_back(handOver(recovery.slot));
}

void retryDroppedRecords() {
    std::vector<RecoverySlot>& dropped = recovery.dropped;
    dropped.erase(std::remove_if(dropped.begin(), dropped.end(),
                                 [](RecoverySlot& slot) {
                                     if (!removeDroppedRecords(slot)) {
                                         return false;
                                     }
                                     releaseSlot(slot);
                                     return true;
                                 }),
                  dropped.end());
}

// Hands the editor's text to the writer as this window's record; false when
// it could not be had now (memory ran short: the next change tries again).
bool handTextToWriter() {
    confirmRestore();
    try {
        RecordJob job = jobForDocument();
        job.record.text = takeSpareRecordBuffer();
        if (!editorTextInto(job.record.text)) {
            return false;
        }
        job.fromEditorUnits = true;
        handRecordToWriter(std::move(job));
    } catch (const std::bad_alloc&) {
        return false;
    }
    recovery.recordStands = true;
    recovery.saveUnderWayRecorded = false;
    return true;
}

void writeRecordNow() {
    stopRecordTimers();
    if (!modified) {
        return;
    }
    tellWriterFailure();
    if (!slotReady()) {
        tellNotKept(recovery.folderStatus);
        return;
    }
    (void)handTextToWriter();
}

} // namespace

void resetRecovery() {
    abandonRecordWriter();
    if (isHeld(recovery.slot)) {
        abandonSlot(recovery.slot);
    }
    for (AbandonedRecord& record : recovery.taken) {
        if (isHeld(record.slot)) {
            abandonSlot(record.slot);
        }
    }
    for (RecoverySlot& slot : recovery.dropped) {
        abandonSlot(slot);
    }
    releaseTornNoteRecords(true);
    (void)takeRecordWriteFailure();
    recovery = RecoveryState{};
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
    removeWindowsRecord();
    if (isHeld(recovery.slot)) {
        releaseSlot(recovery.slot);
    }
    retryDroppedRecords();
    // Marked dropped: the starts remove them once they can.
    for (RecoverySlot& slot : recovery.dropped) {
        releaseSlot(slot);
    }
    recovery.dropped.clear();
    releaseTornNoteRecords(false);
    recovery.restoreUnconfirmed = false;
}

void keepUnsavedTextForNextStart() {
    stopRecordTimers();
    stopTimer(restoreShownTimer);
    // Nobody is told of a failure any more; the record written last stays.
    if (modified && slotReady() && handTextToWriter()) {
        waitForRecordWriter();
    }
}

bool keepsUnsavedText = true;

void noteTextChanged() {
    if (!modified || !keepsUnsavedText) {
        return;
    }
    startTimer(quietTimer, quietMilliseconds);
    if (!recovery.latestRunning) {
        startTimer(latestTimer, latestMilliseconds);
        recovery.latestRunning = true;
        // Room for the text is made ready meanwhile, off this thread.
        warmRecordBuffer(2 * (editorTextLength() + 1));
    }
}

void noteTextSaved() {
    stopRecordTimers();
    recovery.saveUnderWayRecorded = false;
    if (recovery.recordStands) {
        waitForRecordWriter();
        removeWindowsRecord();
        recovery.restoreUnconfirmed = false;
        stopTimer(restoreShownTimer);
    }
    retryDroppedRecords();
    (void)takeRecordWriteFailure(); // a record no longer needed
    dropSpareRecordBuffer();
}

void noteSaveStarts() {
    dropSpareRecordBuffer();
}

void noteSaveInPlace(const std::string& note, std::string_view fileText,
                     const std::string& keptCopy) {
    // A record that cannot be made never fails the save: the kept copy
    // already keeps the note's old text.
    try {
        if (!slotReady()) {
            return; // only the next start will not say where the old text is
        }
        confirmRestore();
        RecordJob job = jobForDocument();
        job.record.notePath = note;
        job.record.keptCopy = keptCopy;
        if (!writeRecordFrom(job, fileText).ok) {
            return;
        }
    } catch (const std::exception&) {
        return;
    }
    recovery.recordStands = true;
    recovery.saveUnderWayRecorded = true;
}

void noteSaveInPlaceEnded() {
    if (recovery.saveUnderWayRecorded) {
        writeRecordNow();
    }
}

void waitForRecoveryWrites() {
    waitForRecordWriter();
}
