#include "text/line_ends.h"

#include "line_end_rules.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct LineEndCase {
    const char* name;
    std::string file;
    std::string editor;     // what loading the file shows
    std::string savedAgain; // what saving that editor text writes
};

class LineEnds : public testing::TestWithParam<LineEndCase> {};

TEST_P(LineEnds, LoadThenSave) {
    const LineEndCase& c = GetParam();
    EXPECT_EQ(toEditorLineEnds(c.file), c.editor);
    EXPECT_EQ(toFileLineEnds(c.editor), c.savedAgain);
    // What was saved loads as the same editor text.
    EXPECT_EQ(toEditorLineEnds(c.savedAgain), c.editor);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineEnds,
    testing::Values(LineEndCase{"empty", "", "", ""},
                    LineEndCase{"noLineEnd", "one line", "one line", "one line"},
                    LineEndCase{"lf", "a\nb\n", "a\r\nb\r\n", "a\nb\n"},
                    LineEndCase{"crlf", "a\r\nb\r\n", "a\r\nb\r\n", "a\nb\n"},
                    LineEndCase{"loneCrStays", "a\rb", "a\rb", "a\rb"},
                    LineEndCase{"crCrLfKeepsItsLoneCr", "a\r\r\nb", "a\r\r\nb", "a\r\r\nb"},
                    LineEndCase{"mixed", "\n\r\n\r", "\r\n\r\n\r", "\n\n\r"},
                    LineEndCase{"blankLines", "\n\n", "\r\n\r\n", "\n\n"},
                    // Longer texts are taken eight bytes at a time.
                    LineEndCase{"longLines", "first line\nsecond\r\nthird\r\r\nx\n",
                                "first line\r\nsecond\r\nthird\r\r\nx\r\n",
                                "first line\nsecond\nthird\r\r\nx\n"},
                    LineEndCase{"lineEndAcrossWords", "1234567\r\n9abcdef\rABCDEF\nlast",
                                "1234567\r\n9abcdef\rABCDEF\r\nlast",
                                "1234567\n9abcdef\rABCDEF\nlast"}),
    [](const testing::TestParamInfo<LineEndCase>& testCase) { return testCase.param.name; });

TEST(LineEndsSave, EditorLfWithoutCrIsWrittenAsItIs) {
    EXPECT_EQ(toFileLineEnds("a\nb\r\n"), "a\nb\n");
}

// The fast conversions take sixteen or eight bytes at a time: they must agree
// with the rules written a byte at a time on every text, wherever its line
// ends fall in a block.
TEST(LineEndsByWords, AgreeWithTheRulesOnGeneratedTexts) {
    std::mt19937 random(14122026);
    std::uniform_int_distribution<int> length(0, 100);
    const char alphabet[] = {'a', 'b', '\r', '\n'};
    std::uniform_int_distribution<int> pick(0, 3);
    for (int sample = 0; sample < 50000; ++sample) {
        std::string text;
        for (int n = length(random); n > 0; --n) {
            text += alphabet[pick(random)];
        }
        ASSERT_EQ(toEditorLineEnds(text), editorByTheRules(text)) << testing::PrintToString(text);
        ASSERT_EQ(toFileLineEnds(text), fileByTheRules(text)) << testing::PrintToString(text);
    }
}

} // namespace
