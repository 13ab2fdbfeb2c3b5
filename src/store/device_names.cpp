/*
 * Checks file names against the reserved device names by comparing text alone, without asking the
 * file system. The name is cut to its stem and lowercased before the tables are searched, so table
 * entries must be lowercase.
 */
#include "store/device_names.h"

#include "store/note_names.h"
#include "text/paths.h"

#include <array>

namespace {

constexpr std::array<std::string_view, 6> plainDevices{"con", "prn",    "aux",
                                                       "nul", "conin$", "conout$"};
constexpr std::array<std::string_view, 2> numberedDevices{"com", "lpt"};
// ¹ ² ³ in UTF-8, which Windows counts as the digits of COM and LPT ports.
constexpr std::array<std::string_view, 3> superscriptDigits{"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};

// Takes exactly one digit: "com1" is a port, while "com0" and "com10" are ordinary names.
bool isPortNumber(std::string_view number) {
    if (number.size() == 1) {
        return number[0] >= '1' && number[0] <= '9';
    }
    for (const std::string_view digit : superscriptDigits) {
        if (number == digit) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isDeviceName(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));
    const std::size_t end = stem.find_last_not_of(' ');
    // "Aux .txt" gives the stem "Aux ", then "Aux", and matches "aux"; a stem of blanks alone
    // becomes empty and matches nothing.
    stem = end == std::string_view::npos ? std::string_view() : stem.substr(0, end + 1);
    const std::string lower = asciiLower(stem);
    for (const std::string_view device : plainDevices) {
        if (lower == device) {
            return true;
        }
    }
    for (const std::string_view port : numberedDevices) {
        if (lower.size() > port.size() && lower.compare(0, port.size(), port) == 0 &&
            isPortNumber(std::string_view(lower).substr(port.size()))) {
            return true;
        }
    }
    return false;
}

bool refusesNewName(std::string_view path) {
    const std::string_view name = baseName(path);
    // The empty check must come before back(), which is undefined on an empty view.
    return isDeviceName(name) || (!name.empty() && (name.back() == '.' || name.back() == ' '));
}
