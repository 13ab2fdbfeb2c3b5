/*
 * Finds and replaces a needle in UTF-16 text, with or without regard to case and word borders. A
 * search is prepared once: it keeps the needle, its folded form when case is ignored, and the few
 * units a match can start or end with. Searching forward, a vector scan picks places where both
 * end units fit; searching backward, places are tried one by one. Either way matchesAt makes the
 * final decision, so the scan may propose too much but must not miss a place. Positions count
 * UTF-16 units, and a match is as long as the needle because folding keeps the length.
 */
#include "text/text_search.h"

#include "text/case_fold.h"
#include "text/utf.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The needle folded character by character (a pair as its character).
std::u16string foldedUnits(std::u16string_view units) {
    std::u16string folded(units);
    for (std::size_t i = 0; i < folded.size();) {
        const UnitCharacter c = characterAt(folded, i);
        if (c.units == 2) {
            // Relies on a character above 0xFFFF folding to another one above it: the pair is
            // overwritten in place, and a smaller result would wrap here.
            const char32_t f = foldCase(c.character) - 0x10000;
            folded[i] = static_cast<char16_t>(0xD800 + (f >> 10));
            folded[i + 1] = static_cast<char16_t>(0xDC00 + (f & 0x3FF));
        } else {
            folded[i] = foldUnit(folded[i]);
        }
        i += c.units;
    }
    return folded;
}

char16_t firstUnitOf(char32_t character) {
    return character < 0x10000 ? static_cast<char16_t>(character)
                               : static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
}

bool splitsPair(std::u16string_view text, std::size_t position) {
    return position > 0 && position < text.size() && isHighSurrogate(text[position - 1]) &&
           isLowSurrogate(text[position]);
}

// The caller must have checked that the needle's length fits in the text from start. Only the text
// is folded here, as the needle was folded beforehand; unit i of one is compared with unit i of
// the other.
bool sameIgnoringCase(const TextSearch& search, std::u16string_view text, std::size_t start) {
    const std::u16string& folded = search.foldedNeedle;
    for (std::size_t i = 0; i < folded.size();) {
        const char16_t unit = text[start + i];
        if (unit < 0x80) { // the common case, without a table
            const char16_t lower = unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
            if (lower != folded[i]) {
                return false;
            }
            ++i;
            continue;
        }
        // A pair must be folded as one character, since foldUnit leaves surrogates alone. The test
        // on i + 1 keeps the comparison inside the match; a high surrogate in its last place is
        // compared as a single unit.
        if (isHighSurrogate(unit) && i + 1 < folded.size() && isLowSurrogate(text[start + i + 1])) {
            const char32_t f = foldCase(characterAt(text, start + i).character) - 0x10000;
            if (folded[i] != 0xD800 + (f >> 10) || folded[i + 1] != 0xDC00 + (f & 0x3FF)) {
                return false;
            }
            i += 2;
            continue;
        }
        if (foldUnit(unit) != folded[i]) {
            return false;
        }
        ++i;
    }
    return true;
}

// Looks only at the neighbours outside the match: "cat" passes in "a cat," but not in "cats". The
// text's start and end count as borders.
bool touchesWords(std::u16string_view text, std::size_t start, std::size_t end) {
    return (start > 0 && isWordCharacter(characterBefore(text, start))) ||
           (end < text.size() && isWordCharacter(characterAt(text, end).character));
}

bool isAmong(const char16_t (&units)[4], std::size_t count, char16_t unit) {
    for (std::size_t i = 0; i < count; ++i) {
        if (units[i] == unit) {
            return true;
        }
    }
    return false;
}

// A necessary condition, not a sufficient one: the units between are not looked at. The needle
// must not be empty, and its last unit must still fall inside the text.
bool mayMatchAt(const TextSearch& search, const char16_t* text, std::size_t i) {
    return isAmong(search.firstUnits, search.firstUnitCount, text[i]) &&
           isAmong(search.lastUnits, search.lastUnitCount, text[i + search.needle.size() - 1]);
}

#if defined(__SSE2__)
// The units, each in every lane; slots past `count` repeat the first unit,
// so they find nothing more.
void spread(const char16_t (&units)[4], std::size_t count, __m128i (&spreadUnits)[4]) {
    for (std::size_t n = 0; n < 4; ++n) {
        spreadUnits[n] = _mm_set1_epi16(static_cast<short>(units[n < count ? n : 0]));
    }
}

__m128i equalToAny(const char16_t* at, const __m128i (&spreadUnits)[4], std::size_t count) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i hits = _mm_cmpeq_epi16(block, spreadUnits[0]);
    for (std::size_t n = 1; n < count; ++n) {
        hits = _mm_or_si128(hits, _mm_cmpeq_epi16(block, spreadUnits[n]));
    }
    return hits;
}

// One side of the scan on bytes, when the units a match may start (or end)
// with all lie between 0x01 and 0xFE: packing two blocks of eight units into
// sixteen bytes (with signed saturation: units from 0x100 become 0xFF, from
// 0x8000 become 0x00) keeps those apart from every other unit, so sixteen
// places are tried with one comparison. Two units one bit apart, as the two
// cases of a Latin letter, are told by setting that bit and comparing once.
struct ByteSide {
    __m128i setBit;
    __m128i values[4];
    std::size_t count;
};

bool byteSideOf(const char16_t (&units)[4], std::size_t count, ByteSide& side) {
    for (std::size_t n = 0; n < count; ++n) {
        // 0x00 and 0xFF are what the packing turns units from 0x8000 and from 0x100 into, so a
        // search for either could not tell them apart. The caller then compares whole units.
        if (units[n] == 0 || units[n] >= 0xFF) {
            return false;
        }
    }
    // "A" (0x41) and "a" (0x61) differ in 0x20 alone: with that bit set both become 0x61, and no
    // other byte does. The second test holds when exactly one bit differs.
    const unsigned apart = count == 2 ? unsigned(units[0] ^ units[1]) : 0;
    if (apart != 0 && (apart & (apart - 1)) == 0 && (units[0] | apart) != 0xFF) {
        side.setBit = _mm_set1_epi8(static_cast<char>(apart));
        side.values[0] = _mm_set1_epi8(static_cast<char>(units[0] | apart));
        side.count = 1;
        return true;
    }
    side.setBit = _mm_setzero_si128();
    for (std::size_t n = 0; n < count; ++n) {
        side.values[n] = _mm_set1_epi8(static_cast<char>(units[n]));
    }
    side.count = count;
    return true;
}

__m128i byteHits(const char16_t* at, const ByteSide& side) {
    const __m128i packed =
        _mm_or_si128(_mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8))),
                     side.setBit);
    __m128i hits = _mm_cmpeq_epi8(packed, side.values[0]);
    for (std::size_t n = 1; n < side.count; ++n) {
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(packed, side.values[n]));
    }
    return hits;
}

// The byte scan from `i`: where it stopped (a candidate, or too near the end
// for a whole block).
std::size_t byteScan(const char16_t* text, std::size_t i, std::size_t lastStart,
                     std::size_t lastOffset, const ByteSide& first, const ByteSide& last) {
    // All 32 starts tried must be at most lastStart; then the loads at lastOffset also end inside
    // the text. Bit n of the joined masks stands for start i + n, so a first hit in bit 2 of high
    // gives i + 18.
    for (; i + 32 <= lastStart + 1; i += 32) {
        const unsigned low = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(byteHits(text + i, first), byteHits(text + i + lastOffset, last))));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
            byteHits(text + i + 16, first), byteHits(text + i + 16 + lastOffset, last))));
        if ((low | high) != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(low | (high << 16)));
        }
    }
    return i;
}
#endif

// The first position from `from` up to `lastStart` where the text holds a
// unit a match may start with and, the needle's length on, one it may end
// with; past `lastStart` when there is none. Eight or sixteen places are
// tried at once where the processor can: the scan is most of a search.
std::size_t nextCandidate(const TextSearch& search, const char16_t* text, std::size_t from,
                          std::size_t lastStart) {
    std::size_t i = from;
#if defined(__SSE2__)
    const std::size_t lastOffset = search.needle.size() - 1;
    ByteSide firstBytes;
    ByteSide lastBytes;
    if (byteSideOf(search.firstUnits, search.firstUnitCount, firstBytes) &&
        byteSideOf(search.lastUnits, search.lastUnitCount, lastBytes)) {
        i = byteScan(text, i, lastStart, lastOffset, firstBytes, lastBytes);
        // A candidate close to the end fails this test too, but is not lost: i already stands on
        // it, and the loops below find it again. With lastStart 99, a hit at 70 gives 102 > 100
        // and is found anew from 70.
        if (i + 32 <= lastStart + 1) {
            return i; // a candidate
        }
    }
    __m128i first[4];
    __m128i last[4];
    spread(search.firstUnits, search.firstUnitCount, first);
    spread(search.lastUnits, search.lastUnitCount, last);
    for (; i + 16 <= lastStart + 1; i += 16) {
        const __m128i low =
            _mm_and_si128(equalToAny(text + i, first, search.firstUnitCount),
                          equalToAny(text + i + lastOffset, last, search.lastUnitCount));
        const __m128i high =
            _mm_and_si128(equalToAny(text + i + 8, first, search.firstUnitCount),
                          equalToAny(text + i + 8 + lastOffset, last, search.lastUnitCount));
        // The mask has two bits for each unit, hence the halving below: a hit in unit 3 sets bits
        // 6 and 7, and 6 / 2 is 3.
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(low)) |
                              (static_cast<unsigned>(_mm_movemask_epi8(high)) << 16);
        if (mask != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
        }
    }
#endif
    // Tries the places too few for a block, or all of them where there is no SSE2.
    for (; i <= lastStart; ++i) {
        if (mayMatchAt(search, text, i)) {
            return i;
        }
    }
    return lastStart + 1;
}

char16_t lastUnitOf(char32_t character) {
    return character < 0x10000 ? static_cast<char16_t>(character)
                               : static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
}

// The units that characters folding as `character` does start (or end) with.
void addCaseVariants(char32_t character, char16_t (*unitOf)(char32_t), char16_t (&units)[4],
                     std::size_t& count) {
    char32_t variants[mostCaseVariants];
    const std::size_t found = caseVariants(character, variants);
    for (std::size_t i = 0; i < found; ++i) {
        const char16_t unit = unitOf(variants[i]);
        // Variants above 0xFFFF often share a high surrogate, which need be sought only once. At
        // most four variants come back, so four slots are enough for one character.
        if (!isAmong(units, count, unit)) {
            units[count++] = unit;
        }
    }
}

} // namespace

TextSearch prepareSearch(std::u16string_view needle, SearchCase caseRule, SearchWords wordRule) {
    TextSearch search;
    search.needle = needle;
    search.caseRule = caseRule;
    search.wordRule = wordRule;
    if (needle.empty()) {
        return search;
    }
    if (caseRule == SearchCase::match) {
        search.firstUnits[0] = needle.front();
        search.lastUnits[0] = needle.back();
        search.firstUnitCount = search.lastUnitCount = 1;
        return search;
    }
    search.foldedNeedle = foldedUnits(needle);
    // For "k" these are "k", "K" and KELVIN SIGN; the last does not fit a byte, so such a search
    // scans by whole units.
    addCaseVariants(characterAt(needle, 0).character, firstUnitOf, search.firstUnits,
                    search.firstUnitCount);
    addCaseVariants(characterBefore(needle, needle.size()), lastUnitOf, search.lastUnits,
                    search.lastUnitCount);
    return search;
}

bool matchesAt(const TextSearch& search, std::u16string_view text, std::size_t start) {
    const std::size_t length = search.needle.size();
    // The order matters: start is compared first, so that the unsigned subtraction cannot wrap.
    if (length == 0 || start > text.size() || text.size() - start < length) {
        return false;
    }
    const std::size_t end = start + length;
    // A needle that is a lone surrogate could otherwise match half of a pair, and replacing it
    // would leave the other half behind.
    if (splitsPair(text, start) || splitsPair(text, end)) {
        return false;
    }
    const bool same =
        search.caseRule == SearchCase::match
            ? std::memcmp(text.data() + start, search.needle.data(), length * sizeof(char16_t)) == 0
            : sameIgnoringCase(search, text, start);
    return same && (search.wordRule == SearchWords::anywhere || !touchesWords(text, start, end));
}

std::optional<TextMatch> nextMatch(const TextSearch& search, std::u16string_view text,
                                   std::size_t from) {
    const std::size_t length = search.needle.size();
    if (length == 0 || length > text.size()) {
        return std::nullopt;
    }
    const std::size_t lastStart = text.size() - length;
    // A candidate that matchesAt refuses is stepped over by one unit only, as a true match may
    // overlap it.
    for (std::size_t i = from; i <= lastStart; ++i) {
        i = nextCandidate(search, text.data(), i, lastStart);
        if (i > lastStart) {
            break;
        }
        if (matchesAt(search, text, i)) {
            return TextMatch{i, i + length};
        }
    }
    return std::nullopt;
}

std::optional<TextMatch> previousMatch(const TextSearch& search, std::u16string_view text,
                                       std::size_t before) {
    const std::size_t length = search.needle.size();
    if (length == 0 || length > std::min(before, text.size())) {
        return std::nullopt;
    }
    // The match must end at or before the limit. With before 10 and length 3 the first start tried
    // is 7; the decrement inside the condition lets 0 be tried as well.
    for (std::size_t i = std::min(before, text.size()) - length + 1; i-- > 0;) {
        if (mayMatchAt(search, text.data(), i) && matchesAt(search, text, i)) {
            return TextMatch{i, i + length};
        }
    }
    return std::nullopt;
}

std::optional<TextMatch> findAround(const TextSearch& search, std::u16string_view text,
                                    std::size_t selectionStart, std::size_t selectionEnd,
                                    SearchDirection direction) {
    // Starting at the selection's far edge passes over a match that is selected now. The second
    // search covers the whole text, so a sole match is found again even when it is the selection.
    if (direction == SearchDirection::down) {
        if (auto found = nextMatch(search, text, selectionEnd)) {
            return found;
        }
        return nextMatch(search, text, 0);
    }
    if (auto found = previousMatch(search, text, selectionStart)) {
        return found;
    }
    return previousMatch(search, text, text.size());
}

ReplacedText replaceEveryMatch(const TextSearch& search, std::u16string_view text,
                               std::u16string_view replacement) {
    ReplacedText result;
    std::size_t copied = 0;
    // Goes on after each match in the original text, so matches do not overlap and the replacement
    // is never searched: "aa" in "aaaa" is replaced twice. An empty needle finds nothing, so the
    // loop ends.
    for (auto found = nextMatch(search, text, 0); found;
         found = nextMatch(search, text, found->end)) {
        if (result.replacements == 0) {
            result.text.reserve(text.size());
        }
        result.text.append(text.substr(copied, found->start - copied));
        result.text.append(replacement);
        // Stays unset when each match already reads as the replacement, as when "Cat" is put in
        // for "cat" ignoring case and the text has only "Cat".
        result.changed =
            result.changed || text.substr(found->start, found->end - found->start) != replacement;
        copied = found->end;
        ++result.replacements;
    }
    // Without a match no text is copied: the caller must look at replacements before using the
    // text.
    if (result.replacements != 0) {
        result.text.append(text.substr(copied));
    }
    return result;
}
