/*
 * Folds characters to one form per case, finds the variants behind such a form, and reads
 * characters out of UTF-16 text. Folding and its reverse share one table, whose ranges each hold
 * count characters, stride apart, that fold by adding delta. Characters below 0x10000 are answered
 * from an array filled from that table at first use, higher ones by binary search. The word test
 * has ranges of its own.
 */
#include "text/case_fold.h"

#include "text/unicode_tables.h"
#include "text/utf.h"

#include <algorithm>
#include <array>

namespace {

using unicode_tables::CodeRange;
using unicode_tables::FoldRange;

// The range whose first character is the last one at or before `character`.
const FoldRange* foldRangeFor(char32_t character) {
    const FoldRange* begin = unicode_tables::foldRanges;
    const FoldRange* end = begin + unicode_tables::foldRangeCount;
    // Works only while the ranges are sorted by first; the one found may end before the character.
    const FoldRange* after = std::upper_bound(
        begin, end, character, [](char32_t c, const FoldRange& range) { return c < range.first; });
    return after == begin ? nullptr : after - 1;
}

char32_t foldBySearch(char32_t character) {
    const FoldRange* range = foldRangeFor(character);
    if (range == nullptr) {
        return character;
    }
    // With first 0x100, stride 2, count 3 and delta 1, 0x102 folds to 0x103, while 0x103 (off the
    // stride) and 0x106 (past the count) come back unchanged.
    const char32_t offset = character - range->first;
    if (offset % range->stride != 0 || offset / range->stride >= range->count) {
        return character;
    }
    return static_cast<char32_t>(static_cast<std::int64_t>(character) + range->delta);
}

// Every unit of the Basic Multilingual Plane looked up once, at the first
// search: a search then folds a unit with one load.
const std::array<char16_t, 0x10000>& unitFolds() {
    // A local static is filled once, even when several threads make the first call together.
    static const auto table = [] {
        std::array<char16_t, 0x10000> folds{};
        for (char32_t unit = 0; unit < folds.size(); ++unit) {
            folds[unit] = static_cast<char16_t>(unit);
        }
        for (std::size_t i = 0; i < unicode_tables::foldRangeCount; ++i) {
            const FoldRange& range = unicode_tables::foldRanges[i];
            for (std::uint32_t n = 0; n < range.count; ++n) {
                const std::uint32_t from = range.first + n * range.stride;
                if (from < folds.size()) {
                    folds[from] =
                        static_cast<char16_t>(static_cast<std::int64_t>(from) + range.delta);
                }
            }
        }
        return folds;
    }();
    return table;
}

} // namespace

char32_t foldCase(char32_t character) {
    if (character < 0x10000) {
        return unitFolds()[character];
    }
    return foldBySearch(character);
}

char16_t foldUnit(char16_t unit) {
    return unitFolds()[unit];
}

std::size_t caseVariants(char32_t character, char32_t (&variants)[mostCaseVariants]) {
    const char32_t folded = foldCase(character);
    std::size_t count = 0;
    variants[count++] = folded;
    for (std::size_t i = 0; i < unicode_tables::foldRangeCount; ++i) {
        const FoldRange& range = unicode_tables::foldRanges[i];
        // Undoes the folding: the source would be folded minus delta, and counts only if this
        // range holds it. Signed arithmetic makes a source before the range a negative offset
        // instead of wrapping.
        const std::int64_t offset = static_cast<std::int64_t>(folded) - range.delta -
                                    static_cast<std::int64_t>(range.first);
        if (offset < 0 || offset % range.stride != 0 || offset / range.stride >= range.count) {
            continue;
        }
        if (count < mostCaseVariants) {
            variants[count++] = static_cast<char32_t>(folded - range.delta);
        }
    }
    return count;
}

bool isWordCharacter(char32_t character) {
    if (character < 0x80) {
        return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
               (character >= '0' && character <= '9') || character == '_';
    }
    const CodeRange* begin = unicode_tables::wordRanges;
    const CodeRange* end = begin + unicode_tables::wordRangeCount;
    // These ranges must be sorted and must not overlap, as only one is checked; last belongs to
    // its range.
    const CodeRange* after = std::upper_bound(
        begin, end, character, [](char32_t c, const CodeRange& range) { return c < range.first; });
    return after != begin && character <= (after - 1)->last;
}

UnitCharacter characterAt(std::u16string_view text, std::size_t position) {
    const char16_t unit = text[position];
    // The position must lie inside the text. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    if (isHighSurrogate(unit) && position + 1 < text.size() && isLowSurrogate(text[position + 1])) {
        return {0x10000 + ((char32_t(unit) - 0xD800) << 10) +
                    (char32_t(text[position + 1]) - 0xDC00),
                2};
    }
    return {unit, 1};
}

char32_t characterBefore(std::u16string_view text, std::size_t position) {
    const char16_t unit = text[position - 1];
    if (isLowSurrogate(unit) && position >= 2 && isHighSurrogate(text[position - 2])) {
        return characterAt(text, position - 2).character;
    }
    return unit;
}
