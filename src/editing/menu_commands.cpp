#include "editing/menu_commands.h"

#include "editing/document.h"
#include "editing/note_transfer.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/note_list.h"
#include "store/failure_texts.h"
#include "store/note_files.h"
#include "store/note_on_disk.h"
#include "store/notes_folder.h"
#include "text/paths.h"

namespace {

constexpr std::string_view aboutCaption = "About Vintrel Notes";
constexpr std::string_view aboutText = "Vintrel Notes v2.4\n\n"
                                       "A simple, private note-taking app.\n"
                                       "Your notes are stored locally as plain text files.\n\n"
                                       "Made in Vorlund.\n"
                                       "https://vintrel-notes.example";

} // namespace

bool confirmSave(HWND owner) {
    if (!modified) {
        return true;
    }
    const std::string name = currentFile.empty() ? "Untitled" : std::string(baseName(currentFile));
    const std::string question = "Save changes to \"" + name + "\"?";
    switch (messageBox(owner, question, appName, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return doSave(owner) == SaveOutcome::saved;
    case IDNO: letGoOfUnsavedText(); return true;
    default: return false; // Cancel, or the box closed with Esc
    }
}

SaveOutcome doSave(HWND owner) {
    if (currentFile.empty()) {
        return doSaveAs(owner);
    }
    const SaveOutcome outcome = saveFile(currentFile);
    return outcome == SaveOutcome::anotherName ? doSaveAs(owner) : outcome;
}

SaveOutcome doSaveAs(HWND owner) {
    for (;;) {
        const FileChoice choice = saveFileDialog(owner, notesDir, baseName(currentFile));
        if (choice.pathTooLong) {
            showWarning(pathTooLongText(DialogPurpose::save));
            return SaveOutcome::failed;
        }
        if (choice.path.empty()) {
            return SaveOutcome::cancelled;
        }
        // Asked before the document takes the chosen file: a No leaves it as
        // it was, as a cancelled dialog does.
        if (!mayReplaceInvalidUtf8(choice.path)) {
            return SaveOutcome::cancelled;
        }
        // Over the document's own file the save checks what it was read as;
        // over another, the dialog asked whether to replace what it holds.
        adoptFile(choice.path, sameFilePath(choice.path, currentFile)
                                   ? fileSignature
                                   : lookAtNoteOnDisk(choice.path).signature);
        const SaveOutcome outcome = saveFile(choice.path);
        if (outcome != SaveOutcome::saved) {
            markUnwritten();
        }
        refreshFileList();
        if (outcome != SaveOutcome::anotherName) {
            return outcome;
        }
    }
}

void doOpen(HWND owner) {
    // Asked before the file dialog, so answering No and then cancelling the dialog still leaves
    // the unsaved text in the editor.
    if (!confirmSave(owner)) {
        return;
    }
    const FileChoice choice = openFileDialog(owner, notesDir);
    if (choice.pathTooLong) {
        showWarning(pathTooLongText(DialogPurpose::open));
        return;
    }
    if (!choice.path.empty()) {
        loadFile(choice.path);
    }
}

void loadSelectedFile(HWND owner) {
    // The name is read before the prompt: a save during the prompt refills
    // the list, and the note the user clicked must be the one that loads.
    const std::optional<std::string> name = selectedNoteName();
    if (!name || !confirmSave(owner)) {
        return;
    }
    loadFile(joinPath({notesDir, *name}));
}

void doNew(HWND owner) {
    if (!confirmSave(owner)) {
        return;
    }
    startEmptyDocument("");
}

void doNewNote(HWND owner) {
    if (!confirmSave(owner)) {
        return;
    }
    const std::optional<std::string> free = nextUntitledName();
    // Either step can come back empty, and both end in the same check; the document then takes the
    // name createUntitledNote returned, not the one proposed to it.
    const std::optional<std::string> name = free ? createUntitledNote(*free) : std::nullopt;
    if (!name) {
        return; // no free name could be found; the editor keeps its text
    }
    startEmptyDocument(joinPath({notesDir, *name}), signatureOf(""));
    refreshFileList();
}

void doDelete(HWND owner) {
    // Works on the open document, not on the list's selection, so an untitled text has nothing to
    // delete.
    if (currentFile.empty()) {
        return;
    }
    const std::string question =
        "Delete \"" + std::string(baseName(currentFile)) + "\"?\n\nThis cannot be undone.";
    if (messageBox(owner, question, "Delete Note", MB_YESNO | MB_ICONWARNING) != IDYES) {
        return;
    }
    const DeleteOutcome deleted = deleteNote(currentFile);
    if (!deleted.ok) {
        messageBox(owner, deleted.failureText, appName, MB_ICONWARNING);
        return;
    }
    // Reached only once the file is gone: after a failed deletion the document keeps its path and
    // can still be saved there.
    forgetFile();
    refreshFileList();
}

void doAbout(HWND owner) {
    messageBox(owner, aboutText, aboutCaption, MB_ICONINFORMATION);
}
