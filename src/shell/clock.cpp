/*
 * Reads the clock once, has the system write that moment as a time and as a date through one
 * shared helper, and joins the two pieces as UTF-8.
 */
#include "shell/clock.h"

#include "shell/winapi.h"
#include "text/utf.h"

namespace {

using Formatter = int (*)(LCID, DWORD, const SYSTEMTIME*, const WCHAR*, WCHAR*, int);

// Asked twice: how much room, then the text.
std::string formatted(Formatter format, DWORD flags, const SYSTEMTIME& now) {
    // With no buffer and size 0 the call only counts the units needed, the closing zero included,
    // so the string below has room for it.
    const int needed = format(LOCALE_USER_DEFAULT, flags, &now, nullptr, nullptr, 0);
    if (needed <= 0) {
        return {};
    }
    std::u16string units(static_cast<std::size_t>(needed), u'\0');
    const int written = format(LOCALE_USER_DEFAULT, flags, &now, nullptr, units.data(), needed);
    return written > 0 ? utf16ToUtf8(units) : std::string();
}

int timeFormat(LCID locale, DWORD flags, const SYSTEMTIME* time, const WCHAR* format, WCHAR* out,
               int size) {
    return win::GetTimeFormatW(locale, flags, time, format, out, size);
}

int dateFormat(LCID locale, DWORD flags, const SYSTEMTIME* time, const WCHAR* format, WCHAR* out,
               int size) {
    return win::GetDateFormatW(locale, flags, time, format, out, size);
}

} // namespace

std::string localTimeAndDate() {
    // One moment for both, so that a minute past midnight never shows the day before.
    SYSTEMTIME now{};
    win::GetLocalTime(&now);
    const std::string time = formatted(timeFormat, TIME_NOSECONDS, now);
    const std::string date = formatted(dateFormat, DATE_SHORTDATE, now);
    // When one part is empty the sum is just the other, without a stray space; when both are, the
    // result is empty.
    if (time.empty() || date.empty()) {
        return time + date;
    }
    return time + " " + date;
}
