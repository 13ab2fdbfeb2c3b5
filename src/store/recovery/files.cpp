#include "store/recovery/files.h"

#include "store/random_names.h"
#include "store/save_steps.h"
#include "text/paths.h"

#include <algorithm>

namespace {

constexpr std::string_view recordSuffix = ".vnrec";
constexpr std::string_view restoringSuffix = ".restoring";
constexpr std::string_view lockSuffix = ".lock";
constexpr std::string_view writingSuffix = ".tmp";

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

// What a window that died before writing a record, or while writing one,
// left: its mark (on a system that did not remove it with the process) and
// the record it was writing. Removed when nobody holds the mark.
void removeLeftovers(const std::string& folder, const std::vector<FsEntry>& entries,
                     const std::vector<std::string>& recordIds) {
    for (const FsEntry& entry : entries) {
        std::string_view name = entry.name;
        if (!endsWith(name, lockSuffix) && !endsWith(name, writingSuffix)) {
            continue;
        }
        name.remove_suffix(endsWith(name, lockSuffix) ? lockSuffix.size() : writingSuffix.size());
        const std::string id(name);
        RecoverySlot slot;
        if (std::find(recordIds.begin(), recordIds.end(), id) != recordIds.end() ||
            !holdSlot(folder, id, slot).ok) {
            continue;
        }
        removeSaveFile(slotFile(folder, id, writingSuffix));
        releaseSlot(slot);
    }
}

} // namespace

std::vector<AbandonedRecord> takeAbandonedRecords(const std::string& folder) {
    std::vector<AbandonedRecord> found;
    const std::vector<FsEntry> entries = fsListFolder(folder).entries;
    std::vector<std::string> recordIds;
    for (const FsEntry& entry : entries) {
        if (const std::optional<RecordName> name = recordNameOf(entry.name)) {
            recordIds.push_back(name->id);
        }
    }
    removeLeftovers(folder, entries, recordIds);
    for (const FsEntry& entry : entries) {
        const std::optional<RecordName> name = recordNameOf(entry.name);
        if (!name || entry.kind != FsEntryKind::file) {
            continue;
        }
        AbandonedRecord record;
        if (!holdSlot(folder, name->id, record.slot).ok) {
            continue; // a live window's, or one another start took first
        }
        record.path = joinSavePath(folder, entry.name);
        record.wasBeingRestored = name->restoring;
        FsContent content = fsReadFile(record.path);
        if (!content.status.ok && (content.status.code == errorFileNotFound)) {
            releaseSlot(record.slot); // its window let it go meanwhile
            continue;
        }
        record.readStatus = content.status;
        if (content.status.ok) {
            record.decoded = decodeRecord(content.bytes);
        }
        found.push_back(std::move(record));
    }
    return found;
}

FsStatus writeRecord(const std::string& folder, const std::string& id, std::string_view bytes) {
    const std::string temporary = slotFile(folder, id, writingSuffix);
    OpenedFile created = createSaveFile(temporary, nullptr);
    if (!created.status.ok && isTaken(created.status)) {
        // Left by a writer of this slot that died while writing.
        removeSaveFile(temporary);
        created = createSaveFile(temporary, nullptr);
    }
    if (!created.status.ok) {
        return created.status;
    }
    SaveFile file = created.file;
    FsStatus status = writeSaveFile(file, bytes);
    if (status.ok) {
        status = storeAndClose(file);
    }
    closeSaveFile(file);
    if (!status.ok) {
        removeSaveFile(temporary);
        return status;
    }
    if (!recordMayReplaceOld()) {
        return fsFailure(FsStep::write, errorIoDevice);
    }
    const RenameResult renamed = renameOver(temporary, slotFile(folder, id, recordSuffix));
    if (!renamed.status.ok && !renamed.moved) {
        removeSaveFile(temporary);
    }
    return renamed.status;
}

FsStatus moveRecord(const std::string& from, const std::string& to) {
    return renameOver(from, to).status;
}

void removeRecord(const RecoverySlot& slot) {
    removeSaveFile(recordPath(slot));
    removeSaveFile(restoringPath(slot));
    // What a writer of this slot that died while writing left.
    removeSaveFile(slotFile(slot.folder, slot.id, writingSuffix));
}

void releaseSlot(RecoverySlot& slot) {
    fsReleaseHeldFile(slot.lock);
}

void abandonSlot(RecoverySlot& slot) {
    fsAbandonHeldFile(slot.lock);
}
