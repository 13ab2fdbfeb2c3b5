// Windows of the simulated desktop and the helpers the rest of the platform
// uses to reach them.
#pragma once

#include "shell/winapi.h"
#include "winsim/desktop.h"
#include "winsim/edit_control.h"
#include "winsim/listbox_control.h"

#include <memory>
#include <string>
#include <vector>

namespace winsim {

struct Window {
    WindowClass* windowClass = nullptr;
    WNDPROC procedure = nullptr;
    Window* parent = nullptr; // child windows only
    Window* owner = nullptr;  // top-level windows only
    std::vector<Window*> children;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0; // child windows: the control id given in the menu slot
    HINSTANCE instance = nullptr;
    // As last placed (relative to the parent for children), even when negative.
    int x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
    bool minimized = false;
    bool destroying = false;
    bool destroyed = false;
    bool systemWindow = false; // a box or dialog of the system, not the program's
    std::u16string text;
    Menu* menu = nullptr;
    HFONT font = nullptr;
    bool fontRedraw = false;
    std::unique_ptr<EditState> edit;
    std::unique_ptr<ListState> list;
};

inline HWND handleOf(const Window* window) {
    return reinterpret_cast<HWND>(const_cast<Window*>(window));
}

// The live window behind a handle; null for null, unknown or destroyed handles.
Window* findWindow(HWND handle);

// Sends a message to a live window's procedure; a dead window answers 0.
LRESULT send(Window* window, UINT message, WPARAM wParam, LPARAM lParam);

Window* topLevelOf(Window* window);
bool isSelfOrDescendant(const Window* window, const Window* ancestor);

// A control tells its parent: WM_COMMAND with its id and the code.
void notifyParent(Window* control, WORD code);

// The program's first top-level window that still exists, or null.
Window* mainWindow();
// The parent's live child with this control id, or null.
Window* childWithId(const Window* parent, UINT_PTR id);

// A box or dialog window owned by `owner`, shown but not yet active.
Window* createSystemWindow(Window* owner);
void destroyWindow(Window* window);

// Activation and focus (focus.cpp).
void activate(Window* topLevel, WPARAM how);
Window* setFocus(Window* window);

// Size and show state (geometry.cpp).
RECT clientRectOf(const Window* window);
void sendSize(Window* topLevel);
void minimizeWindow(Window* topLevel);
void restoreWindow(Window* topLevel);
void resizeWindow(Window* topLevel, int width, int height);

// Windows asks every top-level window whether the session may end
// (WM_QUERYENDSESSION, then WM_ENDSESSION with the outcome); when all agree
// the program is ended as Windows ends it (session.cpp).
void endSession();

// The queue (message_queue.cpp).
void postMessage(Window* window, UINT message, WPARAM wParam, LPARAM lParam);
void postInput(Window* window, UINT message, WPARAM wParam, LPARAM lParam); // null: to the focus
// Whether GetMessageW would give a message now without waiting (or the run has ended).
bool messageWaiting();

// The keyboard as of the last input message taken from the queue (keyboard.cpp).
bool keyIsDown(WORD vk);
void noteKeyTaken(UINT message, WPARAM wParam);

// Menus (menus.cpp).
Menu* findMenu(HMENU handle);
void destroyMenu(Menu* menu);

// Fonts (fonts.cpp).
const Font* findFont(HFONT handle);

} // namespace winsim
