/*
 * Puts one table of UTF-8 texts through both utf16str and utf16ptr. Both must deliver the same
 * units with a terminating zero, but they report a refused text differently, one with an empty
 * string and the other with a null pointer.
 */
#include "shell/winapi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ConversionCase {
    const char* name;
    std::string utf8;
    bool converts;
    std::u16string units; // without the terminating zero
};

class WrapperConversion : public testing::TestWithParam<ConversionCase> {};

// An empty result can only mean refusal, because a converted "" still holds one unit, the zero.
TEST_P(WrapperConversion, Utf16StrIsTheWholeZeroTerminatedArrayOrEmpty) {
    const ConversionCase& c = GetParam();
    const std::u16string converted = utf16str(c.utf8);
    if (!c.converts) {
        EXPECT_TRUE(converted.empty());
        return;
    }
    std::u16string expected = c.units;
    expected.push_back(u'\0');
    EXPECT_EQ(converted, expected);
}

TEST_P(WrapperConversion, Utf16PtrPointsAtTheZeroTerminatedUnitsOrIsNull) {
    const ConversionCase& c = GetParam();
    const Utf16Text text = utf16ptr(c.utf8);
    const WCHAR* pointer = text;
    if (!c.converts) {
        EXPECT_EQ(pointer, nullptr);
        return;
    }
    ASSERT_NE(pointer, nullptr);
    // Reads one unit past the text to check the terminator too: 11 units for the 10 of
    // "Welcome.md".
    EXPECT_EQ(std::u16string(pointer, c.units.size() + 1), c.units + u'\0');
}

INSTANTIATE_TEST_SUITE_P(
    Table, WrapperConversion,
    testing::Values(ConversionCase{"emptyIsALoneZero", "", true, u""},
                    ConversionCase{"ascii", "Welcome.md", true, u"Welcome.md"},
                    ConversionCase{"emDashAndBullet", "\xE2\x97\x8F a \xE2\x80\x94 b", true,
                                   u"\u25CF a \u2014 b"},
                    ConversionCase{"emojiAsSurrogatePair", "\xF0\x9F\x98\x80", true, u"\U0001F600"},
                    ConversionCase{"loneSurrogateKept", "x\xED\xA0\x80", true,
                                   u"x" + std::u16string(1, char16_t(0xD800))},
                    ConversionCase{"zeroByteRefused", std::string("a\0b", 3), false, u""},
                    ConversionCase{"lonelyZeroByteRefused", std::string(1, '\0'), false, u""}),
    [](const testing::TestParamInfo<ConversionCase>& testCase) { return testCase.param.name; });

} // namespace
