// Window classes, creating and destroying windows, and sending messages.
#include "winsim/call_log.h"
#include "winsim/procedures.h"
#include "winsim/system_constants.h"
#include "winsim/timers.h"
#include "winsim/units.h"
#include "winsim/window.h"

#include <algorithm>

namespace winsim {

namespace {

// Null counts as an atom too, since 0 is below 0xC000, so callers test for null first.
bool isAtom(const WCHAR* nameOrAtom) {
    return reinterpret_cast<std::uintptr_t>(nameOrAtom) < MAXINTATOM;
}

// The program's own classes come before the system's, so a program may
// register a class under a system class's name.
WindowClass* findClass(const WCHAR* nameOrAtom) {
    if (nameOrAtom == nullptr) {
        return nullptr;
    }
    // Two passes over one list keep that order wherever a class stands in it. Within a pass the
    // earliest registered match wins, whatever its instance.
    for (bool predefined : {false, true}) {
        for (const auto& windowClass : desktop().classes) {
            if (windowClass->predefined != predefined) {
                continue;
            }
            // An atom is compared as a number and must not be read as text, because it points at
            // nothing.
            const bool matches =
                isAtom(nameOrAtom)
                    ? windowClass->atom == reinterpret_cast<std::uintptr_t>(nameOrAtom)
                    : equalIgnoringAsciiCase(windowClass->name, nameOrAtom);
            if (matches) {
                return windowClass.get();
            }
        }
    }
    return nullptr;
}

// Where the system puts a top-level window created with CW_USEDEFAULT.
constexpr int defaultLeft = 26;
constexpr int defaultTop = 26;
constexpr int defaultWidth = 1024;
constexpr int defaultHeight = 768;

// A default x decides y as well, and a default width decides the height. A top-level window asked
// for at CW_USEDEFAULT, 50 lands at 26, 26, a child at 0, 0.
void placeNewWindow(Window& window, int x, int y, int width, int height) {
    const bool child = (window.style & WS_CHILD) != 0;
    if (x == CW_USEDEFAULT) {
        x = child ? 0 : defaultLeft;
        y = child ? 0 : defaultTop;
    }
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : defaultWidth;
        height = child ? 0 : defaultHeight;
    }
    window.x = x;
    window.y = y;
    window.width = width;
    window.height = height;
}

// Only the system's own classes bring control state. A program class that happens to be called
// EDIT gets none, so a non-null `edit` marks a real edit control.
void giveControlState(Window& window) {
    if (window.windowClass->predefined && window.windowClass->name == u"EDIT") {
        window.edit = std::make_unique<EditState>();
    } else if (window.windowClass->predefined && window.windowClass->name == u"LISTBOX") {
        window.list = std::make_unique<ListState>();
    } else if (window.windowClass->predefined && window.windowClass->name == u"BUTTON") {
        window.button = std::make_unique<ButtonState>(ButtonState{window.style & 0x0F, false});
    }
}

void detachFromParent(Window* window) {
    if (window->parent != nullptr) {
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
}

// Messages still queued for a window that is gone are never delivered.
void dropQueuedMessagesFor(const Window* window) {
    // A queued message without a window stays: it was not meant for this window, and input of that
    // kind goes to the focus.
    auto addressedToIt = [&](const QueuedMessage& queued) {
        return queued.hwnd != nullptr && queued.hwnd == handleOf(window);
    };
    auto& d = desktop();
    d.posted.erase(std::remove_if(d.posted.begin(), d.posted.end(), addressedToIt), d.posted.end());
    d.input.erase(std::remove_if(d.input.begin(), d.input.end(), addressedToIt), d.input.end());
}

// Parents hear WM_DESTROY before their children. The list is copied because a handler may destroy
// a child, and detachFromParent would then change the real list under the loop.
void sendDestroy(Window* window) {
    send(window, WM_DESTROY, 0, 0);
    const std::vector<Window*> children = window->children;
    for (Window* child : children) {
        sendDestroy(child);
    }
}

// The second pass runs from the leaves up: for a parent with one child the whole order is
// WM_DESTROY parent, WM_DESTROY child, WM_NCDESTROY child, WM_NCDESTROY parent. `destroyed` is set
// only after the send, since send() answers 0 for a destroyed window. The queues are cleared last,
// so messages the handlers posted to the window go too.
void finishDestroy(Window* window) {
    const std::vector<Window*> children = window->children;
    for (Window* child : children) {
        finishDestroy(child);
    }
    send(window, WM_NCDESTROY, 0, 0);
    window->destroyed = true;
    window->visible = false;
    dropQueuedMessagesFor(window);
}

} // namespace

Window* findWindow(HWND handle) {
    if (handle == nullptr) {
        return nullptr;
    }
    // Destroying a window here sets a flag and leaves its record in the list, so being found is
    // not enough.
    Window* window = findObject(desktop().windows, handle);
    return window != nullptr && !window->destroyed ? window : nullptr;
}

LRESULT send(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr || window->destroyed || window->procedure == nullptr) {
        return 0;
    }
    // The class decides whose code counts as running, not the procedure pointer. `whose` has to
    // live until the procedure returns.
    const bool programsOwn = window->windowClass != nullptr && !window->windowClass->predefined;
    const CodeRunning whose(programsOwn);
    return window->procedure(handleOf(window), message, wParam, lParam);
}

// Follows parents, not owners, so a dialog is its own top-level window. Null gives null, which
// CreateWindowExW relies on when no parent was named.
Window* topLevelOf(Window* window) {
    while (window != nullptr && window->parent != nullptr) {
        window = window->parent;
    }
    return window;
}

bool isSelfOrDescendant(const Window* window, const Window* ancestor) {
    for (; window != nullptr; window = window->parent) {
        if (window == ancestor) {
            return true;
        }
    }
    return false;
}

// The id travels in the low 16 bits and the code in the high ones: id 5 with code 2 arrives as
// 0x00020005.
void notifyParent(Window* control, WORD code) {
    send(control->parent, WM_COMMAND, makeWParam(static_cast<WORD>(control->id), code),
         reinterpret_cast<LPARAM>(handleOf(control)));
}

Window* mainWindow() {
    for (const auto& window : desktop().windows) {
        if (!window->destroyed && window->parent == nullptr && !window->systemWindow) {
            return window.get();
        }
    }
    return nullptr;
}

// Looks at direct children only. If two live children share an id, the one created first is found.
Window* childWithId(const Window* parent, UINT_PTR id) {
    for (Window* child : parent->children) {
        if (!child->destroyed && child->id == id) {
            return child;
        }
    }
    return nullptr;
}

Window* createSystemWindow(Window* owner) {
    auto window = std::make_unique<Window>();
    window->windowClass = findClass(u"#32770");
    window->procedure = window->windowClass->record.lpfnWndProc;
    // A control may be passed as owner; its top-level window is recorded, so the box goes when
    // that window is destroyed.
    window->owner = owner != nullptr ? topLevelOf(owner) : nullptr;
    window->systemWindow = true;
    window->visible = true;
    Window* created = window.get();
    desktop().windows.push_back(std::move(window));
    return created;
}

// `destroying` stops a second entry when a handler destroys the same window again while its
// messages are being sent.
void destroyWindow(Window* window) {
    if (window == nullptr || window->destroyed || window->destroying) {
        return;
    }
    window->destroying = true;
    auto& d = desktop();
    // The windows it owns go first, as the system destroys them.
    for (std::size_t i = 0; i < d.windows.size(); ++i) {
        // Reached by index, with the size read anew each turn, because handlers run by
        // destroyWindow may create windows and make the vector move its storage.
        Window* owned = d.windows[i].get();
        if (owned->owner == window && !owned->destroyed) {
            destroyWindow(owned);
        }
    }
    if (d.focus != nullptr && isSelfOrDescendant(d.focus, window)) {
        Window* focused = d.focus;
        // Cleared before the send, so the handler of WM_KILLFOCUS no longer finds the focus on a
        // window that is going.
        d.focus = nullptr;
        send(focused, WM_KILLFOCUS, 0, 0);
    }
    if (d.active == window) {
        // The window it belongs to takes over, as when a dialog closes.
        Window* owner =
            window->owner != nullptr && !window->owner->destroyed && !window->owner->destroying
                ? window->owner
                : nullptr;
        // When an owner is destroyed along with its dialog, the owner is already `destroying`, so
        // the dialog takes the other branch and does not activate it.
        if (owner != nullptr) {
            activate(owner, WA_ACTIVE);
        } else {
            d.active = nullptr;
            send(window, WM_ACTIVATE, makeWParam(static_cast<WORD>(WA_INACTIVE), 0), 0);
        }
    }
    window->visible = false;
    killTimersOf(handleOf(window));
    // The whole tree hears WM_DESTROY while its windows can still be found by handle; only then
    // does finishDestroy mark them destroyed.
    sendDestroy(window);
    finishDestroy(window);
    detachFromParent(window);
    if (window->menu != nullptr) {
        destroyMenu(window->menu); // a window's menu bar goes with it
    }
}

ATOM RegisterClassExW(const WNDCLASSEXW* record) {
    if (record == nullptr || record->cbSize != sizeof(WNDCLASSEXW) ||
        record->lpfnWndProc == nullptr || record->lpszClassName == nullptr ||
        isAtom(record->lpszClassName)) {
        return 0;
    }
    auto& d = desktop();
    for (const auto& existing : d.classes) {
        // Only a program class with the same name and the same instance is a duplicate; system
        // classes are passed over, which lets a program take their names.
        if (!existing->predefined &&
            equalIgnoringAsciiCase(existing->name, record->lpszClassName) &&
            existing->record.hInstance == record->hInstance) {
            return 0; // the class exists already
        }
    }
    WNDCLASSEXW kept = *record;
    // These pointers belong to the caller and may not outlive the call. The name is kept as a
    // copy, read from `record` because the one in `kept` is now null.
    kept.lpszClassName = nullptr;
    kept.lpszMenuName = nullptr;
    d.classes.push_back(std::make_unique<WindowClass>(
        WindowClass{unitsOf(record->lpszClassName), kept, d.nextAtom++, false}));
    return d.classes.back()->atom;
}

HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param) {
    WindowClass* windowClass = findClass(className);
    if (windowClass == nullptr) {
        return nullptr;
    }
    Window* parentWindow = nullptr;
    if (parent != nullptr && (parentWindow = findWindow(parent)) == nullptr) {
        return nullptr;
    }
    const bool child = (style & WS_CHILD) != 0;
    if (!child && desktop().faults.topLevelWindowsRefused) {
        return nullptr;
    }
    if (child && parentWindow == nullptr) {
        return nullptr; // a child window needs its parent
    }
    Menu* menuBar = nullptr;
    if (!child && menu != nullptr && (menuBar = findMenu(menu)) == nullptr) {
        return nullptr;
    }

    auto owned = std::make_unique<Window>();
    Window* window = owned.get();
    window->windowClass = windowClass;
    window->procedure = windowClass->record.lpfnWndProc;
    window->style = style;
    window->exStyle = exStyle;
    window->instance = instance;
    if (child) {
        window->parent = parentWindow;
        window->id = reinterpret_cast<UINT_PTR>(menu); // a child's menu slot holds its id
        window->visible = (style & WS_VISIBLE) != 0;
        parentWindow->children.push_back(window);
    } else {
        // With WS_CHILD absent, the parent argument names an owner instead.
        window->owner = topLevelOf(parentWindow);
        window->menu = menuBar;
    }
    placeNewWindow(*window, x, y, width, height);
    giveControlState(*window);
    // The window must be in the list before the first message, or its procedure could not reach it
    // through its handle. `owned` is empty from here on, so the code goes on with `window`.
    desktop().windows.push_back(std::move(owned));

    // Filled by position: height stands before width and y before x. It lives on the stack, so a
    // procedure may use the pointer only during these two messages.
    CREATESTRUCTW create{param, instance, menu,        parent,     height,    width,
                         y,     x,        LONG(style), windowName, className, exStyle};
    const LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    // A refusal here skips WM_DESTROY: the window gets only WM_NCDESTROY. Refusing WM_CREATE with
    // -1 goes through the full destroyWindow.
    if (send(window, WM_NCCREATE, 0, createParam) == 0) {
        finishDestroy(window);
        detachFromParent(window);
        return nullptr;
    }
    if (send(window, WM_CREATE, 0, createParam) == -1) {
        destroyWindow(window);
        return nullptr;
    }
    // Size and showing follow WM_CREATE, so controls made there already exist when the size
    // arrives. Children got their visibility directly above.
    if (!child) {
        sendSize(window);
        if ((style & WS_VISIBLE) != 0) {
            winsim::ShowWindow(handleOf(window), SW_SHOW);
        }
    }
    // A handler may have destroyed the window during creation; its record is still there to ask.
    return window->destroyed ? nullptr : handleOf(window);
}

BOOL DestroyWindow(HWND handle) {
    Window* window = findWindow(handle);
    if (window == nullptr) {
        return 0;
    }
    destroyWindow(window);
    return 1;
}

LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return send(findWindow(handle), message, wParam, lParam);
}

} // namespace winsim
