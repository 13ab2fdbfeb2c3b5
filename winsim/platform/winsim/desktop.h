// The one simulated desktop: every object the program made, the message
// queue, focus and activation, the clipboard, how far the run has come, and
// the records of what the program showed. Each part is worked on by its own
// file; resetDesktop empties all of it.
#pragma once

#include "shell/winapi.h"
#include "winsim/faults.h"
#include "winsim/records.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace winsim {

struct Window;

struct WindowClass {
    std::u16string name;
    WNDCLASSEXW record; // as registered; its pointers are not kept
    ATOM atom;
    bool predefined;
};

struct Menu;

struct MenuItem {
    UINT flags;
    UINT_PTR id;
    std::u16string text;
    Menu* submenu;
};

enum class MenuKind { bar, popup };

struct Menu {
    MenuKind kind;
    std::vector<MenuItem> items;
    bool destroyed = false;
};

struct AcceleratorEntry {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

struct AcceleratorTable {
    std::vector<AcceleratorEntry> entries;
};

struct Font {
    LOGFONTW logFont;
};

// A message waiting in the queue. Keyboard input names no window: it goes to
// whichever window has the focus when the program takes it from the queue.
struct QueuedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool toFocus;
};

// A timer SetTimer started: WM_TIMER with its id, every period, for its window.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;       // milliseconds
    std::uint64_t due; // on the desktop's clock
};

struct Desktop {
    std::vector<std::unique_ptr<WindowClass>> classes;
    std::vector<std::unique_ptr<Window>> windows; // live and destroyed, in creation order
    std::vector<std::unique_ptr<Menu>> menus;
    std::vector<std::unique_ptr<AcceleratorTable>> acceleratorTables;
    std::vector<std::unique_ptr<Font>> fonts;
    ATOM nextAtom = 0xC000;

    std::deque<QueuedMessage> posted;
    std::deque<QueuedMessage> input; // taken only when nothing is posted
    // Milliseconds since the desktop was made: each message taken moves it
    // on by ten, and a user who waits (User::wait) moves it to the end of
    // the wait, firing the timers due on the way.
    std::uint64_t clock = 0;
    std::uint64_t waitUntil = 0;
    std::vector<Timer> timers;
    bool quitPosted = false;
    int quitCode = 0;
    std::array<bool, 256> keyDown{}; // as of the last input message taken from the queue
    Window* focus = nullptr;
    Window* active = nullptr;
    std::optional<std::u16string> clipboard;

    bool runEnded = false; // GetMessageW answers 0 from now on (see endRun)
    bool endedBySession = false;
    bool failNextGetMessage = false;
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<FileDialogRecord> fileDialogs;
    SetWindowTextRecord lastSetWindowTextCall;
    Faults faults;
    HCURSOR cursor = nullptr;        // the cursor showing, as SetCursor last set it
    std::vector<HCURSOR> cursorsSet; // every cursor SetCursor was given, in order
    DWORD dialogError = 0;           // what CommDlgExtendedError answers
    std::map<HWND, std::size_t> setWindowTextCounts;
    std::vector<std::pair<std::u16string, UINT>> registeredMessages;
};

Desktop& desktop();

// Returns the platform to a clean desktop: no windows, no classes but the
// predefined ones, an empty queue and clipboard, no focus, cleared records and
// call log, the starting working directory; the driver forgets what it meant
// to do on the old one.
void resetDesktop();

// Handles are the addresses of our own objects; a handle is valid while the
// object belongs to this desktop (and, for windows, is not destroyed).
template <class Handle, class Object> Handle handleOf(Object* object) {
    return reinterpret_cast<Handle>(object);
}
template <class Object, class Handle>
Object* findObject(const std::vector<std::unique_ptr<Object>>& objects, Handle handle) {
    for (const auto& object : objects) {
        if (reinterpret_cast<Handle>(object.get()) == handle) {
            return object.get();
        }
    }
    return nullptr;
}

} // namespace winsim
