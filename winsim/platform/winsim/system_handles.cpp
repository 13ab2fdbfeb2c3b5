// Handles the system hands out without the program making anything: the
// program's own module and the system's cursors.
#include "winsim/desktop.h"
#include "winsim/last_error.h"
#include "winsim/procedures.h"

#include <utility>

namespace winsim {

namespace {

// Objects whose addresses serve as the fixed handles.
struct ModuleObject {
    int unused;
} programModule;

constexpr std::uintptr_t firstSystemCursor = 32512; // IDC_ARROW
constexpr std::uintptr_t lastSystemCursor = 32651;  // IDC_HELP
struct CursorObject {
    int unused;
} systemCursors[lastSystemCursor - firstSystemCursor + 1];

} // namespace

HMODULE GetModuleHandleW(const WCHAR* moduleName) {
    // Only the program's own module is known here; no other library is loaded.
    if (moduleName != nullptr) {
        setLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&programModule);
}

HCURSOR LoadCursorW(HINSTANCE instance, const WCHAR* name) {
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    // A null instance names the system's cursors; the program has no resources.
    if (instance != nullptr || id < firstSystemCursor || id > lastSystemCursor) {
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(&systemCursors[id - firstSystemCursor]);
}

HCURSOR SetCursor(HCURSOR cursor) {
    Desktop& d = desktop();
    d.cursorsSet.push_back(cursor);
    return std::exchange(d.cursor, cursor);
}

HCURSOR currentCursor() {
    return desktop().cursor;
}

const std::vector<HCURSOR>& cursorsSet() {
    return desktop().cursorsSet;
}

HCURSOR systemCursor(std::uintptr_t id) {
    return LoadCursorW(nullptr, reinterpret_cast<const WCHAR*>(id));
}

Faults& faults() {
    return desktop().faults;
}

} // namespace winsim
