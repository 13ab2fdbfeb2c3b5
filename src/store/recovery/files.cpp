#include "store/recovery/files.h"

#include "store/random_names.h"
#include "store/save_files.h"
#include "store/save_steps.h"
#include "text/paths.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <new>
#include <thread>

namespace {

constexpr std::string_view recordSuffix = ".vnrec";
constexpr std::string_view restoringSuffix = ".restoring";
constexpr std::string_view lockSuffix = ".lock";
constexpr std::string_view writingSuffix = ".tmp";
constexpr std::string_view droppedSuffix = ".dropped";

// A scanner or a backup agent holds a file it just saw for a moment: a
// removal waits for it this often, a little longer each time.
constexpr int busyRemovalRetries = 3;
constexpr std::chrono::milliseconds busyRemovalStep{10};

bool alwaysReplace() {
    return true;
}

std::string slotFile(const std::string& folder, const std::string& id, std::string_view suffix) {
    return joinSavePath(folder, id + std::string(suffix));
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool isTaken(const FsStatus& status) {
    return status.code == errorFileExists || status.code == errorAlreadyExists;
}

// A record file's slot id, or empty when the name is not a record's.
struct RecordName {
    std::string id;
    bool restoring = false;
};
std::optional<RecordName> recordNameOf(std::string_view name) {
    for (const auto& [suffix, restoring] :
         {std::pair{recordSuffix, false}, std::pair{restoringSuffix, true}}) {
        if (endsWith(name, suffix)) {
            return RecordName{std::string(name.substr(0, name.size() - suffix.size())), restoring};
        }
    }
    return std::nullopt;
}

FsStatus holdSlot(const std::string& folder, const std::string& id, RecoverySlot& slot) {
    slot.folder = folder;
    slot.id = id;
    slot.lock = fsHoldFile(slotFile(folder, id, lockSuffix));
    return slot.lock.status;
}

} // namespace

bool (*recordMayReplaceOld)() = alwaysReplace;

std::string recoveryFolderPath() {
    std::string local = fsEnvironmentVariable("LOCALAPPDATA").value_or("");
    if (local.empty()) {
        const std::string profile = fsEnvironmentVariable("USERPROFILE").value_or("");
        if (profile.empty()) {
            return {};
        }
        local = joinPath({profile, "AppData", "Local"});
    }
    return joinPath({local, "Vintrel Notes", "Recovery"});
}

FsStatus prepareRecoveryFolder(const std::string& folder) {
    return fsCreatePrivateFolder(folder);
}

bool isHeld(const RecoverySlot& slot) {
    return slot.lock.handle != -1;
}

std::string recordPath(const RecoverySlot& slot) {
    return slotFile(slot.folder, slot.id, recordSuffix);
}

std::string restoringPath(const RecoverySlot& slot) {
    return slotFile(slot.folder, slot.id, restoringSuffix);
}

std::string unreadablePath(const RecoverySlot& slot) {
    return slotFile(slot.folder, slot.id, ".unreadable.txt");
}

std::string unrestoredPath(const RecoverySlot& slot) {
    return slotFile(slot.folder, slot.id, ".unrestored.txt");
}

RecoverySlot handOver(RecoverySlot& from) {
    RecoverySlot to = from;
    from.lock.handle = -1;
    return to;
}

FsStatus takeNewSlot(const std::string& folder, RecoverySlot& slot) {
    constexpr int attempts = 8;
    FsStatus held;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string id = randomHex();
        // A name a record of another window uses is not new, held or not.
        if (fsProbe(slotFile(folder, id, recordSuffix)).ok ||
            fsProbe(slotFile(folder, id, restoringSuffix)).ok) {
            continue;
        }
        held = holdSlot(folder, id, slot);
        if (held.ok) {
            return held;
        }
    }
    return held.ok ? fsFailure(FsStep::create, errorFileExists) : held;
}

namespace {

// A record written whole beside the slot's and never renamed over it (the
// rename was refused, or its writer died just before it) is the slot's
// record when it is the newer of the two; one cut short, or older, goes.
void settleWrittenRecord(const std::string& folder, const std::string& id) {
    const std::string written = slotFile(folder, id, writingSuffix);
    const std::string standing = slotFile(folder, id, recordSuffix);
    DecodedRecord leftover;
    DecodedRecord current;
    try {
        const FsContent bytes = fsReadFile(written);
        if (!bytes.status.ok) {
            return; // left as it is, for a later start
        }
        leftover = decodeRecord(bytes.bytes);
        if (leftover.reading == RecordReading::whole) {
            const FsContent standingStart = fsReadFileStart(standing, recordHeaderLimit);
            if (standingStart.status.ok) {
                current = decodeRecordHeader(standingStart.bytes);
            }
        }
    } catch (const std::bad_alloc&) {
        return; // left as it is, for a start with more room
    }
    if (leftover.reading != RecordReading::whole ||
        (current.reading == RecordReading::whole &&
         current.record.writtenAt > leftover.record.writtenAt)) {
        (void)removeSaveFile(written);
        return;
    }
    (void)moveRecord(written, standing); // should it fail, a later start takes it
}

// What a window that died left beside its records, settled while nobody
// holds its mark: the mark itself (on a system that did not remove it with
// the process) and a record it was writing.
void settleLeftovers(const std::string& folder, const std::vector<FsEntry>& entries) {
    for (const FsEntry& entry : entries) {
        std::string_view name = entry.name;
        const bool written = endsWith(name, writingSuffix);
        if (!written && !endsWith(name, lockSuffix)) {
            continue;
        }
        name.remove_suffix(written ? writingSuffix.size() : lockSuffix.size());
        RecoverySlot slot;
        if (!holdSlot(folder, std::string(name), slot).ok) {
            continue; // a live window's
        }
        if (written) {
            settleWrittenRecord(folder, slot.id);
        }
        releaseSlot(slot);
    }
}

// The ids of slots whose records were let go of and are to be removed;
// each such slot that no live window holds is cleared now, where it can be.
std::vector<std::string> clearDroppedSlots(const std::string& folder,
                                           const std::vector<FsEntry>& entries) {
    std::vector<std::string> dropped;
    for (const FsEntry& entry : entries) {
        if (!endsWith(entry.name, droppedSuffix)) {
            continue;
        }
        const std::string id = entry.name.substr(0, entry.name.size() - droppedSuffix.size());
        dropped.push_back(id);
        RecoverySlot slot;
        if (holdSlot(folder, id, slot).ok) {
            (void)removeDroppedRecords(slot); // else the next start tries again
            releaseSlot(slot);
        }
    }
    return dropped;
}

} // namespace

std::vector<AbandonedRecord> takeAbandonedRecords(const std::string& folder) {
    std::vector<AbandonedRecord> found;
    const std::vector<FsEntry> listed = fsListFolder(folder).entries;
    const std::vector<std::string> dropped = clearDroppedSlots(folder, listed);
    settleLeftovers(folder, listed);
    // Listed again: settling may have made a record of what a writer left.
    const std::vector<FsEntry> entries = fsListFolder(folder).entries;
    for (const FsEntry& entry : entries) {
        const std::optional<RecordName> name = recordNameOf(entry.name);
        if (!name || entry.kind != FsEntryKind::file ||
            std::find(dropped.begin(), dropped.end(), name->id) != dropped.end()) {
            continue;
        }
        AbandonedRecord record;
        if (!holdSlot(folder, name->id, record.slot).ok) {
            continue; // a live window's, or one another start took first
        }
        record.path = joinSavePath(folder, entry.name);
        record.wasBeingRestored = name->restoring;
        const FsContent start = fsReadFileStart(record.path, recordHeaderLimit);
        if (!start.status.ok && (start.status.code == errorFileNotFound)) {
            releaseSlot(record.slot); // its window let it go meanwhile
            continue;
        }
        record.readStatus = start.status;
        if (start.status.ok) {
            record.header = decodeRecordHeader(start.bytes);
        }
        found.push_back(std::move(record));
    }
    return found;
}

WholeRecord readWholeRecord(const std::string& path) {
    WholeRecord whole;
    const FsContent content = fsReadFile(path);
    whole.status = content.status;
    if (content.status.ok) {
        whole.decoded = decodeRecord(content.bytes);
    }
    return whole;
}

namespace {

bool isHeldByAnother(const FsStatus& status) {
    return status.code == errorSharingViolation || status.code == errorAccessDenied;
}

// Renames the written record over the slot's through the handle that wrote
// it, waiting a moment for a program that holds the old record.
RenameResult renameRecordOver(const SaveFile& file, const std::string& to) {
    for (int attempt = 0;; ++attempt) {
        RenameResult renamed = renameOver(file, to);
        if (renamed.status.ok || renamed.moved || !isHeldByAnother(renamed.status) ||
            attempt == busyRemovalRetries) {
            return renamed;
        }
        std::this_thread::sleep_for(busyRemovalStep * (attempt + 1));
    }
}

} // namespace

namespace {

FsStatus writePieces(const std::string& folder, const std::string& id, bool encrypted,
                     std::initializer_list<std::string_view> pieces) {
    const std::string temporary = slotFile(folder, id, writingSuffix);
    OpenedFile created = createPrivateFile(temporary, encrypted);
    if (!created.status.ok && isTaken(created.status)) {
        // Left by a write of this slot whose rename failed, or by a writer of
        // it that died: the record written now is newer than either.
        removeSaveFile(temporary);
        created = createPrivateFile(temporary, encrypted);
    }
    // Half written, refused or not, it holds nothing the record before
    // lacks, and goes.
    MadeFile record(created.file);
    if (!created.status.ok) {
        return created.status;
    }
    FsStatus status;
    for (const std::string_view piece : pieces) {
        if (status.ok) {
            status = writeSaveFile(record.file, piece);
        }
    }
    if (status.ok) {
        status = storeSaveFile(record.file);
    }
    if (!status.ok) {
        return status;
    }
    // Whole and stored: from here it stays, renamed or not, and the next
    // start takes it should it be newer than the slot's record.
    record.keep = true;
    if (!recordMayReplaceOld()) {
        return fsFailure(FsStep::write, errorIoDevice);
    }
    const RenameResult renamed = renameRecordOver(record.file, slotFile(folder, id, recordSuffix));
    // Another program holds the old record, so that the new one cannot take
    // its place now: the new one is kept all the same, whole beside it, and
    // the next start takes it as the newer.
    return !renamed.status.ok && isHeldByAnother(renamed.status) ? FsStatus{} : renamed.status;
}

} // namespace

FsStatus writeRecord(const std::string& folder, const std::string& id, const RecordPieces& pieces,
                     bool encrypted) {
    return writePieces(folder, id, encrypted, {pieces.head, pieces.text, pieces.tail});
}

FsStatus writeRecord(const std::string& folder, const std::string& id, std::string_view bytes) {
    return writePieces(folder, id, false, {bytes});
}

FsStatus encryptionRefusal() {
    return fsFailureText(FsStep::write, "The note is encrypted, and its unsaved text could not be "
                                        "kept encrypted, so it is not kept.");
}

FsStatus moveRecord(const std::string& from, const std::string& to) {
    return renameOver(from, to).status;
}

namespace {

// Gone means nothing answers under the name any more: a file whose deletion
// waits for another program to close it still does.
FsStatus removeFileOfSlot(const std::string& path) {
    FsStatus removed;
    for (int attempt = 0;; ++attempt) {
        removed = removeSaveFile(path);
        if (removed.ok || removed.code != errorSharingViolation || attempt == busyRemovalRetries) {
            break;
        }
        std::this_thread::sleep_for(busyRemovalStep * (attempt + 1));
    }
    const FsStatus standing = fsProbe(path);
    if (!standing.ok && meansNothingThere(standing.code)) {
        return {};
    }
    return removed.ok ? fsFailure(FsStep::remove, errorAccessDenied) : removed;
}

} // namespace

FsStatus removeRecord(const RecoverySlot& slot) {
    FsStatus status;
    // What a writer of this slot that died while writing left, too.
    for (const std::string& path :
         {recordPath(slot), restoringPath(slot), slotFile(slot.folder, slot.id, writingSuffix)}) {
        const FsStatus removed = removeFileOfSlot(path);
        if (!removed.ok && status.ok) {
            status = removed;
        }
    }
    return status;
}

FsStatus markRecordsDropped(const RecoverySlot& slot) {
    const std::string mark = slotFile(slot.folder, slot.id, droppedSuffix);
    const FsStatus made = fsCreateNewFile(mark, "");
    return made.ok || isTaken(made) ? FsStatus{} : made;
}

bool removeDroppedRecords(const RecoverySlot& slot) {
    return removeRecord(slot).ok &&
           removeFileOfSlot(slotFile(slot.folder, slot.id, droppedSuffix)).ok;
}

void releaseSlot(RecoverySlot& slot) {
    fsReleaseHeldFile(slot.lock);
}

void abandonSlot(RecoverySlot& slot) {
    fsAbandonHeldFile(slot.lock);
}
