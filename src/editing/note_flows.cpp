#include "editing/note_flows.h"

#include "editing/document.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "store/note_files.h"
#include "store/notes_folder.h"
#include "text/paths.h"
#include "text/utf.h"

namespace {

void clearModified() {
    sendMessage(hwndEdit, EM_SETMODIFY, 0, 0);
    modified = false;
}

void showWarning(const std::string& text) {
    messageBox(hwndMain, text, appName, MB_ICONWARNING);
}

// The text of list item `index`, or nothing when there is no such item.
std::optional<std::string> listItemText(LRESULT index) {
    const LRESULT length = sendMessage(hwndList, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) {
        return std::nullopt;
    }
    std::u16string buffer(static_cast<std::size_t>(length) + 1, u'\0');
    if (sendMessage(hwndList, LB_GETTEXT, static_cast<WPARAM>(index),
                    reinterpret_cast<LPARAM>(buffer.data())) < 0) {
        return std::nullopt;
    }
    return utf16ToUtf8(buffer);
}

} // namespace

void refreshFileList() {
    const std::vector<std::string> names = listNotes();
    // A folder may hold thousands of notes: the list is told how many are
    // coming and draws once when all are in, not after every item.
    std::size_t bytes = 0;
    for (const std::string& name : names) {
        bytes += (name.size() + 1) * sizeof(WCHAR);
    }
    sendMessage(hwndList, WM_SETREDRAW, 0, 0);
    sendMessage(hwndList, LB_RESETCONTENT, 0, 0);
    sendMessage(hwndList, LB_INITSTORAGE, names.size(), static_cast<LPARAM>(bytes));
    for (const std::string& name : names) {
        const std::u16string units = utf16str(name);
        sendMessage(hwndList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(units.c_str()));
    }
    sendMessage(hwndList, WM_SETREDRAW, 1, 0);
    win::InvalidateRect(hwndList, nullptr, 1);
}

void loadFile(const std::string& path) {
    ReadOutcome read = readNote(path);
    if (!read.ok) {
        showWarning(read.failureText);
        return;
    }
    currentFile = path;
    setWindowTextAndRelease(hwndEdit, std::move(read.editorText));
    clearModified();
    updateTitle();
}

SaveOutcome saveFile(const std::string& path) {
    const WriteOutcome written = writeNote(path, getWindowText(hwndEdit));
    if (!written.ok) {
        showWarning(written.failureText);
        return SaveOutcome::failed;
    }
    clearModified();
    updateTitle();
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
    const std::string path = saveFileDialog(owner, baseName(currentFile));
    if (path.empty()) {
        return SaveOutcome::cancelled;
    }
    // The chosen path becomes the document's file even if writing it fails,
    // so the next Save retries it without asking again.
    currentFile = path;
    const SaveOutcome outcome = saveFile(path);
    refreshFileList();
    return outcome;
}

void doOpen(HWND owner) {
    if (!confirmSave(owner)) {
        return;
    }
    const std::string path = openFileDialog(owner);
    if (!path.empty()) {
        loadFile(path);
    }
}

void loadSelectedFile(HWND owner) {
    const LRESULT index = sendMessage(hwndList, LB_GETCURSEL, 0, 0);
    if (index < 0) {
        return;
    }
    // The name is read before the prompt: a save during the prompt refills
    // the list, and the note the user clicked must be the one that loads.
    const std::optional<std::string> name = listItemText(index);
    if (!name || !confirmSave(owner)) {
        return;
    }
    loadFile(joinPath({notesDir, *name}));
}
