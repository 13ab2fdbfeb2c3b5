// The program's commands in one table: their ids, their menu items and their
// shortcuts. The menu bar and the accelerator table are both built from it,
// so a menu text never names a shortcut that does not work. The two child
// controls' ids are here too: their notifications arrive as commands.
#pragma once

#include "shell/winapi.h"

#include <string_view>

inline constexpr WORD IDM_NEW = 101;
inline constexpr WORD IDM_OPEN = 102;
inline constexpr WORD IDM_SAVE = 103;
inline constexpr WORD IDM_SAVEAS = 104;
inline constexpr WORD IDM_EXIT = 105;
inline constexpr WORD IDM_NEWNOTE = 106;
inline constexpr WORD IDM_DELETE = 107;
inline constexpr WORD IDM_UNDO = 201;
inline constexpr WORD IDM_CUT = 202;
inline constexpr WORD IDM_COPY = 203;
inline constexpr WORD IDM_PASTE = 204;
inline constexpr WORD IDM_SELECTALL = 205;
inline constexpr WORD IDM_ABOUT = 301;
inline constexpr WORD IDC_LIST = 1000;
inline constexpr WORD IDC_EDIT = 1001;

enum class MenuPopup { file, edit, help };

struct MenuCommand {
    MenuPopup popup;
    const char* text; // nullptr for a separator
    WORD id;
    // With Ctrl, a shortcut of the accelerator table, which works whichever
    // control has the focus; 0 for none. Ctrl+X, Ctrl+C and Ctrl+V are shown
    // in the menu but are the editor's own keys.
    char ctrlKey;
};

inline constexpr MenuCommand menuCommands[] = {
    {MenuPopup::file, "&New\tCtrl+N", IDM_NEW, 'N'},
    {MenuPopup::file, "New &Note in Folder", IDM_NEWNOTE, 0},
    {MenuPopup::file, nullptr, 0, 0},
    {MenuPopup::file, "&Open...\tCtrl+O", IDM_OPEN, 'O'},
    {MenuPopup::file, "&Save\tCtrl+S", IDM_SAVE, 'S'},
    {MenuPopup::file, "Save &As...", IDM_SAVEAS, 0},
    {MenuPopup::file, nullptr, 0, 0},
    {MenuPopup::file, "&Delete Current Note", IDM_DELETE, 0},
    {MenuPopup::file, nullptr, 0, 0},
    {MenuPopup::file, "E&xit", IDM_EXIT, 0},
    {MenuPopup::edit, "&Undo\tCtrl+Z", IDM_UNDO, 'Z'},
    {MenuPopup::edit, nullptr, 0, 0},
    {MenuPopup::edit, "Cu&t\tCtrl+X", IDM_CUT, 0},
    {MenuPopup::edit, "&Copy\tCtrl+C", IDM_COPY, 0},
    {MenuPopup::edit, "&Paste\tCtrl+V", IDM_PASTE, 0},
    {MenuPopup::edit, nullptr, 0, 0},
    {MenuPopup::edit, "Select &All\tCtrl+A", IDM_SELECTALL, 'A'},
    {MenuPopup::help, "&About Vintrel Notes", IDM_ABOUT, 0},
};

// Every shortcut is the one its menu text names.
consteval bool shortcutsMatchTheirTexts() {
    for (const MenuCommand& command : menuCommands) {
        if (command.ctrlKey == 0) {
            continue;
        }
        const std::string_view text = command.text;
        const std::string_view named = text.substr(text.find('\t') + 1);
        if (named.size() != 6 || named.substr(0, 5) != "Ctrl+" || named[5] != command.ctrlKey) {
            return false;
        }
    }
    return true;
}
static_assert(shortcutsMatchTheirTexts());
