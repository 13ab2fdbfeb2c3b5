/*
 * Wraps the edit control `hwndEdit` in plain functions, each of which works by sending it messages
 * or window calls. A whole text goes in either as a fresh note or as one undoable edit, and comes
 * out as a copy or through a view that locks the control's own memory. Positions and lengths count
 * the control's UTF-16 units, not UTF-8 bytes, while lines count from 1 here and from 0 in the
 * control.
 */
#include "shell/editor.h"

#include "shell/globals.h"
#include "shell/main_window.h"
#include "text/utf.h"

#include <algorithm>
#include <new>

namespace {

LRESULT sendToEditor(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return sendMessage(hwndEdit, message, wParam, lParam);
}

// The position nearest `position` in `units` that splits neither a CR LF nor
// a surrogate pair.
DWORD nearestPlace(const std::u16string& units, DWORD position) {
    // A position past the end becomes the end. In "a", CR, LF, "b" position 2 lies between CR and
    // LF, so it moves back to 1.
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
    // Converted before the editor is touched: on either early return the editor still shows its
    // old text.
    try {
        units = utf8ToUtf16(text);
    } catch (const std::bad_alloc&) {
        return TextPlacement::notConverted;
    }
    if (!units) {
        return TextPlacement::notConverted; // a text with a zero byte has no form for the editor
    }
    // Swapping with an empty string gives the UTF-8 memory back before the editor needs room for
    // its own copy. From here the caller's text is gone, even when the result is `refused`.
    std::string().swap(text);
    DWORD start = 0;
    DWORD end = 0;
    // Selection and first visible line are read now, because the replacement below changes both.
    sendToEditor(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const LRESULT firstLine = sendToEditor(EM_GETFIRSTVISIBLELINE);
    sendToEditor(EM_SETSEL, 0, -1);
    sendToEditor(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(units->c_str()));
    // EM_REPLACESEL returns nothing to test, so a length that differs from what was sent is the
    // sign that the text did not all go in.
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

EditorSelection editorSelection() {
    DWORD start = 0;
    DWORD end = 0;
    // Through the two pointers: the result's two words stop at 65,535.
    sendToEditor(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return EditorSelection{std::min(start, end), std::max(start, end)};
}

void showInEditor(std::size_t start, std::size_t end) {
    // EM_SETSEL alone does not scroll, hence the second message. Equal positions select nothing
    // and just place the caret.
    sendToEditor(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    sendToEditor(EM_SCROLLCARET);
}

bool editorUnits(std::u16string& units) {
    units.clear();
    const int length = win::GetWindowTextLengthW(hwndEdit);
    if (length <= 0) {
        return true;
    }
    try {
        // One unit more than the length, as GetWindowTextW counts the closing zero in the size it
        // is given; the last resize drops it again.
        units.resize(static_cast<std::size_t>(length) + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int copied = win::GetWindowTextW(hwndEdit, units.data(), length + 1);
    if (copied <= 0) {
        units.clear();
        return false; // an empty answer for a text that has a length is no text
    }
    units.resize(static_cast<std::size_t>(copied));
    return true;
}

EditorTextView::EditorTextView() {
    const int length = win::GetWindowTextLengthW(hwndEdit);
    if (length <= 0) {
        return;
    }
    // A multi-line editor lends the memory its text is in, zero-terminated.
    locked = reinterpret_cast<HLOCAL>(sendMessage(hwndEdit, EM_GETHANDLE, 0, 0));
    const auto* text =
        locked != nullptr ? static_cast<const WCHAR*>(win::LocalLock(locked)) : nullptr;
    if (text != nullptr) {
        units = std::u16string_view(text, static_cast<std::size_t>(length));
        return;
    }
    // The destructor unlocks whatever `locked` names, so it must be null when no lock was taken.
    locked = nullptr;
    readable = editorUnits(copy);
    // `units` points into this object's own `copy`, one reason the view cannot be copied.
    units = copy;
}

EditorTextView::~EditorTextView() {
    if (locked != nullptr) {
        win::LocalUnlock(locked); // nothing to do should it fail
    }
}

void replaceEditorSelection(const std::u16string& units) {
    sendToEditor(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(units.c_str()));
}

void replaceEditorSelection(std::string_view text) {
    const Utf16Text units(text);
    if (units != nullptr) { // a text with a zero in it has no form the editor takes
        sendToEditor(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(units)));
    }
}

std::size_t editorLineCount() {
    const LRESULT lines = sendMessage(hwndEdit, EM_GETLINECOUNT, 0, 0);
    return lines > 0 ? static_cast<std::size_t>(lines) : 1;
}

std::size_t editorCaretLine() {
    // -1 asks for the caret's line, or the line where a selection starts.
    const LRESULT line = sendMessage(hwndEdit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0);
    return line >= 0 ? static_cast<std::size_t>(line) + 1 : 1;
}

void moveEditorCaretToLine(std::size_t line) {
    // `line` must be at least 1: 0 would turn into -1, which means the current line. A line past
    // the last gives -1 back, and then neither caret nor focus moves.
    const LRESULT start = sendMessage(hwndEdit, EM_LINEINDEX, static_cast<WPARAM>(line - 1), 0);
    if (start >= 0) {
        showInEditor(static_cast<std::size_t>(start), static_cast<std::size_t>(start));
        giveEditorTheFocus();
    }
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
