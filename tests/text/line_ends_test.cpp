#include "text/line_ends.h"

#include <gtest/gtest.h>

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
                    LineEndCase{"blankLines", "\n\n", "\r\n\r\n", "\n\n"}),
    [](const testing::TestParamInfo<LineEndCase>& testCase) { return testCase.param.name; });

TEST(LineEndsSave, EditorLfWithoutCrIsWrittenAsItIs) {
    EXPECT_EQ(toFileLineEnds("a\nb\r\n"), "a\nb\n");
}

} // namespace
