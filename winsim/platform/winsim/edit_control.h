// The predefined EDIT control: the text it holds, its selection, its
// single-level undo and its text limit.
#pragma once

#include "shell/winapi.h"

#include <cstddef>
#include <string>

namespace winsim {

// The edit control's one level of undo: putting `deleted` back at `position`
// in place of the `inserted` units that follow it there. Undoing swaps the two,
// so undoing again redoes.
struct EditUndo {
    enum class Run { none, typing, backspacing, deleting };
    bool available = false;
    std::size_t position = 0;
    std::size_t inserted = 0;
    std::u16string deleted;
    Run run = Run::none; // a run of keystrokes keeps growing the same undo step
};

constexpr DWORD defaultEditLimit = 32767;

struct EditState {
    std::u16string text;
    std::size_t anchor = 0; // the fixed end of the selection
    std::size_t caret = 0;  // the moving end
    DWORD limit = defaultEditLimit;
    bool modified = false;
    EditUndo undo;
    // The first line shown. Typing and the keys do not scroll here (text
    // layout is not modelled); the wheel, EM_LINESCROLL, EM_SCROLLCARET and
    // EM_REPLACESEL, which bring the caret into view, do.
    std::size_t firstVisibleLine = 0;
    // The caret as it was when EM_SCROLLCARET last brought it into view;
    // none before.
    static constexpr std::size_t neverScrolled = static_cast<std::size_t>(-1);
    std::size_t caretScrolledTo = neverScrolled;
    // LocalLock on the buffer EM_GETHANDLE lent, less LocalUnlock: while it
    // is not 0 the control must receive no message.
    int locks = 0;
};

// The buffer a multi-line control lends (EM_GETHANDLE), for LocalLock.
HLOCAL handleOfText(EditState& edit);
EditState* lentText(HLOCAL handle);

LRESULT editProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace winsim
