// The main window as the system sees it: its class, its creation, the
// message loop, and where the keyboard focus goes when it is activated.
// What the window does with its messages is the program's (app.cpp).
#pragma once

#include "shell/winapi.h"

// Registers the window class "VintrelNotesWindow" with `procedure`; false
// when the system refuses.
bool registerMainWindowClass(WNDPROC procedure);

// Creates the main window captioned with the program's name (it receives
// WM_CREATE meanwhile); null when the system refuses.
HWND createMainWindow();

// Shows the window and draws it at once.
void showMainWindow(HWND window);

// Sets the main window's caption.
void setMainWindowCaption(std::string_view caption);

// A caption made ready for the window ahead of the change it shows, so that
// setting it then takes no memory.
struct PreparedCaption {
    std::u16string units; // zero-terminated; empty when the text has no UTF-16 form
};
// Throws std::bad_alloc when memory runs out.
PreparedCaption prepareMainWindowCaption(std::string_view caption);
// Never throws.
void setMainWindowCaption(const PreparedCaption& caption);

// A warning box over the main window, captioned with the program's name: how
// a failure to read or write a note is told.
void showWarning(std::string_view text);

// Runs until WM_QUIT; the open Find or Replace dialog takes its own keys,
// then `shortcuts` are translated, whichever control has the focus.
void runMessageLoop(HACCEL shortcuts);

// Sent to the main window, from the message loop, each time the thing the
// loop was given to wait for (waitInMessageLoop) is signalled, before the
// next message is fetched.
constexpr UINT WM_WAITABLE_SIGNALLED = WM_APP + 1;
// From now on the message loop also waits for `waitable`, a waitable thing
// of the file edge (an event on Windows; natively a descriptor the
// simulated platform looks at); -1 for nothing. The thread sleeps until a
// message or the signal comes: idle, it costs no processor time.
void waitInMessageLoop(std::intptr_t waitable);

// WM_ACTIVATE: keystrokes must land in a control after a box, a dialog or
// another program had the focus, not in the bare main window.
LRESULT onActivate(HWND hwnd, WPARAM wParam, LPARAM lParam);

// The editor has the keys now or, while a dialog is active, once the main
// window is active again: after Find selected a match or Go To moved the caret.
void giveEditorTheFocus();

// Forgets the window handles and the focus kept for activation, so one
// process (a test) can run the program many times.
void resetShellGlobals();
