/*
 * Checks case folding, word characters and the search and replace built on them, from single code
 * points up to whole texts. Tables write their texts in UTF-8 and units turns them into UTF-16, so
 * every position and length here counts UTF-16 units, not bytes or characters. A needle first goes
 * through prepareSearch with its case and word rules; the result then serves findAround,
 * nextMatch, previousMatch, matchesAt or replaceEveryMatch. The table tests fix what a user sees,
 * while the scan tests shift one match through long texts to reach the block edges of the fast
 * path.
 */
#include "text/case_fold.h"
#include "text/text_search.h"
#include "text/utf.h"

#include <gtest/gtest.h>

namespace {

// The lone-surrogate rows need a conversion that takes the bytes ED B0 80 as the single unit
// 0xDC00; a strict decoder would refuse them and leave no value to search with.
std::u16string units(std::string_view utf8) {
    return utf8ToUtf16(utf8).value();
}

// Folding is one character to one character: capital sharp s becomes U+00DF, not "ss", and a
// character without a case comes back unchanged.
TEST(CaseFold, FoldsByUnicodeRulesNotAsciiAlone) {
    const struct {
        char32_t from, to;
    } cases[] = {
        {U'A', U'a'},
        {U'z', U'z'},
        {U'\u00C4', U'\u00E4'}, // Ä
        {U'\u03A3', U'\u03C3'}, // Σ
        {U'\u03C2', U'\u03C3'}, // final ς
        {U'\u212A', U'k'},      // KELVIN SIGN
        {U'\u017F', U's'},      // long s
        {U'\u1E9E', U'\u00DF'}, // capital sharp s
        {U'\u0130', U'\u0130'}, // İ folds only by the Turkic rule, which is not the simple one
        {U'\U00010400', U'\U00010428'}, // Deseret, above the Basic Multilingual Plane
        {U'1', U'1'},
        {U'\u20AC', U'\u20AC'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foldCase(c.from), c.to) << std::hex << static_cast<unsigned>(c.from);
    }
    // The caller supplies the room, mostCaseVariants at the most. The count is asserted first
    // because entries past it are never written, and the order is part of the check: the folded k,
    // then K, then the Kelvin sign.
    char32_t variants[mostCaseVariants];
    ASSERT_EQ(caseVariants(U'K', variants), 3u);
    EXPECT_EQ(std::u32string(variants, 3), U"kK\u212A");
}

// A folded text keeps its length in UTF-16 units, so a match's place in the
// folded text is its place in the editor's.
TEST(CaseFold, NeverCrossesThePlaneAndFoldsOnce) {
    // Runs over all code points, surrogates included, since an editor's text may hold a lone one.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const char32_t folded = foldCase(c);
        // Below 0x10000 a character takes one unit and above it two, so a fold crossing that
        // border would shift every later position.
        ASSERT_EQ(c < 0x10000, folded < 0x10000) << std::hex << static_cast<unsigned>(c);
        // Folding twice must equal folding once, or an already folded needle could stop matching
        // folded text.
        ASSERT_EQ(foldCase(folded), folded) << std::hex << static_cast<unsigned>(c);
        // foldUnit takes a single unit; the cast would cut a higher code point down to an
        // unrelated one.
        if (c < 0x10000) {
            ASSERT_EQ(foldUnit(static_cast<char16_t>(c)), folded);
        }
    }
}

// Whole-word search rests on this split: a match counts when no word character touches either end.
TEST(WordCharacters, AreLettersMarksDigitsAndTheUnderscore) {
    for (char32_t c : {U'a', U'Z', U'5', U'_', U'\u00E9', U'\u0436', U'\u4E2D', U'\u0661',
                       U'\u0301', U'\U00010400'}) {
        EXPECT_TRUE(isWordCharacter(c)) << std::hex << static_cast<unsigned>(c);
    }
    // The no-break space and the emoji lie outside ASCII yet still bound a word, so a test for
    // "above 0x7F" would not do.
    for (char32_t c : {U' ', U'-', U'.', U'\t', U'\u20AC', U'\u00A0', U'\U0001F600'}) {
        EXPECT_FALSE(isWordCharacter(c)) << std::hex << static_cast<unsigned>(c);
    }
}

// One search around a selection. Down starts at the selection's end and up at its start, and both
// wrap round once the text runs out.
struct FindCase {
    const char* name;
    const char* text;
    const char* needle;
    SearchCase caseRule;
    SearchWords wordRule;
    std::size_t selectionStart, selectionEnd; // in UTF-16 units
    SearchDirection direction;
    int expectedStart; // -1: no match at all
};

constexpr auto ignore = SearchCase::ignore;
constexpr auto match = SearchCase::match;
constexpr auto anywhere = SearchWords::anywhere;
constexpr auto whole = SearchWords::whole;
constexpr auto down = SearchDirection::down;
constexpr auto up = SearchDirection::up;

// In UpNotOverlappingTheSelection the caret stands at 2 in "wordword": the match at 0 ends at 4,
// past the caret, so the search wraps to the one at 4. In WholeWordCombiningMark the accent at
// unit 4 continues the first word, which leaves the match at 6. NeverHalfAPair looks for 0xDC00,
// the second half of the pair D801 DC00, and must not find it there.
const FindCase findCases[] = {
    {"AtTheVeryStart", "word and more", "word", ignore, anywhere, 0, 0, down, 0},
    {"AtTheVeryEnd", "more and word", "word", ignore, anywhere, 0, 0, down, 9},
    {"AfterTheSelection", "word x word", "word", ignore, anywhere, 0, 4, down, 7},
    {"WrapsToTheTop", "word x word", "word", ignore, anywhere, 7, 11, down, 0},
    {"TheOnlyMatchAgain", "a word b", "word", ignore, anywhere, 2, 6, down, 2},
    {"UpFromTheEnd", "a word b word", "word", ignore, anywhere, 13, 13, up, 9},
    {"UpBeforeTheSelection", "a word b word", "word", ignore, anywhere, 9, 13, up, 2},
    {"UpWrapsToTheBottom", "a word b word", "word", ignore, anywhere, 2, 6, up, 9},
    {"UpNotOverlappingTheSelection", "wordword", "word", ignore, anywhere, 2, 2, up, 4},
    {"NoMatch", "nothing here", "word", ignore, anywhere, 0, 0, down, -1},
    {"NoMatchUp", "nothing here", "word", ignore, anywhere, 5, 5, up, -1},
    {"LongerThanTheText", "wor", "word", ignore, anywhere, 0, 0, down, -1},
    {"EmptyNeedle", "text", "", ignore, anywhere, 0, 0, down, -1},
    {"MatchCase", "Word word", "word", match, anywhere, 0, 0, down, 5},
    {"MatchCaseNone", "Word WORD", "word", match, anywhere, 0, 0, down, -1},
    {"IgnoreCase", "Word word", "word", ignore, anywhere, 0, 0, down, 0},
    {"WholeWordSkipsParts", "sword words word", "word", ignore, whole, 0, 0, down, 12},
    {"WholeWordUnderscore", "word_x word", "word", ignore, whole, 0, 0, down, 7},
    {"WholeWordDigit", "word2 word", "word", ignore, whole, 0, 0, down, 6},
    {"WholeWordHyphenIsABoundary", "a-word-b", "word", ignore, whole, 0, 0, down, 2},
    {"WholeWordLetterOutsideAscii", "café cafe", "caf", ignore, whole, 0, 0, down, -1},
    {"WholeWordCombiningMark", "cafe\xCC\x81 cafe", "cafe", ignore, whole, 0, 0, down, 6},
    {"WholeWordAtBothEnds", "word", "word", ignore, whole, 0, 0, down, 0},
    {"WholeWordAndCase", "Word word", "word", match, whole, 0, 0, down, 5},
    {"UmlautCase", "Der ÄRGER", "ärger", ignore, anywhere, 0, 0, down, 4},
    {"SigmaCase", "ΣΟΦΙΑ", "σοφια", ignore, anywhere, 0, 0, down, 0},
    {"FinalSigma", "λόγος", "ΛΌΓΟΣ", ignore, anywhere, 0, 0, down, 0},
    {"KelvinSign", "5 \xE2\x84\xAA", "k", ignore, anywhere, 0, 0, down, 2},
    {"LongS", "Cla\xC5\xBF", "clas", ignore, anywhere, 0, 0, down, 0},
    {"AboveThePlane", "x \xF0\x90\x90\x80", "\xF0\x90\x90\xA8", ignore, anywhere, 0, 0, down, 2},
    {"AboveThePlaneMatchCase", "x \xF0\x90\x90\x80", "\xF0\x90\x90\xA8", match, anywhere, 0, 0,
     down, -1},
    {"NeverHalfAPair", "\xF0\x90\x90\x80", "\xED\xB0\x80", match, anywhere, 0, 0, down, -1},
    {"ALoneSurrogateFindsItself", "a\xED\xB0\x80", "\xED\xB0\x80", match, anywhere, 0, 0, down, 1},
    {"LineBreaks", "one\r\ntwo", "e\r\nt", ignore, anywhere, 0, 0, down, 2},
};

class Find : public testing::TestWithParam<FindCase> {};

TEST_P(Find, SelectsTheMatchAnEditorWould) {
    const FindCase& c = GetParam();
    const std::u16string text = units(c.text);
    const TextSearch search = prepareSearch(units(c.needle), c.caseRule, c.wordRule);
    const auto found = findAround(search, text, c.selectionStart, c.selectionEnd, c.direction);
    // The streamed found->start is evaluated just when the expectation fails, so an empty result
    // is not read.
    if (c.expectedStart < 0) {
        EXPECT_FALSE(found.has_value()) << found->start;
        return;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->start, static_cast<std::size_t>(c.expectedStart));
    // Holds under either case rule because folding keeps the length.
    EXPECT_EQ(found->end, found->start + search.needle.size());
    EXPECT_TRUE(matchesAt(search, text, found->start));
}

INSTANTIATE_TEST_SUITE_P(Cases, Find, testing::ValuesIn(findCases),
                         [](const testing::TestParamInfo<FindCase>& testCase) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // and each must be unique within the table.
                             return std::string(testCase.param.name);
                         });

// The scan looks at many places at once: a match must be found wherever it
// falls against those blocks, and a near miss (right first and last units,
// wrong middle) must not be taken for one.
TEST(FindScan, FindsAMatchAtEveryOffsetOfALongText) {
    // Fillers below 0x100, above it and above 0x8000, which the scan's
    // packing into bytes turns into 0xFF and 0x00.
    for (const SearchCase caseRule : {ignore, match})
        for (const char16_t filler : {u'n', u'\u4E2D', u'\uAC00'}) {
            // The filler n equals the needle's first unit, so with it nearly every place looks
            // like a possible start.
            const TextSearch search = prepareSearch(u"needle", caseRule, anywhere);
            // The shortest text is the needle itself; the others lie around multiples of 16 and
            // 64, where a block ends and a remainder begins.
            for (std::size_t length : {6u, 7u, 15u, 16u, 17u, 33u, 64u, 65u, 200u}) {
                for (std::size_t at = 0; at + 6 <= length; ++at) {
                    std::u16string text(length, filler);
                    // Steps of 7 leave one filler between two six-unit near misses.
                    for (std::size_t i = 0; i + 6 <= length; i += 7) {
                        text.replace(i, 6, u"nXXXXe"); // near misses everywhere
                    }
                    // Written last, so it may cut into near misses but stays whole. It is the sole
                    // match, and both directions must therefore arrive at the same place.
                    text.replace(at, 6, caseRule == match ? u"needle" : u"NeEdLe");
                    const auto found = nextMatch(search, text, 0);
                    ASSERT_TRUE(found.has_value()) << length << " " << at;
                    EXPECT_EQ(found->start, at) << length;
                    // Going backwards from text.size() admits a match that ends exactly at the end
                    // of the text.
                    const auto back = previousMatch(search, text, text.size());
                    ASSERT_TRUE(back.has_value());
                    EXPECT_EQ(back->start, at);
                }
            }
        }
}

TEST(FindScan, FindsEveryCaseVariantOfTheFirstAndLastCharacter) {
    std::u16string text(40, u'.');
    text += u"\u212Aey"; // KELVIN SIGN
    // The needle's first character folds to k, whose variants include U+212A. A scan that looked
    // for k and K alone would pass over this start at 40.
    EXPECT_EQ(nextMatch(prepareSearch(u"KEY", ignore, anywhere), text, 0)->start, 40u);
    std::u16string ending(40, u'.');
    ending += u"cla\u017F"; // ending in a long s
    EXPECT_EQ(nextMatch(prepareSearch(u"CLAS", ignore, anywhere), ending, 0)->start, 40u);
}

// A null expected text stands apart from an empty one, which would be a valid outcome of replacing
// everything with nothing.
struct ReplaceCase {
    const char* name;
    const char* text;
    const char* needle;
    const char* replacement;
    SearchCase caseRule;
    SearchWords wordRule;
    const char* expected; // nullptr: nothing to replace
    std::size_t replacements;
};

// NoneOverlap resumes after each match: "aaaaa" matches at 0 and 2, and the a left over gives
// "bba".
const ReplaceCase replaceCases[] = {
    {"Every", "a cat, a Cat, a CAT", "cat", "dog", ignore, anywhere, "a dog, a dog, a dog", 3},
    {"CaseMatched", "a cat, a Cat", "cat", "dog", match, anywhere, "a dog, a Cat", 1},
    {"WholeWords", "cat catalog cat", "cat", "dog", ignore, whole, "dog catalog dog", 2},
    {"NoneOverlap", "aaaaa", "aa", "b", ignore, anywhere, "bba", 2},
    {"WithNothing", "a-b-c", "-", "", ignore, anywhere, "abc", 2},
    {"ByLineBreaks", "a,b", ",", "\r\n", ignore, anywhere, "a\r\nb", 1},
    {"TheWholeText", "same", "same", "other", ignore, anywhere, "other", 1},
    {"EachByItself", "a cat, a cat", "cat", "cat", ignore, anywhere, "a cat, a cat", 2},
    {"ByAnotherCase", "a cat", "cat", "CAT", ignore, anywhere, "a CAT", 1},
    {"NothingToReplace", "nothing here", "cat", "dog", ignore, anywhere, nullptr, 0},
};

class Replace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(Replace, ReplacesEveryMatchFromTheTop) {
    const ReplaceCase& c = GetParam();
    const ReplacedText replaced =
        replaceEveryMatch(prepareSearch(units(c.needle), c.caseRule, c.wordRule), units(c.text),
                          units(c.replacement));
    EXPECT_EQ(replaced.replacements, c.replacements);
    // With no match the text comes back empty, not as a copy of the input, so callers must look at
    // the count or at changed first.
    EXPECT_EQ(replaced.text, c.expected ? units(c.expected) : u"");
    // The count and changed are separate: cat replaced by cat counts 2 yet changes nothing, while
    // cat replaced by CAT counts 1 and does change the text.
    EXPECT_EQ(replaced.changed, c.expected != nullptr && units(c.expected) != units(c.text));
}

INSTANTIATE_TEST_SUITE_P(Cases, Replace, testing::ValuesIn(replaceCases),
                         [](const testing::TestParamInfo<ReplaceCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

} // namespace
