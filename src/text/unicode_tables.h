// Character properties from the Unicode Character Database, as ranges
// (written by scripts/unicode-tables into unicode_tables.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace unicode_tables {

// The characters first, first + stride, ... (count of them) each fold to
// themselves plus delta under the simple case folding.
struct FoldRange {
    std::uint32_t first;
    std::uint32_t count;
    std::int32_t delta;
    std::uint32_t stride;
};
extern const FoldRange foldRanges[];
extern const std::size_t foldRangeCount;

// first to last, both included; sorted and apart.
struct CodeRange {
    std::uint32_t first;
    std::uint32_t last;
};
// Letters, marks, decimal digits and the underscore: the characters of words.
extern const CodeRange wordRanges[];
extern const std::size_t wordRangeCount;

} // namespace unicode_tables
