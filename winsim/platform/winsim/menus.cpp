// Menus: the menu bar and its popups, as the program builds them.
#include "winsim/procedures.h"
#include "winsim/system_constants.h"
#include "winsim/units.h"
#include "winsim/window.h"

namespace winsim {

namespace {

HMENU createMenu(MenuKind kind) {
    auto& menus = desktop().menus;
    menus.push_back(std::make_unique<Menu>(Menu{kind, {}}));
    return handleOf<HMENU>(menus.back().get());
}

} // namespace

Menu* findMenu(HMENU handle) {
    Menu* menu = findObject(desktop().menus, handle);
    return menu != nullptr && !menu->destroyed ? menu : nullptr;
}

void destroyMenu(Menu* menu) {
    menu->destroyed = true;
    for (const MenuItem& item : menu->items) {
        if (item.submenu != nullptr && !item.submenu->destroyed) {
            destroyMenu(item.submenu);
        }
    }
}

HMENU CreateMenu() {
    return createMenu(MenuKind::bar);
}

HMENU CreatePopupMenu() {
    return createMenu(MenuKind::popup);
}

BOOL AppendMenuW(HMENU handle, UINT flags, UINT_PTR idOrPopup, const WCHAR* text) {
    Menu* menu = findMenu(handle);
    if (menu == nullptr) {
        return 0;
    }
    MenuItem item{flags, idOrPopup, {}, nullptr};
    if ((flags & MF_POPUP) != 0) {
        item.submenu = findMenu(reinterpret_cast<HMENU>(idOrPopup));
        if (item.submenu == nullptr) {
            return 0;
        }
    }
    // Only string items carry text; for bitmap and owner-drawn items the
    // pointer is something else, and a separator has none.
    if ((flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) == 0) {
        item.text = unitsOf(text);
    }
    if ((flags & MF_SEPARATOR) != 0) {
        item.id = 0;
    }
    menu->items.push_back(std::move(item));
    return 1;
}

BOOL SetMenu(HWND handle, HMENU menuHandle) {
    Window* window = findWindow(handle);
    if (window == nullptr || window->parent != nullptr) {
        return 0; // child windows have no menu bar
    }
    Menu* menu = nullptr;
    if (menuHandle != nullptr && (menu = findMenu(menuHandle)) == nullptr) {
        return 0;
    }
    const RECT before = clientRectOf(window);
    window->menu = menu;
    const RECT after = clientRectOf(window);
    // The menu bar takes room from the client area, and a window whose client
    // area changes size hears WM_SIZE.
    if (before.right != after.right || before.bottom != after.bottom) {
        sendSize(window);
    }
    return 1;
}

} // namespace winsim
