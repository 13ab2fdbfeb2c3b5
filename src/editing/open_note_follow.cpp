#include "editing/open_note_follow.h"

#include "editing/changed_elsewhere_texts.h"
#include "editing/document.h"
#include "editing/save_check.h"
#include "shell/editor.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "store/note_files.h"
#include "store/note_identity.h"
#include "store/note_on_disk.h"
#include "store/notes_folder.h"
#include "text/paths.h"

#include <new>
#include <optional>

namespace {

// A file held by another program is looked at again this many times, a
// settle apart, before the program lets it be (a save checks it anyway).
constexpr int unreadableLooks = 3;
// Names that arrived are asked for their identity, up to this many (a burst
// of new notes is no rename of the open one).
constexpr std::size_t renameCandidates = 64;

int unreadableLooksLeft = unreadableLooks;
bool emptiedOnce = false;
bool anotherLookWanted = false;

// By the paths alone: the file may be gone, and its volume is not asked.
bool isInNotesFolder(const std::string& path) {
    return samePathText(path, joinPath({notesDir, baseName(path)}));
}

void wantAnotherLook() {
    anotherLookWanted = true;
}

// The note is put in afresh, as opening it would, as one undoable edit.
void reload() {
    ReadOutcome read = readNote(currentFile);
    if (!read.ok) {
        if (unreadableLooksLeft-- > 0) {
            wantAnotherLook(); // it may have changed again meanwhile
            return;
        }
        // Its bytes cannot be shown (a zero byte, no memory): the editor
        // keeps the text before, and a save asks before it replaces them.
        if (!toldChangedElsewhere) {
            noteToldChangedElsewhere();
            showWarning(read.failureText);
        }
        return;
    }
    std::optional<FileToShow> file;
    try {
        file.emplace(prepareFileToShow(currentFile, read.heldInvalidUtf8, read.onDisk));
    } catch (const std::bad_alloc&) {
        return; // the editor keeps the text before; the next change tries again
    }
    TextPlacement placement = TextPlacement::notConverted;
    {
        const TextReplacedByProgram replacing;
        placement = replaceEditorTextUndoably(std::move(read.editorText));
    }
    switch (placement) {
    case TextPlacement::placed: showFileClean(std::move(*file)); return;
    case TextPlacement::notConverted: return; // the editor is untouched
    case TextPlacement::refused: forgetRefusedFile(*file); return;
    }
}

void tellChangedWhileEditing() {
    if (toldChangedElsewhere) {
        return;
    }
    noteToldChangedElsewhere();
    messageBox(hwndMain, changedWhileEditingText(baseName(currentFile)), appName,
               MB_ICONINFORMATION);
}

// A name that arrived holding the very file the note was: its new name.
std::optional<std::string> renamedTo(const std::vector<std::string>& arrived) {
    if (!fileIdentity) {
        return std::nullopt;
    }
    const std::string folder = notesDir;
    std::size_t asked = 0;
    for (const std::string& name : arrived) {
        if (++asked > renameCandidates) {
            break;
        }
        const std::string path = joinPath({folder, name});
        if (noteIdentityOf(path) == fileIdentity) {
            return path;
        }
    }
    return std::nullopt;
}

void reconcile(const std::vector<std::string>& arrived) {
    // A holder is not waited for here: the window would stop answering, and
    // another look comes a settle later.
    const NoteOnDisk now = lookAtNoteOnDisk(currentFile, HolderPatience::lookOnce);
    switch (now.state) {
    case NoteOnDisk::State::unreadable:
        if (unreadableLooksLeft-- > 0) {
            wantAnotherLook();
        }
        return;
    case NoteOnDisk::State::missing:
        if (isInNotesFolder(currentFile)) {
            if (const std::optional<std::string> path = renamedTo(arrived)) {
                followRenamedFile(*path);
                return;
            }
        }
        markRemovedOnDisk();
        return;
    case NoteOnDisk::State::holds: break;
    }
    unreadableLooksLeft = unreadableLooks;
    const bool userTextAtStake = modified && !unsavedOnlyBecauseRemoved();
    if (now.signature == fileSignature) {
        emptiedOnce = false;
        if (modified && unsavedOnlyBecauseRemoved()) {
            markBackOnDisk();
        }
        return; // the same bytes: a time touched, a copy put back, the program's own save
    }
    if (userTextAtStake && mayReplaceUnasked(now, fileSignature, tornSaveCopyOf(currentFile))) {
        return; // the program's own save, cut short: its old text is whole in the copy
    }
    if (userTextAtStake) {
        tellChangedWhileEditing();
        return;
    }
    if (now.signature.size == 0 && fileSignature.known && fileSignature.size > 0 && !emptiedOnce) {
        emptiedOnce = true;
        wantAnotherLook();
        return;
    }
    emptiedOnce = false;
    reload();
}

} // namespace

bool openFileIsInNotesFolder() {
    return !currentFile.empty() && isInNotesFolder(currentFile);
}

void followOpenNote(const NotesFolderNews& news, const std::vector<std::string>& arrived) {
    if (currentFile.empty()) {
        return;
    }
    if (openFileIsInNotesFolder() && !mayConcern(news, baseName(currentFile))) {
        return;
    }
    reconcile(arrived);
}

bool openNoteWantsAnotherLook() {
    const bool wanted = anotherLookWanted;
    anotherLookWanted = false;
    return wanted;
}

void resetOpenNoteFollowing() {
    unreadableLooksLeft = unreadableLooks;
    emptiedOnce = false;
    anotherLookWanted = false;
}
