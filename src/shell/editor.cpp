#include "shell/editor.h"

#include "shell/globals.h"
#include "text/utf.h"

#include <new>

namespace {

LRESULT sendToEditor(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return sendMessage(hwndEdit, message, wParam, lParam);
}

// The position nearest `position` in `units` that splits neither a CR LF nor
// a surrogate pair.
DWORD nearestPlace(const std::u16string& units, DWORD position) {
    std::size_t place = std::min<std::size_t>(position, units.size());
    if (place > 0 && place < units.size() &&
        ((units[place - 1] == u'\r' && units[place] == u'\n') ||
         (isHighSurrogate(units[place - 1]) && isLowSurrogate(units[place])))) {
        --place;
    }
    return static_cast<DWORD>(place);
}

} // namespace

TextPlacement setEditorText(std::string&& text) {
    return setWindowTextAndRelease(hwndEdit, std::move(text));
}

TextPlacement replaceEditorTextUndoably(std::string&& text) {
    std::optional<std::u16string> units;
    try {
        units = utf8ToUtf16(text);
    } catch (const std::bad_alloc&) {
        return TextPlacement::notConverted;
    }
    if (!units) {
        return TextPlacement::notConverted; // a text with a zero byte has no form for the editor
    }
    std::string().swap(text);
    DWORD start = 0;
    DWORD end = 0;
    sendToEditor(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const LRESULT firstLine = sendToEditor(EM_GETFIRSTVISIBLELINE);
    units->push_back(u'\0');
    sendToEditor(EM_SETSEL, 0, -1);
    sendToEditor(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(units->c_str()));
    units->pop_back();
    if (editorTextLength() != units->size()) {
        return TextPlacement::refused; // the editor ran out of room for it
    }
    sendToEditor(EM_SETSEL, nearestPlace(*units, start), nearestPlace(*units, end));
    sendToEditor(EM_LINESCROLL, 0, firstLine - sendToEditor(EM_GETFIRSTVISIBLELINE));
    return TextPlacement::placed;
}

void clearEditorText() {
    setWindowText(hwndEdit, "");
}

std::optional<std::string> editorText() {
    return getWindowText(hwndEdit);
}

std::size_t editorTextLength() {
    const int length = win::GetWindowTextLengthW(hwndEdit);
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

bool editorTextInto(std::string& units) {
    return getWindowTextInto(hwndEdit, units);
}

void clearEditorModifyFlag() {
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
    sendToEditor(EM_SETSEL, 0, -1);
}
