// What the simulated user can read off the screen at any time.
#include "winsim/clipboard.h"
#include "winsim/edit_text.h"
#include "winsim/steps.h"
#include "winsim/units.h"

namespace winsim {

namespace {

// Answers questions about the simulated desktop from its current state, turning the windows' text
// into UTF-8 for the caller. The window queries look their window up again on each call and, when
// it does not exist, give a neutral value such as empty text, 0 or -1 instead of failing. The
// focus, font and rectangle queries share one mapping from control to window, which yields null
// for a value it does not list. Setting the clipboard is the one operation here that writes.
Window* windowFor(Focus control) {
    switch (control) {
    case Focus::mainWindow: return mainWindow();
    case Focus::editor: return editorWindow();
    case Focus::list: return listWindow();
    default: return nullptr;
    }
}

} // namespace

std::string User::caption() const {
    const Window* main = winsim::mainWindow();
    return main != nullptr ? toUtf8(main->text) : std::string();
}

std::vector<std::string> User::listItems() const {
    std::vector<std::string> items;
    if (const Window* list = listWindow()) {
        for (const std::u16string& item : list->list->items) {
            items.push_back(toUtf8(item));
        }
    }
    return items;
}

bool User::listRedraws() const {
    const Window* list = listWindow();
    return list != nullptr && list->list->redraw;
}

int User::listSelection() const {
    const Window* list = listWindow();
    return list != nullptr ? list->list->selection : -1;
}

std::string User::editorText() const {
    const Window* editor = editorWindow();
    return editor != nullptr ? toUtf8(editor->edit->text) : std::string();
}

int User::editorFirstVisibleLine() const {
    const Window* editor = editorWindow();
    return editor != nullptr ? static_cast<int>(editor->edit->firstVisibleLine) : 0;
}

// Reads the list's emptied counter, not its number of items; 0 also stands for a missing list
// window.
std::size_t User::listFillings() const {
    const Window* list = listWindow();
    return list != nullptr ? list->list->emptied : 0;
}

int User::listTopIndex() const {
    const Window* list = listWindow();
    return list != nullptr ? list->list->topIndex : 0;
}

std::pair<int, int> User::editorSelection() const {
    const Window* editor = editorWindow();
    if (editor == nullptr) {
        return {0, 0};
    }
    return {static_cast<int>(selectionStart(*editor->edit)),
            static_cast<int>(selectionEnd(*editor->edit))};
}

Focus User::focus() const {
    const Window* focused = desktop().focus;
    // This test must come before the loop: windowFor gives null for a missing window, so a null
    // focus would match it and be reported as that control.
    if (focused == nullptr) {
        return Focus::none;
    }
    for (Focus candidate : {Focus::mainWindow, Focus::editor, Focus::list}) {
        if (focused == windowFor(candidate)) {
            return candidate;
        }
    }
    return Focus::other;
}

std::vector<std::pair<std::string, std::vector<std::pair<std::string, UINT>>>>
User::menuBar() const {
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, UINT>>>> bar;
    const Window* main = winsim::mainWindow();
    if (main == nullptr || main->menu == nullptr) {
        return bar;
    }
    // Goes one level deep: an entry inside a popup gives only its text and id, even if it opens a
    // further menu. A top-level entry without a submenu stays in the result with an empty list, so
    // positions match the real bar.
    for (const MenuItem& popup : main->menu->items) {
        std::vector<std::pair<std::string, UINT>> items;
        if (popup.submenu != nullptr) {
            for (const MenuItem& item : popup.submenu->items) {
                items.emplace_back(toUtf8(item.text), static_cast<UINT>(item.id));
            }
        }
        bar.emplace_back(toUtf8(popup.text), std::move(items));
    }
    return bar;
}

LOGFONTW User::fontOf(Focus control) const {
    const Window* window = windowFor(control);
    const Font* font = window != nullptr ? findFont(window->font) : nullptr;
    return font != nullptr ? font->logFont : LOGFONTW{};
}

RECT User::rectOf(Focus control) const {
    const Window* window = windowFor(control);
    if (window == nullptr) {
        return RECT{};
    }
    // RECT holds edges, not sizes: x 10 with width 200 gives left 10 and right 210.
    return RECT{window->x, window->y, window->x + window->width, window->y + window->height};
}

RECT User::clientRect() const {
    const Window* main = winsim::mainWindow();
    return main != nullptr ? clientRectOf(main) : RECT{};
}

bool User::mainWindowExists() const {
    return mainWindow() != nullptr;
}

HWND User::mainWindow() const {
    // The winsim:: prefix is needed, since a plain mainWindow() here would name this method and
    // call itself without end.
    return handleOf(winsim::mainWindow());
}

const std::vector<MessageBoxRecord>& User::messageBoxes() const {
    return winsim::messageBoxes();
}

const std::vector<FileDialogRecord>& User::fileDialogs() const {
    return winsim::fileDialogs();
}

std::string User::clipboard() const {
    return toUtf8(clipboardText());
}

void User::setClipboard(std::string_view utf8) {
    putOnClipboard(fromUtf8(utf8));
}

long long User::editLimit() const {
    const Window* editor = editorWindow();
    // A result of 0 can mean a missing editor as well as a stored limit of 0.
    return editor != nullptr ? static_cast<long long>(editor->edit->limit) : 0;
}

} // namespace winsim
