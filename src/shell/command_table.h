// The program's commands in one table: their ids, their menu items and their
// shortcuts. The menu bar and the accelerator table are both built from it,
// so a menu text never names a shortcut that does not work. The two child
// controls' ids are here too: their notifications arrive as commands.
#pragma once

#include "shell/winapi.h"

#include <string_view>
#include <utility>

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
inline constexpr WORD IDM_FIND = 206;
inline constexpr WORD IDM_FINDNEXT = 207;
inline constexpr WORD IDM_FINDPREVIOUS = 208;
inline constexpr WORD IDM_REPLACE = 209;
inline constexpr WORD IDM_GOTO = 210;
inline constexpr WORD IDM_TIMEDATE = 211;
inline constexpr WORD IDM_ABOUT = 301;
inline constexpr WORD IDC_LIST = 1000;
inline constexpr WORD IDC_EDIT = 1001;

enum class MenuPopup { file, edit, help };

// A key of the accelerator table, which works whichever control has the
// focus: a letter with Ctrl, or a function key, alone or with Shift.
struct Shortcut {
    BYTE modifiers; // FCONTROL, FSHIFT or none
    WORD key;       // 'A' to 'Z', or VK_F1 onwards; 0 for no shortcut
};
inline constexpr Shortcut noShortcut{0, 0};
constexpr Shortcut ctrlKey(char letter) {
    return Shortcut{FCONTROL, static_cast<WORD>(letter)};
}
constexpr Shortcut functionKey(int number, BYTE modifiers = 0) {
    return Shortcut{modifiers, static_cast<WORD>(VK_F1 + number - 1)};
}

struct MenuCommand {
    MenuPopup popup;
    const char* text; // nullptr for a separator
    WORD id;
    // Ctrl+X, Ctrl+C and Ctrl+V are shown in the menu but are the editor's
    // own keys, so they have none here.
    Shortcut shortcut;
};

inline constexpr MenuCommand menuCommands[] = {
    {MenuPopup::file, "&New\tCtrl+N", IDM_NEW, ctrlKey('N')},
    {MenuPopup::file, "New &Note in Folder", IDM_NEWNOTE, noShortcut},
    {MenuPopup::file, nullptr, 0, noShortcut},
    {MenuPopup::file, "&Open...\tCtrl+O", IDM_OPEN, ctrlKey('O')},
    {MenuPopup::file, "&Save\tCtrl+S", IDM_SAVE, ctrlKey('S')},
    {MenuPopup::file, "Save &As...", IDM_SAVEAS, noShortcut},
    {MenuPopup::file, nullptr, 0, noShortcut},
    {MenuPopup::file, "&Delete Current Note", IDM_DELETE, noShortcut},
    {MenuPopup::file, nullptr, 0, noShortcut},
    {MenuPopup::file, "E&xit", IDM_EXIT, noShortcut},
    {MenuPopup::edit, "&Undo\tCtrl+Z", IDM_UNDO, ctrlKey('Z')},
    {MenuPopup::edit, nullptr, 0, noShortcut},
    {MenuPopup::edit, "Cu&t\tCtrl+X", IDM_CUT, noShortcut},
    {MenuPopup::edit, "&Copy\tCtrl+C", IDM_COPY, noShortcut},
    {MenuPopup::edit, "&Paste\tCtrl+V", IDM_PASTE, noShortcut},
    {MenuPopup::edit, nullptr, 0, noShortcut},
    {MenuPopup::edit, "Select &All\tCtrl+A", IDM_SELECTALL, ctrlKey('A')},
    {MenuPopup::edit, nullptr, 0, noShortcut},
    {MenuPopup::edit, "&Find...\tCtrl+F", IDM_FIND, ctrlKey('F')},
    {MenuPopup::edit, "Find &Next\tF3", IDM_FINDNEXT, functionKey(3)},
    {MenuPopup::edit, "Find Pre&vious\tShift+F3", IDM_FINDPREVIOUS, functionKey(3, FSHIFT)},
    {MenuPopup::edit, "&Replace...\tCtrl+H", IDM_REPLACE, ctrlKey('H')},
    {MenuPopup::edit, "&Go To...\tCtrl+G", IDM_GOTO, ctrlKey('G')},
    {MenuPopup::edit, nullptr, 0, noShortcut},
    {MenuPopup::edit, "Time/&Date\tF5", IDM_TIMEDATE, functionKey(5)},
    {MenuPopup::help, "&About Vintrel Notes", IDM_ABOUT, noShortcut},
};

// Whether `named` (the part of a menu text after its tab) is the name of
// `shortcut`: "Ctrl+" or "Shift+" as its modifiers say, then its letter or
// "F" and the function key's number.
consteval bool namesShortcut(std::string_view named, Shortcut shortcut) {
    for (const auto& [flag, prefix] : {std::pair<BYTE, std::string_view>{FCONTROL, "Ctrl+"},
                                       std::pair<BYTE, std::string_view>{FSHIFT, "Shift+"}}) {
        const bool wanted = (shortcut.modifiers & flag) != 0;
        if (wanted != named.starts_with(prefix)) {
            return false;
        }
        if (wanted) {
            named.remove_prefix(prefix.size());
        }
    }
    if (shortcut.key >= 'A' && shortcut.key <= 'Z') {
        return named.size() == 1 && named[0] == shortcut.key;
    }
    const int number = shortcut.key - VK_F1 + 1;
    if (number < 1 || number > 24 || named.size() < 2 || named[0] != 'F') {
        return false;
    }
    int shown = 0;
    for (const char digit : named.substr(1)) {
        if (digit < '0' || digit > '9') {
            return false;
        }
        shown = shown * 10 + (digit - '0');
    }
    return shown == number;
}

// Every shortcut is the one its menu text names.
consteval bool shortcutsMatchTheirTexts() {
    for (const MenuCommand& command : menuCommands) {
        if (command.shortcut.key == 0) {
            continue;
        }
        const std::string_view text = command.text;
        if (text.find('\t') == std::string_view::npos ||
            !namesShortcut(text.substr(text.find('\t') + 1), command.shortcut)) {
            return false;
        }
    }
    return true;
}
static_assert(shortcutsMatchTheirTexts());
static_assert(namesShortcut("Ctrl+F", ctrlKey('F')) &&
              namesShortcut("Shift+F3", functionKey(3, FSHIFT)) &&
              !namesShortcut("F3", functionKey(3, FSHIFT)) &&
              !namesShortcut("Ctrl+F3", functionKey(3)) && !namesShortcut("F13", functionKey(3)) &&
              !namesShortcut("F", functionKey(3)));
