// UTF-8 <-> UTF-16 conversion with the program's rules.
//
// UTF-8 to UTF-16: every character becomes one unit (a surrogate pair above
// U+FFFF); every byte that is not part of a valid sequence becomes one U+FFFD,
// except the three-byte form of a lone surrogate (ED A0..BF 80..BF), which
// becomes that surrogate unit. A text holding a zero byte has no UTF-16 form:
// the conversion fails rather than cut the text.
//
// UTF-16 to UTF-8: the units up to the first zero unit (or the end) are
// converted; a surrogate pair becomes one four-byte character and an unpaired
// surrogate its three-byte form, so UTF-16 text survives the round trip.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The two halves of a surrogate pair, which together stand for one character
// above U+FFFF.
constexpr bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Converts without a terminator of its own (std::u16string keeps one anyway);
// std::nullopt when the text holds a zero byte.
std::optional<std::u16string> utf8ToUtf16(std::string_view text);

// Whether the bytes come back unchanged from a trip to UTF-16 and back:
// every byte belongs to a valid sequence (lone surrogate forms included), and
// no high surrogate form is followed by a low one, which would come back as
// one four-byte character. A zero byte counts as text here.
bool survivesUtf16RoundTrip(std::string_view text);

// Converts up to the first zero unit.
std::string utf16ToUtf8(std::u16string_view units);

// The same for units that a window wrote into `buffer` (two bytes a unit, in
// the machine's order): the UTF-8 replaces them in the same storage, so a
// note being saved is not held a third time.
void utf16ToUtf8InPlace(std::string& buffer);
