/*
 * Builds the menu bar and the accelerator table from the same command entries, so a menu item and
 * its shortcut send the same id. Within a popup, items appear in table order.
 */
#include "shell/menus.h"

#include "shell/command_table.h"

#include <array>
#include <utility>
#include <vector>

namespace {

// The order here is the order on the bar, left to right.
constexpr std::array<std::pair<MenuPopup, const char*>, 3> popups{{
    {MenuPopup::file, "&File"},
    {MenuPopup::edit, "&Edit"},
    {MenuPopup::help, "&Help"},
}};

HMENU popupMenu(MenuPopup popup) {
    HMENU menu = win::CreatePopupMenu();
    for (const MenuCommand& command : menuCommands) {
        if (command.popup != popup) {
            continue;
        }
        // An entry without text stands for a separator.
        if (command.text == nullptr) {
            win::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            win::AppendMenuW(menu, MF_STRING, command.id, utf16ptr(command.text));
        }
    }
    return menu;
}

} // namespace

void createMenuBar(HWND hwnd) {
    HMENU bar = win::CreateMenu();
    std::array<HMENU, popups.size()> menus{};
    for (std::size_t i = 0; i < popups.size(); ++i) {
        menus[i] = popupMenu(popups[i].first);
    }
    for (std::size_t i = 0; i < popups.size(); ++i) {
        // With MF_POPUP the id parameter carries the popup's handle, and the bar then owns the
        // popup and destroys it along with itself.
        win::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menus[i]),
                         utf16ptr(popups[i].second));
    }
    win::SetMenu(hwnd, bar);
}

HACCEL createShortcuts() {
    std::vector<ACCEL> shortcuts;
    for (const MenuCommand& command : menuCommands) {
        // Key 0 means the command has no shortcut. FVIRTKEY makes the key count as a virtual-key
        // code, which the modifier flags need in order to apply.
        if (command.shortcut.key != 0) {
            shortcuts.push_back(ACCEL{static_cast<BYTE>(FVIRTKEY | command.shortcut.modifiers),
                                      command.shortcut.key, command.id});
        }
    }
    return win::CreateAcceleratorTableW(shortcuts.data(), static_cast<int>(shortcuts.size()));
}
