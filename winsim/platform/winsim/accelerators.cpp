// Accelerator tables: keyboard shortcuts turned into WM_COMMAND before the
// keystroke reaches any window.
#include "winsim/procedures.h"
#include "winsim/system_constants.h"
#include "winsim/window.h"

#include <cstring>

namespace winsim {

namespace {

// The table is read as the system reads it: six-byte entries back to back,
// fVirt, a filler byte, key and cmd as 16-bit values.
constexpr std::size_t acceleratorEntrySize = 6;

AcceleratorEntry readEntry(const unsigned char* bytes) {
    AcceleratorEntry entry{};
    entry.fVirt = bytes[0];
    std::memcpy(&entry.key, bytes + 2, sizeof entry.key);
    std::memcpy(&entry.cmd, bytes + 4, sizeof entry.cmd);
    return entry;
}

bool modifiersMatch(const AcceleratorEntry& entry, bool alt) {
    return ((entry.fVirt & FCONTROL) != 0) == keyIsDown(VK_CONTROL) &&
           ((entry.fVirt & FSHIFT) != 0) == keyIsDown(VK_SHIFT) &&
           ((entry.fVirt & FALT) != 0) == alt;
}

// Virtual-key entries match key-down messages; character entries match the
// characters TranslateMessage made.
bool matches(const AcceleratorEntry& entry, const MSG& msg) {
    const bool virtualKey = (entry.fVirt & FVIRTKEY) != 0;
    if (virtualKey && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)) {
        return entry.key == msg.wParam && modifiersMatch(entry, keyIsDown(VK_MENU));
    }
    if (!virtualKey && (msg.message == WM_CHAR || msg.message == WM_SYSCHAR)) {
        const bool alt = msg.message == WM_SYSCHAR;
        return entry.key == msg.wParam && ((entry.fVirt & FALT) != 0) == alt;
    }
    return false;
}

} // namespace

HACCEL CreateAcceleratorTableW(ACCEL* entries, int count) {
    if (entries == nullptr || count <= 0) {
        return nullptr;
    }
    auto table = std::make_unique<AcceleratorTable>();
    const auto* bytes = reinterpret_cast<const unsigned char*>(entries);
    for (int i = 0; i < count; ++i) {
        table->entries.push_back(readEntry(bytes + std::size_t(i) * acceleratorEntrySize));
    }
    desktop().acceleratorTables.push_back(std::move(table));
    return handleOf<HACCEL>(desktop().acceleratorTables.back().get());
}

// A match is sent as WM_COMMAND with code 1 to `handle`, whichever of its
// windows the keystroke was meant for, and the keystroke goes no further.
int TranslateAcceleratorW(HWND handle, HACCEL tableHandle, MSG* msg) {
    Window* window = findWindow(handle);
    const AcceleratorTable* table = findObject(desktop().acceleratorTables, tableHandle);
    if (window == nullptr || table == nullptr || msg == nullptr) {
        return 0;
    }
    for (const AcceleratorEntry& entry : table->entries) {
        if (matches(entry, *msg)) {
            send(window, WM_COMMAND, makeWParam(entry.cmd, 1), 0);
            return 1;
        }
    }
    return 0;
}

} // namespace winsim
