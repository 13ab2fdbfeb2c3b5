/*
 * Copies a note's present text into a new file before that text is replaced. One entry point only
 * works out a name to show and creates nothing; the other reads the note, compares it with the
 * agreed signature and writes the copy. It tries beside the note first and turns to the private
 * recovery folder when that fails or the note's nature is not known. Both ways end in the same
 * fill step, which alone marks the copy to stay.
 */
#include "store/replaced_text.h"

#include "store/free_names.h"
#include "store/kept_copy_names.h"
#include "store/recovery/files.h"
#include "store/save_files.h"
#include "store/save_steps.h"
#include "text/paths.h"

#include <new>

namespace {

constexpr int copyNameAttempts = 100;

bool copyNameTaken(std::uint32_t code) {
    return code == errorFileExists || code == errorAlreadyExists;
}

// Fills the new copy, stores it and its name, and keeps it; on any failure
// it goes, holding nothing the note lacks.
KeptText fill(MadeFile& copy, std::string_view bytes) {
    // The mark to keep comes last: a failed write or store returns before it, so a partly filled
    // copy is never reported with a path.
    FsStatus stored = writeSaveFile(copy.file, bytes);
    stored = stored.ok ? storeAndClose(copy.file) : stored;
    if (!stored.ok) {
        return {stored, {}};
    }
    storeNameOf(copy.file.path);
    copy.keep = true;
    return {{}, copy.file.path};
}

// A new file beside the note, made like it; `planned` first.
template <class Make>
OpenedFile createFirstFree(const std::string& folder, std::string_view noteName,
                           std::string_view planned, Make make) {
    OpenedFile made = make(joinSavePath(folder, planned));
    // Only a taken name leads to another try; any other failure is returned at once. With the
    // planned name, at most 101 names are tried.
    for (int attempt = 0; copyNameTaken(made.status.code) && attempt < copyNameAttempts;
         ++attempt) {
        made = make(joinSavePath(folder, keptCopyName(noteName, attempt)));
    }
    return made;
}

KeptText keepBeside(const std::string& folder, std::string_view noteName, std::string_view planned,
                    const NoteDescription& note, std::string_view bytes) {
    const OpenedFile made =
        createFirstFree(folder, noteName, planned, [&](const std::string& path) {
            return createSaveFile(path, &note.nature);
        });
    MadeFile copy(made.file);
    if (!made.status.ok) {
        return {made.status, {}};
    }
    // The nature is set, then read back and compared, while the file is still empty: the note's
    // text must not enter a file whose rules differ from the note's.
    const bool keptAsGiven = carryNature(copy.file, note.nature);
    const NatureReading carried = natureOf(copy.file);
    if (!keptAsGiven || !carried.status.ok || !sameNature(carried.nature, note.nature)) {
        return {keptCopyRefusal(), {}};
    }
    return fill(copy, bytes);
}

KeptText keepPrivately(std::string_view noteName, const FileNature& like, std::string_view bytes) {
    const std::string folder = recoveryFolderPath();
    if (folder.empty()) {
        return {keptCopyRefusal(), {}};
    }
    const FsStatus prepared = prepareRecoveryFolder(folder);
    if (!prepared.ok) {
        return {prepared, {}};
    }
    const OpenedFile made =
        createFirstFree(folder, noteName, keptCopyName(noteName, 0), [&](const std::string& path) {
            return createKeptCopy(path, like, KeptCopyRules::asItsFolder);
        });
    MadeFile copy(made.file); // made, then refused, it goes too
    if (!made.status.ok) {
        return {made.status, {}};
    }
    return fill(copy, bytes);
}

} // namespace

std::string plannedReplacedTextCopy(std::string_view notePath) {
    // Beside the file the save lands in: for a link, the file it names.
    const SaveTarget target = findSaveTarget(notePath);
    // A target that cannot be resolved does not fail here, since this is only a plan: the path as
    // given serves instead.
    const std::string note = target.status.ok ? target.path : std::string(notePath);
    const std::string folder = folderOfSavePath(note);
    const std::string noteName(baseName(note));
    // Nothing is reserved: the name may be taken by the time the copy is made, so createFirstFree
    // tries others. Places run from 0 to 99.
    const std::optional<std::string> free =
        firstFreeName(folder, [&](int place) -> std::optional<std::string> {
            return place < copyNameAttempts ? std::optional(keptCopyName(noteName, place))
                                            : std::nullopt;
        });
    return joinSavePath(folder, free ? *free : keptCopyName(noteName, 0));
}

KeptText keepReplacedText(std::string_view notePath, std::string_view planned,
                          const NoteSignature& agreed) {
    const SaveTarget target = findSaveTarget(notePath);
    if (!target.status.ok) {
        return {target.status, {}};
    }
    FsContent content;
    try {
        content = fsReadFile(target.path);
    } catch (const std::bad_alloc&) {
        return {fsFailure(FsStep::read, errorNotEnoughMemory), {}};
    }
    const bool gone = meansNothingThere(content.status.code);
    if (!content.status.ok && !gone) {
        return {content.status, {}};
    }
    // The signature is taken from the very bytes that are copied below, so what is kept is what
    // was agreed to. The status stays ok with an empty path here, so callers must check
    // changedMeanwhile too.
    if (gone || signatureOf(content.bytes) != agreed) {
        KeptText again;
        again.changedMeanwhile = true;
        return again;
    }
    const std::string_view bytes = content.bytes;
    const std::string noteName(baseName(target.path));
    const NoteDescription note = describeNote(target.path);
    if (note.status.ok && note.accessKnown) {
        // Only the last part of the planned path is used; the folder comes from the target as
        // resolved now.
        KeptText beside =
            keepBeside(folderOfSavePath(target.path), noteName, baseName(planned), note, bytes);
        if (beside.status.ok) {
            return beside;
        }
    }
    // A note whose nature is not known gets a copy no more open than the
    // user's own folder.
    return keepPrivately(noteName, note.status.ok ? note.nature : FileNature{}, bytes);
}
