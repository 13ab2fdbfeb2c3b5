// How a note is saved, whichever system runs: the one policy above the
// backends' steps (save_steps.h).
//
// A save renames a fully written temporary file over the note when that
// file is the note in everything but its text: the note has one name and no
// named streams, and the temporary file, once given the note's owner, access
// rules and marks, reads back with exactly those. The note's name then holds
// the whole old text or the whole new one at every instant.
//
// Any other note (a second name, a private note whose rules a new file cannot
// be given, a note another program holds so that it cannot be renamed over,
// a folder that takes no new files, a note that does not tell all it is) is
// written in place, which keeps all it is. Before its first byte changes, its
// old text is stored whole in a kept copy, "<name>.bak" beside it with the
// note's rules, else in the user's private folder (recovery/files.h), never
// in a shared one. The copy stays until the note is whole again: the new
// text stored, or the old one put back. At every instant the note holds its
// old or its new text, or the old text is whole in the kept copy.
#include "store/device_names.h"
#include "store/kept_copy_names.h"
#include "store/random_names.h"
#include "store/recovery/files.h"
#include "store/save_files.h"
#include "store/save_steps.h"
#include "store/save_waits.h"
#include "text/paths.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Virus scanners, indexers and sync clients briefly hold a file open; a save
// waits for them a little before it takes another way (save_waits.h).
constexpr std::chrono::milliseconds busyRetryStep{50};
constexpr int newNameAttempts = 100;

void sleepFor(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
}

// Another program holds the file without sharing it: that passes. A refusal
// of access (5) is the file's rule, or a rename over a file others hold
// open, which the way in place can take; neither is waited for.
bool isBusy(std::uint32_t code) {
    return code == errorSharingViolation;
}

bool isRefused(std::uint32_t code) {
    return code == errorSharingViolation || code == errorAccessDenied;
}

bool isTaken(std::uint32_t code) {
    return code == errorFileExists || code == errorAlreadyExists;
}

// What one save has left to wait.
struct Waiting {
    std::chrono::milliseconds left = longestWaitOfASave;
};

// Waits a little longer at each attempt; false, without waiting, once the
// save has waited all it may.
bool waitForBusyFile(Waiting& waiting, int attempt) {
    const std::chrono::milliseconds step = std::min(busyRetryStep * (attempt + 1), waiting.left);
    if (step.count() <= 0) {
        return false;
    }
    waiting.left -= step;
    sleepWhileFileBusy(step);
    return true;
}

// A failure told as the save's step `step`; success stays as it is.
FsStatus withStep(FsStatus status, FsStep step) {
    if (!status.ok) {
        status.step = step;
    }
    return status;
}

// ---- Names for the files a save makes ------------------------------------------------

// A dot first and an extension no note has: the note list never shows it.
std::string temporaryName() {
    return ".~vn" + randomHex() + ".tmp";
}

// Makes a new file with `create` under the first free name `nameFor(attempt)`
// gives.
template <class NameFor, class Create>
OpenedFile createUnderNewName(const std::string& folder, NameFor nameFor, Create create) {
    OpenedFile made;
    for (int attempt = 0; attempt < newNameAttempts; ++attempt) {
        made = create(joinSavePath(folder, nameFor(attempt)));
        if (made.status.ok || !isTaken(made.status.code)) {
            break;
        }
    }
    return made;
}

// ---- The rename ----------------------------------------------------------------------

// The swap, waiting a little for a note that is busy.
RenameResult renameWaitingForBusy(const SaveFile& file, const std::string& to, Waiting& waiting) {
    for (int attempt = 0;; ++attempt) {
        RenameResult renamed = renameOver(file, to);
        if (renamed.status.ok || renamed.moved || !isBusy(renamed.status.code) ||
            !waitForBusyFile(waiting, attempt)) {
            return renamed;
        }
    }
}

FsStatus waitUntilRenameable(const std::string& target, Waiting& waiting) {
    for (int attempt = 0;; ++attempt) {
        const FsStatus renameable = mayRenameOver(target);
        if (!isBusy(renameable.code) || !waitForBusyFile(waiting, attempt)) {
            return renameable;
        }
    }
}

// Writes every byte into a file the save made and stores it on the device;
// the file stays open.
FsStatus fillAndStore(SaveFile& file, std::string_view bytes) {
    const FsStatus written = writeSaveFile(file, bytes);
    return written.ok ? storeSaveFile(file) : written;
}

struct Swap {
    FsStatus status;
    bool refused = false; // the rename was refused (5 or 32): nothing changed
};

// Fills the temporary file, stores it, and renames it over `target` through
// the handle that wrote it; the rename too is stored before the save is
// said to be done.
Swap fillAndSwap(MadeFile& temp, std::string_view bytes, const std::string& target,
                 Waiting& waiting) {
    const FsStatus stored = fillAndStore(temp.file, bytes);
    if (!stored.ok) {
        return {stored};
    }
    const RenameResult renamed = renameWaitingForBusy(temp.file, target, waiting);
    if (renamed.status.ok || renamed.moved) {
        // A rename that reported a failure yet took place was not confirmed
        // stored: the note holds the new text, and the user is told to save
        // again.
        temp.keep = true;
        return {withStep(renamed.status, FsStep::write)};
    }
    return {withStep(renamed.status, FsStep::write), isRefused(renamed.status.code)};
}

enum class Way { done, inPlace };
// The save's result when done. The way in place reports its own failures:
// why the rename was not taken is no longer the user's concern.
struct RenameOutcome {
    Way way = Way::done;
    FsStatus status;
};

const RenameOutcome writeInPlaceInstead{Way::inPlace, {}};

// Only a note known to have one name, no named streams and rules a new file
// can be compared by: what the system did not tell counts as what a rename
// would lose.
bool renameLosesNothing(const NoteDescription& note) {
    return note.status.ok && note.accessKnown && note.names == 1u && note.namedStreams == false;
}

// The rename is the whole save only when it changes nothing but the text.
RenameOutcome saveByRename(const SaveTarget& target, const NoteDescription& note,
                           std::string_view bytes, Waiting& waiting) {
    if (!renameLosesNothing(note)) {
        return writeInPlaceInstead;
    }
    const FsStatus renameable = waitUntilRenameable(target.path, waiting);
    if (!renameable.ok) {
        return writeInPlaceInstead;
    }
    const OpenedFile created = createUnderNewName(
        folderOfSavePath(target.path), [](int) { return temporaryName(); },
        [&](const std::string& tempPath) { return createSaveFile(tempPath, &note.nature); });
    if (!created.status.ok) {
        // A folder that takes no new files, a mark the volume cannot give:
        // the note itself can still be written, and a full disk shows there.
        return writeInPlaceInstead;
    }
    MadeFile temp(created.file);
    const bool keptAsGiven = carryNature(temp.file, note.nature);
    const NatureReading carried = natureOf(temp.file);
    if (!keptAsGiven || !carried.status.ok || !sameNature(carried.nature, note.nature)) {
        return writeInPlaceInstead;
    }
    const Swap swap = fillAndSwap(temp, bytes, target.path, waiting);
    return swap.refused ? writeInPlaceInstead : RenameOutcome{Way::done, swap.status};
}

// ---- Writing in place ----------------------------------------------------------------

// Where a kept copy may go, in order: beside the note with the note's rules,
// when they are known; else in the user's private folder, whose rules let in
// the user alone (a note on a share must not leave its old text where the
// share's rules do not follow it, nor in a temporary folder others may read).
struct CopyPlace {
    std::string folder;
    KeptCopyRules rules;
};

std::vector<CopyPlace> keptCopyPlaces(const std::string& notePath, const NoteDescription& note) {
    std::vector<CopyPlace> places;
    if (note.accessKnown) {
        places.push_back({folderOfSavePath(notePath), KeptCopyRules::asTheNote});
    }
    places.push_back({recoveryFolderPath(), KeptCopyRules::asItsFolder});
    return places;
}

// Stores the note's old text whole under a new name, in the first place that
// takes it, and its name on the device; the copy stays open, held by the
// handle that made it.
OpenedFile storeKeptCopy(const std::string& notePath, const NoteDescription& note,
                         std::string_view oldBytes) {
    const std::string noteName(baseName(notePath));
    OpenedFile failed;
    failed.status = keptCopyRefusal(); // no private folder to be named
    for (const CopyPlace& place : keptCopyPlaces(notePath, note)) {
        if (place.folder.empty()) {
            continue;
        }
        if (place.rules == KeptCopyRules::asItsFolder) {
            const FsStatus prepared = prepareRecoveryFolder(place.folder);
            if (!prepared.ok) {
                failed.status = prepared;
                continue;
            }
        }
        OpenedFile created = createUnderNewName(
            place.folder, [&](int attempt) { return keptCopyName(noteName, attempt); },
            [&](const std::string& copyPath) {
                return createKeptCopy(copyPath, note.nature, place.rules);
            });
        if (!created.status.ok) {
            const MadeFile refused(created.file); // made, then refused: it goes
            failed.status = created.status;
            continue;
        }
        MadeFile copy(created.file);
        const FsStatus stored = fillAndStore(copy.file, oldBytes);
        if (!stored.ok) {
            // A full disk here is the save's failure, before the note changes.
            failed.status = stored;
            return failed;
        }
        storeNameOf(copy.file.path);
        return {{}, copy.handOver()};
    }
    return failed;
}

FsStatus saveInPlace(const std::string& notePath, const NoteDescription& note,
                     std::string_view bytes, const BeforeInPlaceWrite& beforeInPlace) {
    OpenNote opened;
    OpenedFile open = openNoteInPlace(notePath);
    if (!open.status.ok) {
        return withStep(open.status, FsStep::open);
    }
    opened.file = open.file;
    if (!note.status.ok) {
        // Without the note's marks its kept copy could not be made like it
        // (an encrypted note's copy in the clear): nothing changes.
        return withStep(note.status, FsStep::open);
    }
    const FsContent old = readSaveFile(opened.file);
    if (!old.status.ok) {
        return withStep(old.status, FsStep::read);
    }
    const OpenedFile stored = storeKeptCopy(notePath, note, old.bytes);
    if (!stored.status.ok) {
        return withStep(stored.status, FsStep::write);
    }
    MadeFile copy(stored.file);
    if (beforeInPlace) {
        beforeInPlace(copy.file.path);
    }
    // From here the note may hold part of the new text, so the copy stays on
    // every way out, an exception's too, until the note is whole again and
    // stored (rewriteInPlace stores it): then it goes through its handle.
    copy.keep = true;
    const FsStatus rewritten = rewriteInPlace(opened.file, bytes);
    if (rewritten.ok) {
        copy.keep = false;
        return {};
    }
    FsStatus failed = withStep(rewritten, FsStep::write);
    if (rewriteInPlace(opened.file, old.bytes).ok) {
        copy.keep = false;
        return failed;
    }
    failed.keptCopy = copy.file.path;
    return failed;
}

// ---- A note that is not there yet ----------------------------------------------------

// Nothing stands under the name to lose: the whole text arrives by one
// rename, and a name that cannot be made fails at "open".
FsStatus saveNewNote(std::string_view path, const SaveTarget& target, std::string_view bytes,
                     Waiting& waiting) {
    if (refusesNewName(path)) {
        return fsFailure(FsStep::open, errorInvalidName);
    }
    const OpenedFile created = createUnderNewName(
        folderOfSavePath(target.path), [](int) { return temporaryName(); },
        [](const std::string& tempPath) { return createSaveFile(tempPath, nullptr); });
    if (!created.status.ok) {
        return withStep(created.status, FsStep::open);
    }
    MadeFile temp(created.file);
    const Swap swap = fillAndSwap(temp, bytes, target.path, waiting);
    return swap.refused ? withStep(swap.status, FsStep::open) : swap.status;
}

} // namespace

void (*sleepWhileFileBusy)(std::chrono::milliseconds) = sleepFor;

FsStatus keptCopyRefusal() {
    return fsFailureText(FsStep::write, "Its old text could not be kept as privately as the note, "
                                        "so the note was left as it was.");
}

FsStatus fsReplaceFile(std::string_view path, std::string_view bytes,
                       const BeforeInPlaceWrite& beforeInPlace) {
    const SaveTarget target = findSaveTarget(path);
    if (!target.status.ok) {
        return withStep(target.status, FsStep::open);
    }
    Waiting waiting;
    if (!target.exists) {
        return saveNewNote(path, target, bytes, waiting);
    }
    if (target.folder) {
        return fsFailureText(FsStep::open, "is a directory");
    }
    if (target.readOnly) {
        return fsFailure(FsStep::open, errorAccessDenied);
    }
    const NoteDescription note = describeNote(target.path);
    const RenameOutcome renamed = saveByRename(target, note, bytes, waiting);
    if (renamed.way == Way::done) {
        return renamed.status;
    }
    return saveInPlace(target.path, note, bytes, beforeInPlace);
}
