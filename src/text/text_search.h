// Finding a text in a text, as an editor's Find and Replace do: on UTF-16
// units, as the editor holds them; with case compared by the simple case
// folding (case_fold.h) unless case must match; and, for whole words, only
// where the match touches no letter, mark, digit or underscore on either
// side. A match never starts or ends inside a surrogate pair.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class SearchCase { ignore, match };
enum class SearchWords { anywhere, whole };
enum class SearchDirection { down, up };

// What is searched for, prepared once for every search with it.
struct TextSearch {
    std::u16string needle;
    SearchCase caseRule = SearchCase::ignore;
    SearchWords wordRule = SearchWords::anywhere;
    std::u16string foldedNeedle; // the needle folded, when case is ignored
    // The units a match may start with: the needle's first unit, or with case
    // ignored the first unit of each character that folds as its first does;
    // and likewise the units it may end with. A search looks for both at
    // once, the needle's length apart, which few places in a text hold.
    char16_t firstUnits[4] = {};
    std::size_t firstUnitCount = 0;
    char16_t lastUnits[4] = {};
    std::size_t lastUnitCount = 0;
};

// An empty needle matches nothing.
TextSearch prepareSearch(std::u16string_view needle, SearchCase caseRule, SearchWords wordRule);

struct TextMatch {
    std::size_t start;
    std::size_t end;
};

// Whether a match starts at `start`.
bool matchesAt(const TextSearch& search, std::u16string_view text, std::size_t start);

// The first match that starts at or after `from`.
std::optional<TextMatch> nextMatch(const TextSearch& search, std::u16string_view text,
                                   std::size_t from);
// The last match that ends at or before `before`.
std::optional<TextMatch> previousMatch(const TextSearch& search, std::u16string_view text,
                                       std::size_t before);

// The match an editor selects for Find Next with the selection [start, end):
// down, the first after the selection, else the first from the top; up, the
// last before it, else the last from the bottom. Nothing only when the text
// holds no match at all.
std::optional<TextMatch> findAround(const TextSearch& search, std::u16string_view text,
                                    std::size_t selectionStart, std::size_t selectionEnd,
                                    SearchDirection direction);

// Every match, from the top and none overlapping another, replaced.
struct ReplacedText {
    std::u16string text;
    std::size_t replacements = 0;
    bool changed = false; // some match differed from its replacement
};
ReplacedText replaceEveryMatch(const TextSearch& search, std::u16string_view text,
                               std::u16string_view replacement);
