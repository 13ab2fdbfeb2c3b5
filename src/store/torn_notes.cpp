/*
 * Puts a kept copy's text back into its note through the save's own in-place steps. The whole copy
 * is read into memory before the note is opened, so an unreadable copy leaves the note untouched.
 * The copy is removed only after the rewrite has succeeded.
 */
#include "store/torn_notes.h"

#include "store/save_files.h"

#include <new>

namespace {

FsStatus putBack(std::string_view note, std::string_view copy) {
    const FsContent old = fsReadFile(copy);
    if (!old.status.ok) {
        return old.status;
    }
    const SaveTarget target = findSaveTarget(note);
    if (!target.status.ok) {
        return target.status;
    }
    if (!target.exists) {
        return fsFailure(FsStep::open, errorFileNotFound);
    }
    OpenNote opened;
    const OpenedFile open = openNoteInPlace(target.path);
    // Taken over before the status is looked at, so that OpenNote closes it on each return below.
    opened.file = open.file;
    if (!open.status.ok) {
        return open.status;
    }
    const FsStatus rewritten = rewriteInPlace(opened.file, old.bytes);
    if (!rewritten.ok) {
        return rewritten;
    }
    (void)fsRemoveFile(copy); // the note is whole: a copy left behind loses nothing
    return {};
}

} // namespace

FsStatus putBackKeptCopy(std::string_view note, std::string_view copy) {
    try {
        return putBack(note, copy);
    } catch (const std::bad_alloc&) {
        return fsFailure(FsStep::read, errorNotEnoughMemory);
    }
}
