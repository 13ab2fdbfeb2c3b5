// A tiny program of the real program's shape, for testing the simulated
// platform: a main window with a menu bar, a note list and an editor laid out
// side by side, Ctrl+S in an accelerator table, and the same message loop. It
// records what its window procedure hears and what its loop dispatches.
#pragma once

#include "shell/winapi.h"
#include "winsim/desktop.h"

#include <functional>
#include <vector>

namespace testprogram {

constexpr WORD IDC_LIST = 1000;
constexpr WORD IDC_EDIT = 1001;
constexpr WORD IDM_SAVE = 103;
constexpr WORD IDM_OTHER = 200;

struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool duringCreation; // before CreateWindowExW returned the main window
};

struct Program {
    HWND main = nullptr;
    HWND list = nullptr;
    HWND editor = nullptr;
    HACCEL accelerators = nullptr;
    std::vector<Heard> mainHeard; // every message the main window's procedure heard
    std::vector<MSG> dispatched;  // every message the loop dispatched
    int failedGetMessages = 0;
    bool refuseEndSession = false;
    std::function<void(WORD id, WORD code)> onCommand; // more to do on WM_COMMAND
};

Program& program();

enum class MenuBar { shown, none };

// Starts afresh on a clean desktop: registers the class, creates and shows the
// window (controls made during WM_CREATE, the editor focused), builds the table.
void start(MenuBar menuBar = MenuBar::shown);

// The message loop; answers the exit code it ended with.
int run();

// The notification codes the main window heard from a control, in order.
std::vector<WORD> notificationsFrom(WORD controlId);
// The same, keeping only the given codes.
std::vector<WORD> notificationsFrom(WORD controlId, std::vector<WORD> codes);

// How many times the main window heard a message.
int heardCount(UINT message);

} // namespace testprogram
