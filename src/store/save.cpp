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
// a folder that takes no new files) is written in place, which keeps all it
// is. Before its first byte changes, its old text is stored whole in a kept
// copy ("<name>.bak" beside it, else in the user's temporary folder), which
// is removed once the new text is stored. At every instant the note holds its
// old or its new text, or the old text is whole in the kept copy.
#include "store/device_names.h"
#include "store/random_names.h"
#include "store/save_steps.h"
#include "text/paths.h"

#include <chrono>
#include <thread>

namespace {

// Virus scanners, indexers and sync clients briefly hold a file open; a save
// waits for them a little (750 ms in all) before it takes another way.
constexpr int busyRetries = 5;
constexpr std::chrono::milliseconds busyRetryStep{50};
constexpr int newNameAttempts = 100;

bool isBusy(std::uint32_t code) {
    return code == errorSharingViolation || code == errorAccessDenied;
}

bool isTaken(std::uint32_t code) {
    return code == errorFileExists || code == errorAlreadyExists;
}

void waitForBusyFile(int attempt) {
    std::this_thread::sleep_for(busyRetryStep * (attempt + 1));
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

// "Welcome.md.bak", then "Welcome.md.2.bak", ...: a person who finds one
// after a crash knows whose old text it holds. A name that other programs
// could not open (a device's) or that might not fit gets a short one.
std::string keptCopyName(std::string_view noteName, int attempt) {
    constexpr std::size_t longestName = 200;
    std::string name(noteName);
    if (attempt > 0) {
        name += "." + std::to_string(attempt + 1);
    }
    name += ".bak";
    if (refusesNewName(name) || name.size() > longestName) {
        return ".~vn" + randomHex() + ".bak";
    }
    return name;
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

// ---- A file the save made, removed on every way out unless it is kept -----------------

struct MadeFile {
    SaveFile file;
    bool keep = false;
    MadeFile() = default;
    explicit MadeFile(SaveFile made) : file(std::move(made)) {}
    MadeFile(const MadeFile&) = delete;
    MadeFile& operator=(const MadeFile&) = delete;
    ~MadeFile() {
        closeSaveFile(file);
        if (!keep && !file.path.empty()) {
            removeSaveFile(file.path);
        }
    }
};

struct OpenNote {
    SaveFile file;
    OpenNote() = default;
    OpenNote(const OpenNote&) = delete;
    OpenNote& operator=(const OpenNote&) = delete;
    ~OpenNote() { closeSaveFile(file); }
};

// ---- The rename ----------------------------------------------------------------------

// The swap, waiting a little for a note that is busy.
RenameResult renameWaitingForBusy(const std::string& from, const std::string& to) {
    for (int attempt = 0;; ++attempt) {
        RenameResult renamed = renameOver(from, to);
        if (renamed.status.ok || renamed.moved || !isBusy(renamed.status.code) ||
            attempt == busyRetries) {
            return renamed;
        }
        waitForBusyFile(attempt);
    }
}

// Only another program's hold is worth waiting for here: a refusal (5) to
// open the note for the rename is the note's own rule and lasts.
FsStatus waitUntilRenameable(const std::string& target) {
    for (int attempt = 0;; ++attempt) {
        const FsStatus renameable = mayRenameOver(target);
        if (renameable.code != errorSharingViolation || attempt == busyRetries) {
            return renameable;
        }
        waitForBusyFile(attempt);
    }
}

// Writes every byte into a file the save made and stores it on the device.
FsStatus fillAndStore(SaveFile& file, std::string_view bytes) {
    const FsStatus written = writeSaveFile(file, bytes);
    return written.ok ? storeAndClose(file) : written;
}

struct Swap {
    FsStatus status;
    bool refused = false; // the rename was refused (busy, 5 or 32): nothing changed
};

// Fills the temporary file and renames it over `target`.
Swap fillAndSwap(MadeFile& temp, std::string_view bytes, const std::string& target) {
    const FsStatus stored = fillAndStore(temp.file, bytes);
    if (!stored.ok) {
        return {stored};
    }
    const RenameResult renamed = renameWaitingForBusy(temp.file.path, target);
    if (renamed.status.ok || renamed.moved) {
        // A rename that reported a failure yet took place was not confirmed
        // stored: the note holds the new text, and the user is told to save
        // again.
        temp.keep = true;
        return {withStep(renamed.status, FsStep::write)};
    }
    return {withStep(renamed.status, FsStep::write), isBusy(renamed.status.code)};
}

enum class Way { done, inPlace };
// The save's result when done. The way in place reports its own failures:
// why the rename was not taken is no longer the user's concern.
struct RenameOutcome {
    Way way = Way::done;
    FsStatus status;
};

const RenameOutcome writeInPlaceInstead{Way::inPlace, {}};

bool sameNature(const FileNature& a, const FileNature& b) {
    return a.owner == b.owner && a.access == b.access && a.beside == b.beside &&
           a.attributes == b.attributes;
}

// The rename is the whole save only when it changes nothing but the text.
RenameOutcome saveByRename(const SaveTarget& target, const NoteDescription& note,
                           std::string_view bytes) {
    if (!note.status.ok || note.names != 1 || note.namedStreams) {
        return writeInPlaceInstead;
    }
    const FsStatus renameable = waitUntilRenameable(target.path);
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
    const Swap swap = fillAndSwap(temp, bytes, target.path);
    return swap.refused ? writeInPlaceInstead : RenameOutcome{Way::done, swap.status};
}

// ---- Writing in place ----------------------------------------------------------------

// Stores the note's old text whole under a new name, beside the note where
// the folder takes new files, else in the user's temporary folder; a copy
// that cannot be made as private as the note is not made there either.
OpenedFile storeKeptCopy(const std::string& notePath, const FileNature& like,
                         std::string_view oldBytes) {
    const std::string noteName(baseName(notePath));
    OpenedFile failed;
    failed.status = fsFailure(FsStep::write, errorAccessDenied);
    for (const std::string& folder : {folderOfSavePath(notePath), temporaryFolder()}) {
        if (folder.empty()) {
            continue;
        }
        OpenedFile created = createUnderNewName(
            folder, [&](int attempt) { return keptCopyName(noteName, attempt); },
            [&](const std::string& copyPath) { return createKeptCopy(copyPath, like); });
        if (!created.status.ok) {
            failed = created;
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
        copy.keep = true;
        return {{}, copy.file};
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
        // Without the note's access rules its kept copy could not be made
        // private like it: nothing changes.
        return withStep(note.status, FsStep::open);
    }
    const FsContent old = readSaveFile(opened.file);
    if (!old.status.ok) {
        return withStep(old.status, FsStep::read);
    }
    const OpenedFile stored = storeKeptCopy(notePath, note.nature, old.bytes);
    if (!stored.status.ok) {
        return withStep(stored.status, FsStep::write);
    }
    MadeFile copy(stored.file);
    if (beforeInPlace) {
        beforeInPlace(copy.file.path);
    }
    const FsStatus rewritten = rewriteInPlace(opened.file, bytes);
    if (rewritten.ok) {
        return {};
    }
    // The note may hold part of the new text: the old one goes back, and the
    // kept copy stays unless it did.
    copy.keep = !rewriteInPlace(opened.file, old.bytes).ok;
    FsStatus failed = withStep(rewritten, FsStep::write);
    if (copy.keep) {
        failed.keptCopy = copy.file.path;
    }
    return failed;
}

// ---- A note that is not there yet ----------------------------------------------------

// Nothing stands under the name to lose: the whole text arrives by one
// rename, and a name that cannot be made fails at "open".
FsStatus saveNewNote(std::string_view path, const SaveTarget& target, std::string_view bytes) {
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
    const Swap swap = fillAndSwap(temp, bytes, target.path);
    return swap.refused ? withStep(swap.status, FsStep::open) : swap.status;
}

} // namespace

FsStatus fsReplaceFile(std::string_view path, std::string_view bytes,
                       const BeforeInPlaceWrite& beforeInPlace) {
    const SaveTarget target = findSaveTarget(path);
    if (!target.status.ok) {
        return withStep(target.status, FsStep::open);
    }
    if (!target.exists) {
        return saveNewNote(path, target, bytes);
    }
    if (target.folder) {
        return fsFailureText(FsStep::open, "is a directory");
    }
    if (target.readOnly) {
        return fsFailure(FsStep::open, errorAccessDenied);
    }
    const NoteDescription note = describeNote(target.path);
    const RenameOutcome renamed = saveByRename(target, note, bytes);
    if (renamed.way == Way::done) {
        return renamed.status;
    }
    return saveInPlace(target.path, note, bytes, beforeInPlace);
}
