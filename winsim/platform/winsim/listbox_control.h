// The predefined LISTBOX control, single selection and unsorted.
#pragma once

#include "shell/winapi.h"

#include <string>
#include <vector>

namespace winsim {

// Every item is drawn this high; a click is mapped to an item by it.
constexpr int listItemHeight = 16;

struct ListState {
    std::vector<std::u16string> items;
    int selection = -1;
    // The first item shown. How many fit below it is not modelled: every
    // item from it on counts as shown.
    int topIndex = 0;
    bool redraw = true;      // WM_SETREDRAW: false while the program fills the list
    std::size_t emptied = 0; // how often LB_RESETCONTENT emptied it, for tests
};

LRESULT listProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace winsim
