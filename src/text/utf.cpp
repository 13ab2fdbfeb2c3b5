/*
 * Converts text both ways one character at a time, with a code point as the form in between. From
 * UTF-8, a sequence is measured and checked before it is decoded, and the code point is then
 * written as one or two units. From UTF-16, surrogate pairs are combined first and the code point
 * is written in its shortest form.
 */
#include "text/utf.h"

#include <cstdint>

namespace {

constexpr char16_t replacementCharacter = 0xFFFD;

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Takes code points up to U+10FFFF; a lone surrogate value passes through as one unit. Above
// U+FFFF the 20 bits left after the subtraction are split in halves: U+1F600 leaves 0xF600, giving
// D83D and DE00.
void appendCodePoint(std::u16string& out, std::uint32_t codePoint) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

// Length of the valid sequence starting at text[i], or 0 when text[i] starts
// none. Overlong forms and code points above U+10FFFF are invalid; the
// three-byte forms of surrogates are accepted, since a lone surrogate is kept.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    const std::size_t left = text.size() - i;
    // C0 and C1 are left out because they could only start overlong forms of ASCII. Here and
    // below, the length is tested first so that no byte past the end is read.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && isContinuation(byte(1)) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(byte(1)) || !isContinuation(byte(2))) {
            return 0;
        }
        // After E0, a second byte below A0 would encode a value under U+0800, which has a two-byte
        // form.
        return lead == 0xE0 && byte(1) < 0xA0 ? 0 : 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(byte(1)) || !isContinuation(byte(2)) ||
            !isContinuation(byte(3))) {
            return 0;
        }
        // F0 with a second byte below 90 stays under U+10000, an overlong form; F4 90 80 80 would
        // already be U+110000.
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F)) {
            return 0;
        }
        return 4;
    }
    return 0;
}

// Checks nothing itself: the length must be the nonzero result of sequenceLength for the same
// place. E2 82 AC gives 0x2000 + 0x80 + 0x2C, U+20AC.
std::uint32_t decode(std::string_view text, std::size_t i, std::size_t length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    switch (length) {
    case 2: return (byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
    case 3: return (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
    default:
        return (byte(0) & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 |
               (byte(3) & 0x3Fu);
    }
}

void appendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::optional<std::u16string> utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input, since no sequence gives more units than it has bytes.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            if (lead == 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        const std::size_t length = sequenceLength(text, i);
        // Only one byte is passed over, so the next is judged afresh: E2 82 41 gives two
        // replacement characters and then "A".
        if (length == 0) {
            out.push_back(replacementCharacter);
            ++i;
            continue;
        }
        appendCodePoint(out, decode(text, i, length));
        i += length;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit == 0) {
            break;
        }
        // A surrogate without its partner falls through to the three-byte form below.
        if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            const std::uint32_t codePoint = 0x10000 +
                                            ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
                                            (static_cast<std::uint32_t>(units[i + 1]) - 0xDC00);
            appendUtf8(out, codePoint);
            // Together with the loop's own step this passes over the low half, already used.
            ++i;
            continue;
        }
        appendUtf8(out, unit);
    }
    return out;
}
