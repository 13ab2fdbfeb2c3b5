#include "winsim/desktop.h"

#include "winsim/call_log.h"
#include "winsim/driver.h"
#include "winsim/procedures.h"
#include "winsim/window.h"

#include <filesystem>
#include <system_error>

namespace winsim {

namespace {

// The system's own classes, there on every desktop. "#32770" is the class of
// message boxes and dialogs.
void registerPredefinedClasses(Desktop& d) {
    struct Predefined {
        const char16_t* name;
        WNDPROC procedure;
    };
    const Predefined predefined[] = {
        {u"EDIT", &editProcedure},     {u"LISTBOX", &listProcedure},
        {u"BUTTON", &buttonProcedure}, {u"STATIC", &winsim::DefWindowProcW},
        {u"#32770", &dialogProcedure},
    };
    for (const Predefined& p : predefined) {
        WNDCLASSEXW record{};
        record.cbSize = sizeof(WNDCLASSEXW);
        record.lpfnWndProc = p.procedure;
        d.classes.push_back(
            std::make_unique<WindowClass>(WindowClass{p.name, record, d.nextAtom++, true}));
    }
}

std::unique_ptr<Desktop>& current() {
    static std::unique_ptr<Desktop> desktopNow;
    return desktopNow;
}

// Where the tests started: a file dialog may move the working directory, as
// it does on Windows, and a new desktop puts it back.
const std::filesystem::path& startingDirectory() {
    static const std::filesystem::path start = [] {
        std::error_code ignored;
        return std::filesystem::current_path(ignored);
    }();
    return start;
}

// Handles of a previous desktop may still be held by a test or a program's
// globals; keeping the old objects means such a handle can never come to name
// an object of the new desktop by reuse of its address.
std::vector<std::unique_ptr<Desktop>>& retiredDesktops() {
    static std::vector<std::unique_ptr<Desktop>> retired;
    return retired;
}

} // namespace

Desktop& desktop() {
    if (!current()) {
        startingDirectory();
        current() = std::make_unique<Desktop>();
        registerPredefinedClasses(*current());
    }
    return *current();
}

void resetDesktop() {
    if (current()) {
        for (auto& window : current()->windows) {
            window->edit.reset();
            window->list.reset();
            window->button.reset();
            window->dialog.reset();
        }
        retiredDesktops().push_back(std::move(current()));
    }
    clearCallLog();
    std::error_code ignored; // a start directory that vanished leaves the current one
    std::filesystem::current_path(startingDirectory(), ignored);
    desktop();
    driver().desktopReset();
}

} // namespace winsim
