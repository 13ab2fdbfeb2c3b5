#include "editing/note_flows.h"

#include "editing/document.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/note_list.h"
#include "shell/wait_cursor.h"
#include "store/note_files.h"
#include "store/notes_folder.h"
#include "text/paths.h"

namespace {

void showWarning(const std::string& text) {
    messageBox(hwndMain, text, appName, MB_ICONWARNING);
}

// Puts the note's text into the editor and makes it the document; the failure
// text when it could not.
std::optional<std::string> readIntoEditor(const std::string& path) {
    ReadOutcome read = readNote(path);
    if (!read.ok) {
        return read.failureText;
    }
    switch (setWindowTextAndRelease(hwndEdit, std::move(read.editorText))) {
    case TextPlacement::placed: showFileClean(path, read.heldInvalidUtf8); return std::nullopt;
    case TextPlacement::notConverted: return outOfMemoryReadText(path); // the editor is untouched
    case TextPlacement::refused:
        // Whatever the editor kept is not the note; were the document still
        // the note's, the next save would write that over it.
        forgetFile();
        return outOfMemoryReadText(path);
    }
    return outOfMemoryReadText(path); // not reached: every placement is handled above
}

WriteOutcome writeEditorText(const std::string& path) {
    std::optional<std::string> text = getWindowText(hwndEdit);
    if (!text) {
        return WriteOutcome{false, outOfMemoryWriteText(path)};
    }
    return writeNote(path, std::move(*text));
}

// A note loaded with bytes that are not UTF-8 shows them as U+FFFD; writing
// over it would make that for good, so the user is asked first.
bool mayReplaceInvalidUtf8(const std::string& path) {
    if (!wouldReplaceInvalidUtf8(path)) {
        return true;
    }
    const std::string question = "\"" + std::string(baseName(path)) +
                                 "\" holds bytes that are not UTF-8 text. They are shown as "
                                 "\uFFFD, and saving writes \uFFFD in their place.\n\nSave anyway?";
    if (messageBox(hwndMain, question, appName, MB_YESNO | MB_ICONWARNING) != IDYES) {
        return false;
    }
    acceptInvalidUtf8Replacement();
    return true;
}

} // namespace

void refreshFileList() {
    fillNoteList(listNotes());
}

void loadFile(const std::string& path) {
    const HCURSOR normalCursor = showWaitCursor();
    const std::optional<std::string> failure = readIntoEditor(path);
    restoreCursor(normalCursor);
    if (failure) {
        showWarning(*failure);
    }
}

SaveOutcome saveFile(const std::string& path) {
    if (!mayReplaceInvalidUtf8(path)) {
        return SaveOutcome::cancelled;
    }
    const HCURSOR normalCursor = showWaitCursor();
    const WriteOutcome written = writeEditorText(path);
    restoreCursor(normalCursor);
    if (!written.ok) {
        showWarning(written.failureText);
        return SaveOutcome::failed;
    }
    markSaved();
    refreshFileList();
    return SaveOutcome::saved;
}

bool confirmSave(HWND owner) {
    if (!modified) {
        return true;
    }
    const std::string name = currentFile.empty() ? "Untitled" : std::string(baseName(currentFile));
    const std::string question = "Save changes to \"" + name + "\"?";
    switch (messageBox(owner, question, appName, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return doSave(owner) == SaveOutcome::saved;
    case IDNO: return true;
    default: return false; // Cancel, or the box closed with Esc
    }
}

SaveOutcome doSave(HWND owner) {
    if (currentFile.empty()) {
        return doSaveAs(owner);
    }
    return saveFile(currentFile);
}

SaveOutcome doSaveAs(HWND owner) {
    const FileChoice choice = saveFileDialog(owner, notesDir, baseName(currentFile));
    if (choice.pathTooLong) {
        showWarning(pathTooLongText(DialogPurpose::save));
        return SaveOutcome::failed;
    }
    if (choice.path.empty()) {
        return SaveOutcome::cancelled;
    }
    adoptFile(choice.path);
    const SaveOutcome outcome = saveFile(choice.path);
    if (outcome == SaveOutcome::failed) {
        markUnwritten();
    }
    refreshFileList();
    return outcome;
}

void doOpen(HWND owner) {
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
