// The predefined LISTBOX control, single selection without LBS_SORT: items in
// the order they were added, selection by mouse and keyboard. The user's
// selections are reported to the parent (with LBS_NOTIFY); the program's own
// changes are not.
#include "winsim/procedures.h"
#include "winsim/report.h"
#include "winsim/system_constants.h"
#include "winsim/units.h"
#include "winsim/window.h"

#include <algorithm>
#include <cwctype>

namespace winsim {

namespace {

bool notifies(const Window* window) {
    return (window->style & LBS_NOTIFY) != 0;
}

// Every report to the parent passes through here, focus changes included, so a list without
// LBS_NOTIFY stays silent altogether.
void notify(Window* window, WORD code) {
    if (notifies(window)) {
        notifyParent(window, code);
    }
}

// The index is unsigned, so a negative number passed by the program turns into a huge one and
// fails this single comparison.
bool validIndex(const ListState& list, WPARAM index) {
    return index < list.items.size();
}

// The item under a point: its row counted from the first item shown.
int itemAt(const ListState& list, LPARAM point) {
    // The cast to short restores the sign of the coordinate: a high word of 0xFFF0 is 16 pixels
    // above the list, not 65520 below its top.
    const int y = static_cast<short>(hiWord(static_cast<WPARAM>(point)));
    const int item = list.topIndex + y / listItemHeight;
    // With topIndex 5, a click at y 40 is in row 2 and gives item 7. The test on y is needed
    // because division rounds towards zero: y of -5 would otherwise pass for the first row.
    return y >= 0 && item < static_cast<int>(list.items.size()) ? item : -1;
}

enum class Click { first, second };

// A click on an item selects it and reports a change even when it was
// selected already; a click below the items only focuses the list.
void click(Window* window, LPARAM point, Click click) {
    // Focus moves before the selection changes, so a parent that gets notifications hears
    // LBN_SETFOCUS ahead of LBN_SELCHANGE when the list was not focused yet.
    setFocus(window);
    const int row = itemAt(*window->list, point);
    if (row < 0) {
        return;
    }
    // Stored before the report, so that a parent asking for LB_GETCURSEL in its handler gets the
    // new item.
    window->list->selection = row;
    notify(window, click == Click::second ? LBN_DBLCLK : LBN_SELCHANGE);
}

// Ignores an index outside the list or equal to the current selection. The keyboard code relies on
// this: Up on item 0 asks for -1 and nothing happens or is reported.
void userSelects(Window* window, int index) {
    ListState& list = *window->list;
    if (index < 0 || index >= static_cast<int>(list.items.size()) || index == list.selection) {
        return;
    }
    list.selection = index;
    notify(window, LBN_SELCHANGE);
}

void keyDownInList(Window* window, WORD vk) {
    const ListState& list = *window->list;
    const int last = static_cast<int>(list.items.size()) - 1;
    switch (vk) {
    // With nothing selected, both arrows go to the first item. In an empty list that index is out
    // of range too, and userSelects drops it.
    case VK_UP: userSelects(window, list.selection < 0 ? 0 : list.selection - 1); break;
    case VK_DOWN: userSelects(window, list.selection < 0 ? 0 : list.selection + 1); break;
    case VK_HOME: userSelects(window, 0); break;
    case VK_END: userSelects(window, last); break;
    default: break;
    }
}

char16_t folded(char16_t unit) {
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(unit)));
}

// Typing a character selects the next item that begins with it.
void characterInList(Window* window, char16_t unit) {
    ListState& list = *window->list;
    const int count = static_cast<int>(list.items.size());
    // Control characters such as Enter or Backspace select nothing. The empty list must leave
    // here, as the search below divides by the count.
    if (unit < 0x20 || count == 0) {
        return;
    }
    for (int step = 1; step <= count; ++step) {
        // The search starts after the selection and wraps: with 4 items and item 3 selected it
        // tries 0, 1, 2 and then 3 itself. A sole match that is already selected is therefore
        // reported again.
        const int index = ((list.selection < 0 ? -1 : list.selection) + step) % count;
        const std::u16string& item = list.items[static_cast<std::size_t>(index)];
        if (!item.empty() && folded(item[0]) == folded(unit)) {
            list.selection = index;
            notify(window, LBN_SELCHANGE);
            return;
        }
    }
}

LRESULT getText(const ListState& list, WPARAM index, LPARAM buffer) {
    if (!validIndex(list, index) || buffer == 0) {
        return LB_ERR;
    }
    const std::u16string& item = list.items[index];
    // The size passed includes the terminating zero, so the program's buffer needs one unit more
    // than LB_GETTEXTLEN answers. The result does not count that zero.
    copyOut(item, reinterpret_cast<WCHAR*>(buffer), item.size() + 1);
    return static_cast<LRESULT>(item.size());
}

LRESULT setSelection(ListState& list, WPARAM index) {
    // Narrowing to int recognises -1 whether the program passed it as 32 or 64 bits wide.
    if (static_cast<int>(index) == -1) {
        list.selection = -1;
        return LB_ERR; // as documented, even though nothing failed
    }
    if (!validIndex(list, index)) {
        return LB_ERR;
    }
    list.selection = static_cast<int>(index);
    return list.selection;
}

} // namespace

LRESULT listProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = findWindow(handle);
    if (window == nullptr || !window->list) {
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    ListState& list = *window->list;
    switch (message) {
    case WM_CREATE:
        if ((window->style & LBS_SORT) != 0) {
            reportFailure("The simulated LISTBOX does not sort its items (LBS_SORT).");
        }
        return 0;
    case LB_ADDSTRING:
        if (lParam == 0) {
            return LB_ERR;
        }
        list.items.push_back(unitsOf(reinterpret_cast<const WCHAR*>(lParam)));
        return static_cast<LRESULT>(list.items.size() - 1);
    case LB_RESETCONTENT:
        list.items.clear();
        // Selection and scroll position index into the items, so they must be reset along with
        // them.
        list.selection = -1;
        list.topIndex = 0;
        ++list.emptied;
        return 0;
    case LB_GETCOUNT: return static_cast<LRESULT>(list.items.size());
    case LB_INITSTORAGE:
        // Only the item count in wParam is used; the text size in lParam has no effect. The answer
        // is the number of items there is now room for.
        list.items.reserve(list.items.size() + wParam);
        return static_cast<LRESULT>(list.items.capacity());
    case WM_SETREDRAW: list.redraw = wParam != 0; return 0;
    case LB_GETCURSEL: return list.selection < 0 ? LB_ERR : list.selection;
    case LB_SETCURSEL: return setSelection(list, wParam);
    case LB_GETTEXTLEN:
        return validIndex(list, wParam) ? static_cast<LRESULT>(list.items[wParam].size()) : LB_ERR;
    case LB_GETTEXT: return getText(list, wParam, lParam);
    case LB_GETTOPINDEX: return list.topIndex;
    case LB_SETTOPINDEX:
        if (!validIndex(list, wParam)) {
            return LB_ERR;
        }
        list.topIndex = static_cast<int>(wParam);
        return 0;
    case WM_SETFONT:
        window->font = reinterpret_cast<HFONT>(wParam);
        window->fontRedraw = loWord(static_cast<WPARAM>(lParam)) != 0;
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(window->font);
    case WM_LBUTTONDOWN: click(window, lParam, Click::first); return 0;
    case WM_LBUTTONDBLCLK: click(window, lParam, Click::second); return 0;
    case WM_KEYDOWN: keyDownInList(window, loWord(wParam)); return 0;
    case WM_CHAR: characterInList(window, static_cast<char16_t>(wParam)); return 0;
    case WM_MOUSEWHEEL: {
        // Three items for each notch, up for a positive turn.
        const int notches = static_cast<short>(hiWord(wParam)) / WHEEL_DELTA;
        // Kept at 0 for an empty list, because std::clamp needs an upper bound that is not below
        // the lower one.
        const int last = std::max(static_cast<int>(list.items.size()) - 1, 0);
        // One notch up from top item 2 would give -1 and stops at 0; scrolling down stops with the
        // last item on top.
        list.topIndex = std::clamp(list.topIndex - 3 * notches, 0, last);
        return 0;
    }
    case WM_SETFOCUS: notify(window, LBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: notify(window, LBN_KILLFOCUS); return 0;
    default: return DefWindowProcW(handle, message, wParam, lParam);
    }
}

} // namespace winsim
