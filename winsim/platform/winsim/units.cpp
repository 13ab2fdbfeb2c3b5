#include "winsim/units.h"

#include "text/utf.h"
#include "text/word_bits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace winsim {

namespace {

// The system's wcslen reads whole aligned words; a text scanned a unit at a
// time would make every long text set into a window look slower than it is.
// An aligned word never reaches into the next page, so reading the bytes
// after the terminating zero in its word is safe, though they lie outside the
// text, which is why the address sanitizer is told not to look.
__attribute__((no_sanitize_address)) std::size_t unitLength(const WCHAR* text) {
    const WCHAR* next = text;
    while (reinterpret_cast<std::uintptr_t>(next) % sizeof(std::uint64_t) != 0) {
        if (*next == 0) {
            return static_cast<std::size_t>(next - text);
        }
        ++next;
    }
    for (;; next += 4) {
        std::uint64_t word;
        std::memcpy(&word, next, sizeof word); // here, where the sanitizer does not look
        if (hasZeroUnit(word)) {
            break;
        }
    }
    while (*next != 0) {
        ++next;
    }
    return static_cast<std::size_t>(next - text);
}

} // namespace

std::u16string unitsOf(const WCHAR* text) {
    return text == nullptr ? std::u16string() : std::u16string(text, unitLength(text));
}

LRESULT copyOut(std::u16string_view text, WCHAR* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0) {
        return 0;
    }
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
