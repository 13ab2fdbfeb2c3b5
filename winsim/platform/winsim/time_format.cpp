// GetTimeFormatW and GetDateFormatW for the user's locale, English (United
// States): the short time "h:mm tt" (with seconds "h:mm:ss tt") and the short
// date "M/d/yyyy", of the simulated local time when no time is given.
#include "winsim/time_format.h"

#include "winsim/last_error.h"
#include "winsim/procedures.h"
#include "winsim/units.h"

#include <string>

namespace winsim {

namespace {

constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// As the system answers: the units written with the zero, or with no room
// given the room needed.
int answer(const std::string& text, WCHAR* buffer, int capacity) {
    const std::u16string units = fromUtf8(text);
    const int needed = static_cast<int>(units.size()) + 1;
    if (capacity == 0) {
        return needed;
    }
    if (buffer == nullptr || capacity < needed) {
        setLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    copyOut(units, buffer, static_cast<std::size_t>(capacity));
    return needed;
}

std::string twoDigits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

} // namespace

SYSTEMTIME simulatedLocalTime() {
    return SYSTEMTIME{2024, 3, 2, 5, 14, 7, 9, 0};
}

void GetLocalTime(SYSTEMTIME* time) {
    if (time != nullptr) {
        *time = simulatedLocalTime();
    }
}

int GetTimeFormatW(LCID, DWORD flags, const SYSTEMTIME* time, const WCHAR* format, WCHAR* buffer,
                   int capacity) {
    if (format != nullptr || capacity < 0) {
        setLastError(ERROR_INVALID_PARAMETER); // the program asks only for the user's format
        return 0;
    }
    const SYSTEMTIME t = time != nullptr ? *time : simulatedLocalTime();
    const int hour = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    std::string text = std::to_string(hour) + ":" + twoDigits(t.wMinute);
    if ((flags & TIME_NOSECONDS) == 0) {
        text += ":" + twoDigits(t.wSecond);
    }
    text += t.wHour < 12 ? " AM" : " PM";
    return answer(text, buffer, capacity);
}

int GetDateFormatW(LCID, DWORD, const SYSTEMTIME* time, const WCHAR* format, WCHAR* buffer,
                   int capacity) {
    if (format != nullptr || capacity < 0) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const SYSTEMTIME t = time != nullptr ? *time : simulatedLocalTime();
    return answer(std::to_string(t.wMonth) + "/" + std::to_string(t.wDay) + "/" +
                      std::to_string(t.wYear),
                  buffer, capacity);
}

} // namespace winsim
