#include "text/line_ends.h"

#include "text/word_bits.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Notes are mostly short lines: a library search per line costs more than the
// line. Text is instead taken sixteen bytes (SSE2) or eight bytes at a time,
// and a block without the byte sought is copied whole.
constexpr std::size_t wordSize = sizeof(std::uint64_t);
constexpr std::size_t blockSize = 16; // SSE2, which every x86-64 has

std::size_t countLineFeeds(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Each byte lane counts its matches; before a lane could pass 255 the
    // lanes are added up.
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (i + blockSize <= text.size()) {
        __m128i lanes = zero;
        const std::size_t blocks = std::min<std::size_t>((text.size() - i) / blockSize, 255);
        for (std::size_t b = 0; b < blocks; ++b, i += blockSize) {
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(block, lineFeed));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; i + wordSize <= text.size(); i += wordSize) {
        // One flag at the top of each matching byte; a multiplication adds
        // them up (the baseline machine has no popcount instruction).
        const std::uint64_t flags = bytesEqualTo(loadWord(text.data() + i), '\n') >> 7;
        count += static_cast<std::size_t>((flags * 0x0101010101010101ull) >> 56);
    }
    return count + static_cast<std::size_t>(
                       std::count(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), '\n'));
}

// File text being turned into editor text: every LF, and every CR LF, becomes
// CR LF; a lone CR stays. Each block of input is stored whole; for each LF
// that needs a CR, the CR is put in and the rest of the block stored again
// one place on. A store may run up to a block past the text so far, into
// room that what follows overwrites.
struct Expansion {
    const char* in;
    std::size_t size;
    std::size_t read = 0;
    char* next;
    bool afterCr = false;
};

void expandBlocks([[maybe_unused]] Expansion& e) {
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    // The rest of a block is loaded again from the input, up to a block on:
    // it must still be there.
    while (e.read + 2 * blockSize <= e.size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e.in + e.read));
        auto bareLineFeeds =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeed)));
        if (bareLineFeeds != 0) {
            const auto crs =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, carriageReturn)));
            bareLineFeeds &= ~(crs << 1 | (e.afterCr ? 1u : 0u));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(e.next), block);
        while (bareLineFeeds != 0) {
            const auto at = static_cast<std::size_t>(std::countr_zero(bareLineFeeds));
            e.next[at] = '\r';
            _mm_storeu_si128(reinterpret_cast<__m128i*>(e.next + at + 1),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(e.in + e.read + at)));
            ++e.next;
            bareLineFeeds &= bareLineFeeds - 1;
        }
        e.next += blockSize;
        e.afterCr = e.in[e.read + blockSize - 1] == '\r';
        e.read += blockSize;
    }
#endif
}

void expandWords(Expansion& e) {
    for (; e.read + wordSize <= e.size; e.read += wordSize) {
        const std::uint64_t word = loadWord(e.in + e.read);
        std::uint64_t bareLineFeeds = bytesEqualTo(word, '\n');
        if (bareLineFeeds != 0) {
            const std::uint64_t afterCrs = bytesEqualTo(word, '\r') << 8 | (e.afterCr ? 0x80 : 0);
            bareLineFeeds &= ~afterCrs;
        }
        storeWord(e.next, word);
        while (bareLineFeeds != 0) {
            const auto at = static_cast<std::size_t>(std::countr_zero(bareLineFeeds)) / 8;
            e.next[at] = '\r';
            storeWord(e.next + at + 1, word >> (8 * at));
            ++e.next;
            bareLineFeeds &= bareLineFeeds - 1;
        }
        e.next += wordSize;
        e.afterCr = (word >> 56) == '\r';
    }
}

void expandBytes(Expansion& e) {
    for (; e.read < e.size; ++e.read) {
        if (e.in[e.read] == '\n' && !e.afterCr) {
            *e.next++ = '\r';
        }
        *e.next++ = e.in[e.read];
        e.afterCr = e.in[e.read] == '\r';
    }
}

} // namespace

std::string toEditorLineEnds(std::string_view fileText) {
    // Room for a CR before every LF, and for a block's spill, sizes the
    // result once; it is cut to size at the end.
    std::string out(fileText.size() + countLineFeeds(fileText) + blockSize, '\0');
    Expansion expansion{fileText.data(), fileText.size(), 0, out.data()};
    expandBlocks(expansion);
    expandWords(expansion);
    expandBytes(expansion);
    out.resize(static_cast<std::size_t>(expansion.next - out.data()));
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
        const std::uint64_t read = loadWord(bytes + i);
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
        storeWord(bytes + written, word);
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
