#include "editing/commands.h"

#include "editing/document.h"
#include "editing/ids.h"
#include "editing/note_flows.h"
#include "shell/globals.h"
#include "store/note_files.h"
#include "store/notes_folder.h"
#include "text/paths.h"

namespace {

constexpr std::string_view aboutCaption = "About Vintrel Notes";
constexpr std::string_view aboutText = "Vintrel Notes v2.4\n\n"
                                       "A simple, private note-taking app.\n"
                                       "Your notes are stored locally as plain text files.\n\n"
                                       "Made in Vorlund.\n"
                                       "https://vintrel-notes.example";

void showAbout(HWND owner) {
    messageBox(owner, aboutText, aboutCaption, MB_ICONINFORMATION);
}

void sendToEditor(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    sendMessage(hwndEdit, message, wParam, lParam);
}

} // namespace

void handleCommand(HWND owner, WORD id, WORD code) {
    switch (id) {
    case IDM_NEW: doNew(owner); break;
    case IDM_OPEN: doOpen(owner); break;
    case IDM_SAVE: doSave(owner); break;
    case IDM_SAVEAS: doSaveAs(owner); break;
    case IDM_EXIT: sendMessage(owner, WM_CLOSE, 0, 0); break;
    case IDM_NEWNOTE: doNewNote(owner); break;
    case IDM_DELETE: doDelete(owner); break;
    case IDM_UNDO: sendToEditor(EM_UNDO); break;
    case IDM_CUT: sendToEditor(WM_CUT); break;
    case IDM_COPY: sendToEditor(WM_COPY); break;
    case IDM_PASTE: sendToEditor(WM_PASTE); break;
    case IDM_SELECTALL: sendToEditor(EM_SETSEL, 0, -1); break;
    case IDM_ABOUT: showAbout(owner); break;
    case IDC_LIST:
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
            loadSelectedFile(owner);
        }
        break;
    case IDC_EDIT:
        if (code == EN_CHANGE) {
            noteChange();
        }
        break;
    default: break; // not a command of ours
    }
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
    const std::optional<std::string> name = nextUntitledName();
    if (!name) {
        return; // the notes folder cannot be probed; the editor keeps its text
    }
    const std::string path = joinPath({notesDir, *name});
    createEmptyNote(path); // a failure shows when the note is saved
    startEmptyDocument(path);
    refreshFileList();
}

void doDelete(HWND owner) {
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
        messageBox(owner, "Could not delete file:\n" + deleted.description, appName,
                   MB_ICONWARNING);
        return;
    }
    forgetFile();
    refreshFileList();
}
