/*
 * Gives the rest of the program plain calls for the edit control in hwndEdit. Whole texts go
 * through the shared window text helpers, editing commands as messages through sendToEditor, so
 * hwndEdit must be set before these calls can reach the control.
 */
#include "shell/editor.h"

#include "shell/globals.h"

namespace {

void sendToEditor(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    sendMessage(hwndEdit, message, wParam, lParam);
}

} // namespace

TextPlacement setEditorText(std::string&& text) {
    return setWindowTextAndRelease(hwndEdit, std::move(text));
}

void clearEditorText() {
    setWindowText(hwndEdit, "");
}

std::optional<std::string> editorText() {
    return getWindowText(hwndEdit);
}

std::optional<std::u16string> editorTextUnits() {
    return getWindowTextUnits(hwndEdit);
}

void clearEditorModifyFlag() {
    // The default wParam of 0 clears the flag; a nonzero one would set it.
    sendToEditor(EM_SETMODIFY);
}

void undoInEditor() {
    sendToEditor(EM_UNDO);
}

void cutFromEditor() {
    sendToEditor(WM_CUT);
}

void copyFromEditor() {
    sendToEditor(WM_COPY);
}

void pasteIntoEditor() {
    sendToEditor(WM_PASTE);
}

void selectAllInEditor() {
    // From 0 to -1 means the whole text, whatever its length.
    sendToEditor(EM_SETSEL, 0, -1);
}
