/*
 * Fills the note list box and finds, selects and reads its items by name. The box itself holds the
 * state: nothing is cached here, so each query asks it again. A refill empties the box, so what
 * should survive must be read beforehand and looked up again by name.
 */
#include "shell/note_list.h"

#include "shell/globals.h"
#include "text/utf.h"

#include <algorithm>

namespace {

// The text of list item `index`, or nothing when there is no such item.
std::optional<std::string> listItemText(LRESULT index) {
    const LRESULT length = sendMessage(hwndList, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // LB_ERR is negative; it comes back for an index out of range, as in an empty list.
    if (length < 0) {
        return std::nullopt;
    }
    // The reported length leaves out the terminating zero, which LB_GETTEXT writes as well: 5
    // units need room for 6.
    std::u16string buffer(static_cast<std::size_t>(length) + 1, u'\0');
    if (sendMessage(hwndList, LB_GETTEXT, static_cast<WPARAM>(index),
                    reinterpret_cast<LPARAM>(buffer.data())) < 0) {
        return std::nullopt;
    }
    return utf16ToUtf8(buffer);
}

} // namespace

void fillNoteList(const std::vector<std::string>& names) {
    // A folder may hold thousands of notes: the list is told how many are
    // coming and draws once when all are in, not after every item.
    std::size_t bytes = 0;
    for (const std::string& name : names) {
        // UTF-8 never takes fewer bytes than UTF-16 takes units, so this is an upper bound: an
        // 8-byte name reserves (8 + 1) * 2 = 18 bytes.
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

void refillNoteList(const std::vector<std::string>& names, std::string_view selected) {
    // Both the top index and its name must be read before fillNoteList resets the box.
    const LRESULT top = sendMessage(hwndList, LB_GETTOPINDEX, 0, 0);
    const std::optional<std::string> topName = listItemText(top);
    fillNoteList(names);
    const auto indexOf = [&](std::string_view name) -> LRESULT {
        const auto found = std::find(names.begin(), names.end(), name);
        // The position in `names` serves as the list index, which holds only while the box keeps
        // insertion order and does not sort.
        return found == names.end() ? LB_ERR : found - names.begin();
    };
    const LRESULT selection = indexOf(selected);
    if (selection != LB_ERR) {
        sendMessage(hwndList, LB_SETCURSEL, static_cast<WPARAM>(selection), 0);
    }
    const LRESULT topNow = topName ? indexOf(*topName) : LB_ERR;
    // The cast comes before the subtraction so that no names give -1, not a huge unsigned value;
    // std::clamp also needs its upper bound not below 0. A vanished top at 7 with 5 names left
    // becomes 4.
    const LRESULT last = static_cast<LRESULT>(names.size()) - 1;
    if (last >= 0) {
        // A top that is not there any more keeps its place.
        const LRESULT wanted = topNow != LB_ERR ? topNow : std::clamp<LRESULT>(top, 0, last);
        sendMessage(hwndList, LB_SETTOPINDEX, static_cast<WPARAM>(wanted), 0);
    }
}

std::optional<std::string> selectedNoteName() {
    const LRESULT index = sendMessage(hwndList, LB_GETCURSEL, 0, 0);
    if (index < 0) {
        return std::nullopt;
    }
    return listItemText(index);
}

bool selectNoteInList(std::string_view name) {
    const LRESULT count = sendMessage(hwndList, LB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        // An unreadable item compares unequal to any name. The comparison is exact, case included,
        // unlike LB_FINDSTRINGEXACT.
        if (listItemText(index) == name) {
            // LB_SETCURSEL sends no LBN_SELCHANGE, so the parent window is not notified of this
            // selection.
            sendMessage(hwndList, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
            return true;
        }
    }
    return false;
}
