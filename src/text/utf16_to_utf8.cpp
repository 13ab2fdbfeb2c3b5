// UTF-16 to UTF-8, from a string of units, or from units a window wrote into
// a byte buffer, converted where they stand.
#include "text/utf.h"

#include "text/word_bits.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Units are read from bytes, two a unit in the machine's order, so one
// encoder serves a std::u16string and a window's text in a byte buffer.
static_assert(std::endian::native == std::endian::little);

struct Units {
    const unsigned char* bytes;
    std::size_t count;
};

char16_t unitAt(Units units, std::size_t index) {
    char16_t unit;
    std::memcpy(&unit, units.bytes + 2 * index, sizeof unit);
    return unit;
}

// Where encoding stands: units read, bytes written, and whether it reached
// the first zero unit or the end.
struct Progress {
    std::size_t unit = 0;
    std::size_t byte = 0;
    bool finished = false;
};

// Runs of ASCII are the common case in notes: sixteen units (SSE2, which
// every x86-64 has), then four, are checked and narrowed at a time. All reads
// of a block come before its write, which never reaches past the block's
// units, so this also works where output and input share storage. Inlined:
// it runs once for every character that is not ASCII.
[[gnu::always_inline]] inline Progress copyAsciiRun(Units units, Progress at, unsigned char* out) {
    constexpr std::uint64_t nonAsciiBits = 0xFF80FF80FF80FF80ull;
#if defined(__SSE2__)
    const __m128i nonAsciiUnits = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    while (at.unit + 16 <= units.count) {
        const auto* from = reinterpret_cast<const __m128i*>(units.bytes + 2 * at.unit);
        const __m128i low = _mm_loadu_si128(from);
        const __m128i high = _mm_loadu_si128(from + 1);
        const __m128i zeroUnits =
            _mm_or_si128(_mm_cmpeq_epi16(low, zero), _mm_cmpeq_epi16(high, zero));
        const __m128i asciiUnits =
            _mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(low, high), nonAsciiUnits), zero);
        const __m128i ascii = _mm_andnot_si128(zeroUnits, asciiUnits);
        if (_mm_movemask_epi8(ascii) != 0xFFFF) {
            break;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at.byte), _mm_packus_epi16(low, high));
        at.unit += 16;
        at.byte += 16;
    }
#endif
    while (at.unit + 4 <= units.count) {
        std::uint64_t word = loadWord(units.bytes + 2 * at.unit);
        if ((word & nonAsciiBits) != 0 || hasZeroUnit(word)) {
            break;
        }
        word = (word | (word >> 8)) & 0x0000FFFF0000FFFFull;
        const auto four = static_cast<std::uint32_t>(word | (word >> 16));
        std::memcpy(out + at.byte, &four, sizeof four);
        at.unit += 4;
        at.byte += 4;
    }
    return at;
}

// Encodes from `at` up to the first zero unit or the end, or until
// `fits(bytesWrittenAfter, unitsReadAfter)` refuses the next character;
// `fits` must also leave a byte of room for every unit still to come, which
// the ASCII path takes without asking.
template <typename Fits> Progress encode(Units units, Progress at, unsigned char* out, Fits fits) {
    while (at.unit < units.count) {
        at = copyAsciiRun(units, at, out);
        if (at.unit == units.count) {
            break;
        }
        const char16_t unit = unitAt(units, at.unit);
        if (unit == 0) {
            break;
        }
        if (unit < 0x80) {
            out[at.byte++] = static_cast<unsigned char>(unit);
            ++at.unit;
            continue;
        }
        const bool pair = isHighSurrogate(unit) && at.unit + 1 < units.count &&
                          isLowSurrogate(unitAt(units, at.unit + 1));
        // An unpaired surrogate takes the three-byte form like any unit above U+07FF.
        const std::size_t width = unit < 0x800 ? 2 : pair ? 4 : 3;
        const std::size_t read = pair ? 2 : 1;
        if (!fits(at.byte + width, at.unit + read)) {
            return at;
        }
        unsigned char* const next = out + at.byte;
        if (width == 2) {
            next[0] = static_cast<unsigned char>(0xC0 | (unit >> 6));
            next[1] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        } else if (width == 3) {
            next[0] = static_cast<unsigned char>(0xE0 | (unit >> 12));
            next[1] = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
            next[2] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        } else {
            const std::uint32_t codePoint =
                0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
                (static_cast<std::uint32_t>(unitAt(units, at.unit + 1)) - 0xDC00);
            next[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
            next[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
            next[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
            next[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        }
        at.byte += width;
        at.unit += read;
    }
    at.finished = true;
    return at;
}

std::string encodeIntoNewString(Units units) {
    // ASCII text needs a byte a unit. At the first wider character the
    // string grows once to the worst case for the rest (three bytes a unit)
    // and is cut to size at the end.
    std::string out(units.count, '\0');
    Progress at;
    for (;;) {
        at = encode(units, at, reinterpret_cast<unsigned char*>(out.data()),
                    [&](std::size_t written, std::size_t read) {
                        return written + (units.count - read) <= out.size();
                    });
        if (at.finished) {
            break;
        }
        out.resize(at.byte + 3 * (units.count - at.unit));
    }
    out.resize(at.byte);
    return out;
}

} // namespace

std::string utf16ToUtf8(std::u16string_view units) {
    return encodeIntoNewString(
        {reinterpret_cast<const unsigned char*>(units.data()), units.size()});
}

void utf16ToUtf8InPlace(std::string& buffer) {
    auto* const bytes = reinterpret_cast<unsigned char*>(buffer.data());
    const Units units{bytes, buffer.size() / 2};
    // UTF-8 is never longer than the UTF-16 it came from, character by
    // character, except for a unit above U+07FF (three bytes for two); such a
    // character still fits while earlier ones left room.
    const Progress at = encode(units, {}, bytes, [](std::size_t written, std::size_t read) {
        return written <= 2 * read;
    });
    if (at.finished) {
        buffer.resize(at.byte);
        return;
    }
    // Otherwise it would overwrite units not yet read: the rest is converted
    // into a string of its own.
    const std::string rest = encodeIntoNewString({bytes + 2 * at.unit, units.count - at.unit});
    buffer.resize(at.byte);
    buffer += rest;
}
