#include "text/line_ends.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Notes are mostly short lines: a library search per line costs more than the
// line. Text is instead taken eight bytes at a time, and a word without the
// byte sought is copied whole.
constexpr std::size_t wordSize = sizeof(std::uint64_t);
constexpr std::uint64_t lowSevenBits = 0x7F7F7F7F7F7F7F7Full;

std::uint64_t load8(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void store8(char* bytes, std::uint64_t word) {
    std::memcpy(bytes, &word, sizeof word);
}

// The high bit of each byte of `word` that equals `c`, and no other bit.
std::uint64_t bytesEqualTo(std::uint64_t word, char c) {
    const std::uint64_t differences =
        word ^ (0x0101010101010101ull * static_cast<unsigned char>(c));
    return ~(((differences & lowSevenBits) + lowSevenBits) | differences | lowSevenBits);
}

std::size_t countLineFeeds(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + wordSize <= text.size(); i += wordSize) {
        // One flag at the top of each matching byte; a multiplication adds
        // them up (the baseline machine has no popcount instruction).
        const std::uint64_t flags = bytesEqualTo(load8(text.data() + i), '\n') >> 7;
        count += static_cast<std::size_t>((flags * 0x0101010101010101ull) >> 56);
    }
    return count + static_cast<std::size_t>(
                       std::count(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), '\n'));
}

} // namespace

std::string toEditorLineEnds(std::string_view fileText) {
    // Room for a CR before every LF, and for the last word's spill, sizes the
    // result once; it is cut to size at the end.
    const std::size_t lineFeeds = countLineFeeds(fileText);
    std::string out(fileText.size() + lineFeeds + wordSize, '\0');
    const char* const in = fileText.data();
    const std::size_t size = fileText.size();
    char* next = out.data();
    std::size_t i = 0;
    bool afterCr = false;
    // Every LF, and every CR LF, becomes CR LF; a lone CR stays. Each word is
    // stored whole; for each LF that needs a CR, the CR is put in and the
    // rest of the word stored again one place on. Stores may run up to a word
    // past the text so far; what follows overwrites them.
    for (; i + wordSize <= size; i += wordSize) {
        const std::uint64_t word = load8(in + i);
        std::uint64_t bareLineFeeds = bytesEqualTo(word, '\n');
        if (bareLineFeeds != 0) {
            const std::uint64_t afterCrs = bytesEqualTo(word, '\r') << 8 | (afterCr ? 0x80 : 0);
            bareLineFeeds &= ~afterCrs;
        }
        store8(next, word);
        while (bareLineFeeds != 0) {
            const auto at = static_cast<std::size_t>(std::countr_zero(bareLineFeeds)) / 8;
            next[at] = '\r';
            store8(next + at + 1, word >> (8 * at));
            ++next;
            bareLineFeeds &= bareLineFeeds - 1;
        }
        next += wordSize;
        afterCr = (word >> 56) == '\r';
    }
    for (; i < size; ++i) {
        if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) {
            *next++ = '\r';
        }
        *next++ = in[i];
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
    return out;
}

std::string toFileLineEnds(std::string_view editorText) {
    std::string text(editorText);
    toFileLineEndsInPlace(text);
    return text;
}

void toFileLineEndsInPlace(std::string& text) {
    // File text is never longer than editor text, so it is written over the
    // editor text from the front. Each word drops the CRs of its line breaks
    // in a register and is stored where the text so far ends: never past the
    // word just read.
    char* const bytes = text.data();
    const std::size_t size = text.size();
    std::size_t written = 0;
    std::size_t i = 0;
    bool afterCr = false;
    for (; i + wordSize <= size; i += wordSize) {
        const std::uint64_t read = load8(bytes + i);
        std::uint64_t word = read;
        const std::uint64_t crs = bytesEqualTo(word, '\r');
        std::size_t kept = wordSize;
        if (crs != 0) {
            const bool lineFeedNext = i + wordSize < size && bytes[i + wordSize] == '\n';
            const std::uint64_t beforeLineFeeds =
                bytesEqualTo(word, '\n') >> 8 | (lineFeedNext ? 1ull << 63 : 0);
            // After a lone CR a bare LF would be read back as CR LF,
            // swallowing the CR; such a line break keeps its CR.
            const std::uint64_t afterCrs = crs << 8 | (afterCr ? 0x80 : 0);
            std::uint64_t dropped = crs & beforeLineFeeds & ~afterCrs;
            while (dropped != 0) { // the highest first, so lower places stay put
                const int at = (std::bit_width(dropped) - 1) / 8;
                const std::uint64_t below = word & ((1ull << (8 * at)) - 1);
                const std::uint64_t above = at == 7 ? 0 : word >> (8 * (at + 1)) << (8 * at);
                word = below | above;
                dropped &= ~(0xFFull << (8 * at));
                --kept;
            }
            afterCr = (read >> 56) == '\r';
        } else {
            afterCr = false;
        }
        store8(bytes + written, word);
        written += kept;
    }
    for (; i < size;) {
        if (bytes[i] != '\r' || i + 1 == size || bytes[i + 1] != '\n') {
            bytes[written++] = bytes[i++]; // a lone CR is text
            continue;
        }
        if (written > 0 && bytes[written - 1] == '\r') {
            bytes[written++] = '\r';
        }
        bytes[written++] = '\n';
        i += 2;
    }
    text.resize(written);
}
