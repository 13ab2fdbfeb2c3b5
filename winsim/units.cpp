/*
 * Converts, copies and compares the UTF-16 texts that pass between the program and the simulated
 * system, and gives null or unconvertible texts a plain empty result.
 */
#include "winsim/units.h"

#include "text/utf.h"

#include <algorithm>

namespace winsim {

std::u16string unitsOf(const WCHAR* text) {
    return text == nullptr ? std::u16string() : std::u16string(text);
}

LRESULT copyOut(std::u16string_view text, WCHAR* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0) {
        return 0;
    }
    // One unit is kept for the closing zero: five units into a capacity of 4 copy 3 and put the
    // zero at index 3.
    const std::size_t count = std::min(text.size(), capacity - 1);
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = u'\0';
    return static_cast<LRESULT>(count);
}

std::string toUtf8(std::u16string_view units) {
    return utf16ToUtf8(units);
}

std::u16string fromUtf8(std::string_view text) {
    return utf8ToUtf16(text).value_or(std::u16string());
}

bool equalIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

} // namespace winsim
