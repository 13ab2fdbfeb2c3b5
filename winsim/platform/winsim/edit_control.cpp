// The predefined EDIT control's messages: typing, editing keys, the clipboard
// commands, undo, selection, limit and modify flag, and the notifications it
// sends its parent after every edit the user makes.
#include "text/utf.h"
#include "winsim/clipboard.h"
#include "winsim/edit_text.h"
#include "winsim/procedures.h"
#include "winsim/records.h"
#include "winsim/report.h"
#include "winsim/system_constants.h"
#include "winsim/units.h"
#include "winsim/window.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace winsim {

namespace {

// EM_LIMITTEXT with 0 lifts the limit as far as the control goes.
constexpr DWORD unlimitedMultiLine = 0xFFFFFFFF;
constexpr DWORD unlimitedSingleLine = 0x7FFFFFFE;

bool isMultiLine(const Window* window) {
    return (window->style & ES_MULTILINE) != 0;
}
bool isReadOnly(const Window* window) {
    return (window->style & ES_READONLY) != 0;
}

// Every change the user makes (and every clipboard command or undo, whoever
// asks for it) marks the text modified and tells the parent. Putting a whole
// text in with WM_SETTEXT does neither.
void userEdit(Window* window, std::size_t from, std::size_t to, std::u16string_view text,
              EditUndo::Run run) {
    // The text and the modify flag change before the parent is told, so a parent that reads the
    // control while handling EN_UPDATE or EN_CHANGE finds the new state.
    replaceRange(*window->edit, from, to, text, run);
    window->edit->modified = true;
    notifyParent(window, EN_UPDATE);
    notifyParent(window, EN_CHANGE);
}

// With nothing selected both ends are the caret, so the same call that replaces a selection also
// does a plain insertion.
void replaceSelectionBy(Window* window, std::u16string_view text, EditUndo::Run run) {
    EditState& edit = *window->edit;
    userEdit(window, selectionStart(edit), selectionEnd(edit), text, run);
}

// What fits of a text that must not pass the limit, without splitting a
// surrogate pair or a line break.
std::u16string_view fittingPart(std::u16string_view text, std::size_t room) {
    // Past this return the text is longer than the room, which is what makes reading text[cut]
    // below valid.
    if (text.size() <= room) {
        return text;
    }
    std::size_t cut = room;
    // For "a", CR, LF, "b" and a room of 2, the cut would fall between CR and LF; it moves back to
    // 1 and only "a" goes in. A room of 0 has no unit before the cut to look at.
    if (cut > 0 &&
        (isHighSurrogate(text[cut - 1]) || (text[cut - 1] == u'\r' && text[cut] == u'\n'))) {
        --cut;
    }
    return text.substr(0, cut);
}

// Inserts what fits; when something is cut off, the parent hears EN_MAXTEXT.
void insertLimited(Window* window, std::u16string_view text, EditUndo::Run run) {
    const std::u16string_view part = fittingPart(text, roomForReplacement(*window->edit));
    // EN_MAXTEXT goes out before the part that fits is inserted, so it reaches the parent ahead of
    // that edit's EN_UPDATE and EN_CHANGE.
    if (part.size() < text.size()) {
        notifyParent(window, EN_MAXTEXT);
    }
    // When nothing fits, the selection stays: replacing it by an empty part would delete it.
    if (!part.empty()) {
        replaceSelectionBy(window, part, run);
    }
}

// A keystroke is all or nothing: one that does not fit is refused.
void typeUnits(Window* window, std::u16string_view units) {
    if (isReadOnly(window)) {
        return;
    }
    // Enter in a multi-line control is two units, CR and LF. With room for one, neither goes in,
    // so a keystroke cannot leave half a line break.
    if (units.size() > roomForReplacement(*window->edit)) {
        notifyParent(window, EN_MAXTEXT);
        return;
    }
    replaceSelectionBy(window, units, EditUndo::Run::typing);
}

bool hasSelection(const EditState& edit) {
    return edit.anchor != edit.caret;
}

// Copying is allowed in a read-only control. Without a selection the clipboard keeps what it had.
void copySelection(Window* window) {
    const EditState& edit = *window->edit;
    if (hasSelection(edit)) {
        putOnClipboard(
            edit.text.substr(selectionStart(edit), selectionEnd(edit) - selectionStart(edit)));
    }
}

void clearSelection(Window* window) {
    if (!isReadOnly(window) && hasSelection(*window->edit)) {
        replaceSelectionBy(window, u"", EditUndo::Run::none);
    }
}

// The read-only test comes before the copy, so a refused cut leaves the clipboard alone too. The
// copy must precede the clearing, which takes the selected text away.
void cutSelection(Window* window) {
    if (!isReadOnly(window) && hasSelection(*window->edit)) {
        copySelection(window);
        clearSelection(window);
    }
}

// Unlike a keystroke, a paste that is too long goes in as far as it fits. An empty clipboard
// leaves the selection standing instead of deleting it.
void paste(Window* window) {
    const std::u16string text = clipboardText();
    if (!isReadOnly(window) && !text.empty()) {
        insertLimited(window, text, EditUndo::Run::none);
    }
}

LRESULT undo(Window* window) {
    // With nothing to undo the parent hears nothing and the sender gets 0.
    if (!undoLastEdit(*window->edit)) {
        return 0;
    }
    // An undo counts as a change of its own: the flag goes up even if the text is back to what it
    // was when the flag was last cleared.
    window->edit->modified = true;
    notifyParent(window, EN_UPDATE);
    notifyParent(window, EN_CHANGE);
    return 1;
}

void backspace(Window* window) {
    EditState& edit = *window->edit;
    if (isReadOnly(window)) {
        return;
    }
    // A selection goes as a whole and the unit before it stays. Without one, the range runs from
    // the previous position to the caret; at the start of the text nothing changes and no
    // notification is sent.
    if (hasSelection(edit)) {
        clearSelection(window);
    } else if (edit.caret > 0) {
        userEdit(window, previousPosition(edit.text, edit.caret), edit.caret, u"",
                 EditUndo::Run::backspacing);
    }
}

void deleteForward(Window* window) {
    EditState& edit = *window->edit;
    if (isReadOnly(window)) {
        return;
    }
    // The mirror of backspace: the selection if there is one, otherwise from the caret to the next
    // position, and nothing at the end of the text.
    if (hasSelection(edit)) {
        clearSelection(window);
    } else if (edit.caret < edit.text.size()) {
        userEdit(window, edit.caret, nextPosition(edit.text, edit.caret), u"",
                 EditUndo::Run::deleting);
    }
}

void character(Window* window, char16_t unit) {
    switch (unit) {
    case 0x08: backspace(window); return;
    case 0x03: copySelection(window); return; // Ctrl+C
    case 0x16: paste(window); return;         // Ctrl+V
    case 0x18: cutSelection(window); return;  // Ctrl+X
    case 0x1A: undo(window); return;          // Ctrl+Z
    case u'\r':
    case u'\n': // Enter, and Ctrl+Enter
        // Both characters insert the full CR LF pair, since only that pair ends a line here. A
        // single-line control swallows them.
        if (isMultiLine(window)) {
            typeUnits(window, u"\r\n");
        }
        return;
    case u'\t':
        if (isMultiLine(window)) {
            typeUnits(window, u"\t");
        }
        return;
    default:
        // The control characters not handled above, and 0x7F, are dropped without a notification.
        if (unit >= 0x20 && unit != 0x7F) {
            typeUnits(window, std::u16string_view(&unit, 1));
        }
        return;
    }
}

// The anchor is the selection's fixed end. With anchor 2 and caret 5, a move to 6 selects 2 to 6
// when extending; otherwise both become 6 and the selection is gone.
void moveCaret(EditState& edit, std::size_t target, bool extend) {
    edit.caret = target;
    if (!extend) {
        edit.anchor = target;
    }
    edit.undo.run = EditUndo::Run::none; // typing after a move is a new undo step
}

void keyDown(Window* window, WORD vk) {
    EditState& edit = *window->edit;
    const bool shift = keyIsDown(VK_SHIFT);
    const bool ctrl = keyIsDown(VK_CONTROL);
    // A view into the control's own text, valid only until that text changes. The Delete and
    // Insert cases may change it, so they must not use the view afterwards.
    const std::u16string_view text = edit.text;
    switch (vk) {
    case VK_LEFT:
        // Without Shift, a selection collapses to its near edge instead of moving the caret a
        // step, and this wins over Ctrl. With 2 to 5 selected, Left goes to 2 and Right to 5.
        moveCaret(edit,
                  !shift && hasSelection(edit) ? selectionStart(edit)
                  : ctrl                       ? wordLeft(text, edit.caret)
                                               : previousPosition(text, edit.caret),
                  shift);
        break;
    case VK_RIGHT:
        moveCaret(edit,
                  !shift && hasSelection(edit) ? selectionEnd(edit)
                  : ctrl                       ? wordRight(text, edit.caret)
                                               : nextPosition(text, edit.caret),
                  shift);
        break;
    case VK_UP: moveCaret(edit, lineAbove(text, edit.caret), shift); break;
    case VK_DOWN: moveCaret(edit, lineBelow(text, edit.caret), shift); break;
    case VK_HOME: moveCaret(edit, ctrl ? 0 : lineStart(text, edit.caret), shift); break;
    case VK_END: moveCaret(edit, ctrl ? text.size() : lineEnd(text, edit.caret), shift); break;
    // Shift+Delete is a cut, so with nothing selected it does nothing, where plain Delete would
    // remove what follows the caret.
    case VK_DELETE: shift ? cutSelection(window) : deleteForward(window); break;
    case VK_INSERT:
        // Shift is tested first: with Ctrl held as well, Insert still pastes.
        if (shift) {
            paste(window);
        } else if (ctrl) {
            copySelection(window);
        }
        break;
    default: break;
    }
}

void setSelection(EditState& edit, WPARAM wParam, LPARAM lParam) {
    // Narrowing to int makes -1 recognisable whether the sender passed it as a 32-bit or a 64-bit
    // value.
    const int start = static_cast<int>(wParam);
    const int end = static_cast<int>(lParam);
    const std::size_t length = edit.text.size();
    if (start < 0) {
        edit.anchor = edit.caret; // no selection; the caret stays
    } else {
        // Start and end are not put in order: 5 and 2 give anchor 5 and caret 2. Each is held to
        // the text's length, so 8 and 50 in a text of 10 select 8 to 10, and 0 and -1 select
        // everything.
        edit.anchor = std::min<std::size_t>(static_cast<std::size_t>(start), length);
        edit.caret =
            end < 0 ? length : std::min<std::size_t>(static_cast<std::size_t>(end), length);
    }
    edit.undo.run = EditUndo::Run::none;
}

LRESULT getSelection(const EditState& edit, WPARAM wParam, LPARAM lParam) {
    const std::size_t start = selectionStart(edit);
    const std::size_t end = selectionEnd(edit);
    // Either pointer may be null. Both are filled before the size test below, so a sender with a
    // long text still gets the exact positions when the answer is -1.
    if (wParam != 0) {
        *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
    }
    if (lParam != 0) {
        *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
    }
    if (start > 0xFFFF || end > 0xFFFF) {
        return -1; // positions past 65535 do not fit the two words
    }
    return makeLParam(static_cast<int>(start), static_cast<int>(end));
}

// Lines end at CR LF; a lone CR or LF is text.
std::size_t lineOf(std::u16string_view text, std::size_t position) {
    std::size_t line = 0;
    for (std::size_t i = 0; i + 2 <= position && i + 1 < text.size(); ++i) {
        if (text[i] == u'\r' && text[i + 1] == u'\n') {
            ++line;
            ++i;
        }
    }
    return line;
}

std::size_t lineCount(std::u16string_view text) {
    // An empty text is one line, and a text ending in CR LF has an empty line after it.
    return lineOf(text, text.size()) + 1;
}

// Where a line starts; -1 for a line past the last.
LRESULT lineStartOf(std::u16string_view text, std::size_t line) {
    std::size_t start = 0;
    for (std::size_t found = 0; found < line; ++found) {
        const std::size_t breakAt = text.find(u"\r\n", start);
        if (breakAt == std::u16string_view::npos) {
            return -1;
        }
        start = breakAt + 2;
    }
    return static_cast<LRESULT>(start);
}

bool exceedsCapacity(const WCHAR* text, std::size_t capacity) {
    // The largest value means no capacity is set, and the text is then not measured. A text of
    // exactly the capacity still fits.
    if (capacity == std::numeric_limits<std::size_t>::max() || text == nullptr) {
        return false;
    }
    return std::u16string_view(text).size() > capacity;
}

void setWholeText(Window* window, const WCHAR* text) {
    EditState& edit = *window->edit;
    // The edit limit is not consulted here: it holds back typing, pasting and EM_REPLACESEL, not a
    // text put in whole.
    edit.text = unitsOf(text);
    edit.anchor = edit.caret = 0;
    // Undo steps describe places in the old text and would be meaningless in the new one.
    edit.undo = EditUndo{};
    edit.modified = false;
    edit.firstVisibleLine = 0;
    // Only a single-line control reports a text put in whole.
    if (!isMultiLine(window)) {
        notifyParent(window, EN_UPDATE);
        notifyParent(window, EN_CHANGE);
    }
}

// As many lines as the control's height holds in its font (16 pixels
// without one).
std::size_t linesShown(const Window* window) {
    const Font* font = findFont(window->font);
    // A LOGFONT height may be negative, so only its size counts. A client height of 100 with
    // lfHeight -16 gives 6 lines; the partly visible seventh is not counted.
    const LONG height = font != nullptr ? std::abs(font->logFont.lfHeight) : 0;
    const RECT client = clientRectOf(window);
    return std::max<std::size_t>(1, static_cast<std::size_t>(client.bottom) /
                                        static_cast<std::size_t>(height > 0 ? height : 16));
}

void scrollBy(EditState& edit, long lines) {
    const long last = static_cast<long>(lineOf(edit.text, edit.text.size()));
    // Worked out signed, so scrolling up past the top gives a negative number that the clamp turns
    // into 0. Downwards the last line may become the first visible one: in ten lines, 8 plus 5
    // ends at 9.
    const long first = static_cast<long>(edit.firstVisibleLine) + lines;
    edit.firstVisibleLine = static_cast<std::size_t>(std::clamp(first, 0L, last));
}

void scrollCaretIntoView(Window* window) {
    EditState& edit = *window->edit;
    const std::size_t line = lineOf(edit.text, edit.caret);
    const std::size_t shown = linesShown(window);
    if (line < edit.firstVisibleLine) {
        edit.firstVisibleLine = line;
    } else if (line >= edit.firstVisibleLine + shown) {
        edit.firstVisibleLine = line - shown + 1;
    }
}

void replaceSelectionMessage(Window* window, WPARAM canUndo, const WCHAR* text) {
    const std::u16string_view units =
        text != nullptr ? std::u16string_view(text) : std::u16string_view();
    if (units.empty()) {
        clearSelection(window); // an empty text takes the selection's place: it goes
    } else {
        insertLimited(window, units, EditUndo::Run::none);
    }
    // This must follow the edit, which would otherwise leave its own undo step behind. Earlier
    // steps go with it.
    if (canUndo == 0) {
        window->edit->undo = EditUndo{};
    }
    scrollCaretIntoView(window);
}

// Three lines for each notch of the wheel, up for a positive turn.
void wheel(Window* window, WPARAM wParam) {
    // The turn is a signed value in the high word; without the cast to short a turn towards the
    // user would read as a large positive one. The division drops part notches: 240 is 2 notches
    // and scrolls 6 lines up, 60 scrolls nothing.
    const long notches = static_cast<short>(hiWord(wParam)) / WHEEL_DELTA;
    scrollBy(*window->edit, -3 * notches);
}

} // namespace

LRESULT editProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = findWindow(handle);
    if (window == nullptr || !window->edit) {
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    EditState& edit = *window->edit;
    // Checked ahead of the switch, so messages that merely ask something, such as
    // WM_GETTEXTLENGTH, are reported as well.
    if (edit.locks > 0) {
        reportFailure("The editor was sent message " + flagsText(message) +
                      " while the program held its text locked (EM_GETHANDLE, LocalLock); the "
                      "buffer must be unlocked before the control receives anything.");
    }
    switch (message) {
    // The control's text lives in its edit state, not in window->text, which DefWindowProcW would
    // fill. That is why creation and the text messages are answered here and not passed on.
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        edit.text = create != nullptr ? unitsOf(create->lpszName) : std::u16string();
        return 1;
    }
    case WM_SETTEXT: {
        const WCHAR* text = reinterpret_cast<const WCHAR*>(lParam);
        if (exceedsCapacity(text, desktop().faults.editTextCapacity)) {
            setWholeText(window, nullptr); // no memory for the text: the control is left empty
            return 0;
        }
        setWholeText(window, text);
        // Runs only after a text was accepted and is in place, not after the refusal above.
        if (desktop().faults.afterEditTextSet) {
            desktop().faults.afterEditTextSet();
        }
        return 1;
    }
    case WM_GETTEXT:
        return copyOut(edit.text, reinterpret_cast<WCHAR*>(lParam),
                       static_cast<std::size_t>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(edit.text.size());
    case WM_SETFONT:
        window->font = reinterpret_cast<HFONT>(wParam);
        window->fontRedraw = loWord(static_cast<WPARAM>(lParam)) != 0;
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(window->font);
    case WM_CHAR: character(window, static_cast<char16_t>(wParam)); return 0;
    case WM_KEYDOWN: keyDown(window, loWord(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Text layout is not modelled, so a click focuses without moving the caret.
        setFocus(window);
        return 0;
    case WM_SETFOCUS: notifyParent(window, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: notifyParent(window, EN_KILLFOCUS); return 0;
    case EM_GETSEL: return getSelection(edit, wParam, lParam);
    case EM_GETFIRSTVISIBLELINE: return static_cast<LRESULT>(edit.firstVisibleLine);
    case EM_LINESCROLL:
        // Only the vertical count in lParam is used; wParam, the horizontal one, is ignored.
        if (!isMultiLine(window)) {
            return 0;
        }
        scrollBy(edit, static_cast<long>(lParam));
        return 1;
    case WM_MOUSEWHEEL: wheel(window, wParam); return 0;
    case EM_SETSEL: setSelection(edit, wParam, lParam); return 0;
    case EM_REPLACESEL:
        replaceSelectionMessage(window, wParam, reinterpret_cast<const WCHAR*>(lParam));
        return 0;
    case EM_SCROLLCARET:
        // Recorded even when the caret's line is already in view and nothing scrolls.
        edit.caretScrolledTo = edit.caret;
        scrollCaretIntoView(window);
        return 1;
    case EM_LINEFROMCHAR:
        // -1: the line of the selection's start (or the caret's).
        return static_cast<LRESULT>(
            lineOf(edit.text, static_cast<LRESULT>(wParam) < 0
                                  ? selectionStart(edit)
                                  : std::min<std::size_t>(wParam, edit.text.size())));
    case EM_LINEINDEX:
        // Here -1 means the caret's line, while EM_LINEFROMCHAR takes the selection's start; with
        // a selection across several lines the two can differ.
        return lineStartOf(
            edit.text, static_cast<LRESULT>(wParam) < 0 ? lineOf(edit.text, edit.caret) : wParam);
    case EM_GETLINECOUNT: return static_cast<LRESULT>(lineCount(edit.text));
    case EM_GETHANDLE:
        // 0 tells the sender there is no buffer to borrow: so for a single-line control, and for
        // any control while the fault is staged.
        return isMultiLine(window) && !desktop().faults.editBufferNotLent
                   ? reinterpret_cast<LRESULT>(handleOfText(edit))
                   : 0;
    case EM_GETMODIFY: return edit.modified ? 1 : 0;
    case EM_SETMODIFY: edit.modified = wParam != 0; return 0;
    case EM_LIMITTEXT:
        // A new limit does not shorten a text that is already longer.
        edit.limit = wParam != 0           ? static_cast<DWORD>(wParam)
                     : isMultiLine(window) ? unlimitedMultiLine
                                           : unlimitedSingleLine;
        return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(edit.limit);
    case EM_CANUNDO: return edit.undo.available ? 1 : 0;
    case EM_UNDO:
    case WM_UNDO: return undo(window);
    // Forgets the undo steps but leaves the text and the modify flag as they are.
    case EM_EMPTYUNDOBUFFER: edit.undo = EditUndo{}; return 0;
    case WM_CUT: cutSelection(window); return 0;
    case WM_COPY: copySelection(window); return 0;
    case WM_PASTE: paste(window); return 0;
    case WM_CLEAR: clearSelection(window); return 0;
    default: return DefWindowProcW(handle, message, wParam, lParam);
    }
}

} // namespace winsim
