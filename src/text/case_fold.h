// Case as Unicode's simple case folding compares it: every character stands
// for the one character it folds to ("Ä" and "ä" both as "ä", "Σ", "σ" and
// "ς" as "σ", KELVIN SIGN as "k"). The rule is the program's own, the same on
// every system. Simple folding never moves a character into or out of the
// Basic Multilingual Plane, so a folded text has as many UTF-16 units as the
// original, and a position in one is the same position in the other.
#pragma once

#include <cstddef>
#include <string_view>

char32_t foldCase(char32_t character);

// The folded form of one unit of the Basic Multilingual Plane; a surrogate
// comes back as it is (a pair is folded as its character, by foldCase).
char16_t foldUnit(char16_t unit);

// The characters whose folded form is `character`'s, itself among them, in
// `variants`; how many there are (at most 4, the most any character has).
constexpr std::size_t mostCaseVariants = 4;
std::size_t caseVariants(char32_t character, char32_t (&variants)[mostCaseVariants]);

// A letter, a mark, a decimal digit or the underscore: what a whole word
// must not touch on either side.
bool isWordCharacter(char32_t character);

// The character that starts at `position` (a lone surrogate stands for
// itself), and how many units it takes.
struct UnitCharacter {
    char32_t character;
    std::size_t units;
};
UnitCharacter characterAt(std::u16string_view text, std::size_t position);
// The character that ends at `position` (> 0).
char32_t characterBefore(std::u16string_view text, std::size_t position);
