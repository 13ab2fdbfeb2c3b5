#include "text/utf.h"

#include "text/word_bits.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr char16_t replacementCharacter = 0xFFFD;

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the valid sequence starting at text[i], or 0 when text[i] starts
// none. Overlong forms and code points above U+10FFFF are invalid; the
// three-byte forms of surrogates are accepted, since a lone surrogate is kept.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    const std::size_t left = text.size() - i;
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && isContinuation(byte(1)) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(byte(1)) || !isContinuation(byte(2))) {
            return 0;
        }
        return lead == 0xE0 && byte(1) < 0xA0 ? 0 : 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(byte(1)) || !isContinuation(byte(2)) ||
            !isContinuation(byte(3))) {
            return 0;
        }
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F)) {
            return 0;
        }
        return 4;
    }
    return 0;
}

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

// Runs of ASCII are the common case in notes; they are checked and widened
// eight bytes at a time.
bool isAsciiWithoutZero(std::uint64_t word) {
    return (word & 0x8080808080808080ull) == 0 && !hasZeroByte(word);
}

// Length of the run of ASCII bytes without a zero starting at `start`,
// counted in whole words; the byte-wise loop takes what is left.
std::size_t asciiRunLength(std::string_view text, std::size_t start) {
    std::size_t end = start;
    while (end + 8 <= text.size() && isAsciiWithoutZero(loadWord(text.data() + end))) {
        end += 8;
    }
    return end - start;
}

} // namespace

std::optional<std::u16string> utf8ToUtf16(std::string_view text) {
    // Never more units than bytes; the string is cut to size at the end.
    std::u16string out(text.size(), u'\0');
    char16_t* const begin = out.data();
    char16_t* next = begin;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            if (lead == 0) {
                return std::nullopt;
            }
            const std::size_t run = std::max<std::size_t>(asciiRunLength(text, i), 1);
            for (std::size_t k = 0; k < run; ++k) {
                next[k] = static_cast<char16_t>(text[i + k]);
            }
            next += run;
            i += run;
            continue;
        }
        const std::size_t length = sequenceLength(text, i);
        if (length == 0) {
            *next++ = replacementCharacter;
            ++i;
            continue;
        }
        const std::uint32_t codePoint = decode(text, i, length);
        if (codePoint < 0x10000) {
            *next++ = static_cast<char16_t>(codePoint);
        } else {
            const std::uint32_t offset = codePoint - 0x10000;
            *next++ = static_cast<char16_t>(0xD800 + (offset >> 10));
            *next++ = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
        }
        i += length;
    }
    out.resize(static_cast<std::size_t>(next - begin));
    return out;
}

bool survivesUtf16RoundTrip(std::string_view text) {
    bool afterHighSurrogate = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            i += std::max<std::size_t>(asciiRunLength(text, i), 1);
            afterHighSurrogate = false;
            continue;
        }
        const std::size_t length = sequenceLength(text, i);
        if (length == 0) {
            return false;
        }
        const std::uint32_t codePoint = decode(text, i, length);
        if (afterHighSurrogate && codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
            return false;
        }
        afterHighSurrogate = codePoint >= 0xD800 && codePoint <= 0xDBFF;
        i += length;
    }
    return true;
}
