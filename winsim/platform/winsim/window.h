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

struct Window;

// A button's kind (the low bits of its style) and whether it is checked.
struct ButtonState {
    DWORD kind = 0;
    bool checked = false;
};

// What a dialog window keeps: the procedure the program (or the system's
// common dialog) gave it, how a modal one ended, the control that had the
// focus when it was last deactivated, and, for the Find and Replace dialogs,
// the record they report through.
struct DialogState {
    DLGPROC procedure = nullptr;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    Window* lastFocus = nullptr;
    FINDREPLACEW* findRecord = nullptr;
};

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
    bool disabled = false;     // an owner behind a modal dialog takes no clicks
    bool systemWindow = false; // a box or dialog of the system, not the program's
    std::u16string text;
    Menu* menu = nullptr;
    HFONT font = nullptr;
    bool fontRedraw = false;
    std::unique_ptr<EditState> edit;
    std::unique_ptr<ListState> list;
    std::unique_ptr<ButtonState> button;
    std::unique_ptr<DialogState> dialog;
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
// The user chose to end the session whatever the programs answer (Windows
// offers it once a program holds the end up): WM_QUERYENDSESSION is still
// sent, then WM_ENDSESSION (TRUE, ENDSESSION_CRITICAL) whatever the answer.
void endSessionAnyway();
// The same without asking, as it comes while a program's own question about
// the end is still open: WM_ENDSESSION (TRUE, ENDSESSION_CRITICAL) at once.
void endSessionNow();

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

// Dialogs (dialogs.cpp): a dialog window owned by `owner`, of the system's
// dialog class, running `procedure`; its controls are made by the caller.
Window* createDialogWindow(Window* owner, std::u16string_view caption, DWORD style,
                           DLGPROC procedure);
Window* createControl(Window* dialog, std::u16string_view className, std::u16string_view text,
                      DWORD style, WORD id);
// The label a control shows, without its "&" marks: "Find Next" for "&Find Next".
std::u16string labelOf(std::u16string_view text);
// The system's dialog procedure and its buttons' (dialog_controls.cpp).
LRESULT dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT buttonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void clickButton(Window* button);

// Fonts (fonts.cpp).
const Font* findFont(HFONT handle);

} // namespace winsim
