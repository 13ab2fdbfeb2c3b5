/*
 * Tests the conversions between UTF-8 and UTF-16, copying and in place, and the check that tells
 * whether bytes survive both. Tables pin down the edge cases with literal results, then seeded
 * loops compare the functions with one another on generated texts. Common to all of them is that
 * an unpaired surrogate is kept in its three-byte form, while a byte that cannot be decoded turns
 * into U+FFFD and is lost.
 */
#include "text/utf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class Utf8ToUtf16 : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16, ConvertsByTheProgramsRules) {
    const Utf8Case& c = GetParam();
    // The assertion comes before the dereference, since text holding a zero byte yields no value.
    const auto converted = utf8ToUtf16(c.utf8);
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(*converted, c.utf16);
}

// Added once for each undecodable byte in the rows below: E2 82 before a z gives two of them and
// then the z.
const std::u16string fffd(1, u'\uFFFD');

// C0 80, E0 80 AF and F0 80 80 AF spell a character in more bytes than it needs, and F4 90 80 80
// would be U+110000, one past the highest code point. ED A0 80 is also invalid in strict UTF-8,
// yet is kept as the unit D800. The literal of strayContinuation is split because the b would
// otherwise be read as another digit of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8ToUtf16,
    testing::Values(
        Utf8Case{"empty", "", u""}, Utf8Case{"ascii", "Hello, notes!", u"Hello, notes!"},
        Utf8Case{"twoByte", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        Utf8Case{"threeByteEmDash", "a \xE2\x80\x94 b", u"a \u2014 b"},
        Utf8Case{"fourByteEmoji", "\xF0\x9F\x98\x80", u"\U0001F600"},
        Utf8Case{"highestCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        Utf8Case{"loneHighSurrogateKept", "\xED\xA0\x80", std::u16string(1, char16_t(0xD800))},
        Utf8Case{"loneLowSurrogateKept", "x\xED\xBF\xBFy",
                 u"x" + std::u16string(1, char16_t(0xDFFF)) + u"y"},
        Utf8Case{"truncatedThreeByteIsOneReplacementPerByte", "\xE2\x82z", fffd + fffd + u"z"},
        Utf8Case{"truncatedAtEnd", "ok\xF0\x9F\x98", u"ok" + fffd + fffd + fffd},
        Utf8Case{"overlongTwoByte", "\xC0\x80", fffd + fffd},
        Utf8Case{"overlongThreeByte", "\xE0\x80\xAF", fffd + fffd + fffd},
        Utf8Case{"overlongFourByte", "\xF0\x80\x80\xAF", fffd + fffd + fffd + fffd},
        Utf8Case{"aboveUnicode", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        Utf8Case{"strayContinuation",
                 "a\x80\xBF"
                 "b",
                 u"a" + fffd + fffd + u"b"},
        Utf8Case{"invalidLeadBytes", "\xFE\xFF", fffd + fffd},
        Utf8Case{"byteOrderMarkIsACharacter", "\xEF\xBB\xBFx", u"\uFEFFx"}),
    [](const testing::TestParamInfo<Utf8Case>& testCase) { return testCase.param.name; });

TEST(Utf8ToUtf16Refusal, TextWithAZeroByteHasNoUtf16Form) {
    // The explicit length 5 carries the zero byte into the string; built from the bare literal it
    // would end after "ab".
    EXPECT_FALSE(utf8ToUtf16(std::string("ab\0cd", 5)).has_value());
    EXPECT_FALSE(utf8ToUtf16(std::string(1, '\0')).has_value());
}

TEST(Utf16ToUtf8, StopsAtTheFirstZeroUnit) {
    // Unlike the other direction, which refuses the whole text, this one keeps what comes before
    // the zero.
    EXPECT_EQ(utf16ToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
}

TEST(Utf16ToUtf8, UnpairedSurrogatesBecomeTheirThreeByteForm) {
    // DC00 before D83D is low before high, so the two do not pair, and the last D83D has nothing
    // after it. Each takes three bytes: DC00 gives ED B0 80, D83D gives ED A0 BD.
    const std::u16string units{u'a', char16_t(0xDC00), char16_t(0xD83D), u'b', char16_t(0xD83D)};
    EXPECT_EQ(utf16ToUtf8(units), "a\xED\xB0\x80\xED\xA0\xBD"
                                  "b\xED\xA0\xBD");
}

TEST(Utf16ToUtf8, PairsBecomeFourByteCharacters) {
    EXPECT_EQ(utf16ToUtf8(u"\U0001F600\u00E9"), "\xF0\x9F\x98\x80\xC3\xA9");
}

// The units as a window writes them into a byte buffer, converted there.
std::string convertedInPlace(std::u16string_view units) {
    // The buffer starts at two bytes a unit and the conversion sets its final length: sixteen
    // ASCII units fill 32 bytes and come back as 16.
    std::string buffer(units.size() * 2, '\0');
    std::memcpy(buffer.data(), units.data(), buffer.size());
    utf16ToUtf8InPlace(buffer);
    return buffer;
}

// The rows differ in how much room the earlier units leave. In threeByteFirst the first unit needs
// three bytes while two have been read, so a plain write would spoil the next unit. In
// threeByteAfterRoom "ab" takes four bytes and leaves two, so the third unit is read up to byte 6
// and written up to byte 5.
struct InPlaceCase {
    const char* name;
    std::u16string units;
    std::string utf8;
};

class Utf16ToUtf8InPlace : public testing::TestWithParam<InPlaceCase> {};

TEST_P(Utf16ToUtf8InPlace, GivesWhatACopyingConversionGives) {
    // Both conversions are held to the literal, so they cannot pass by agreeing on a wrong result.
    EXPECT_EQ(utf16ToUtf8(GetParam().units), GetParam().utf8);
    EXPECT_EQ(convertedInPlace(GetParam().units), GetParam().utf8);
}

// A unit above U+07FF takes three bytes for its two: where no earlier unit
// left room it would overrun the units not yet read.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf16ToUtf8InPlace,
    testing::Values(InPlaceCase{"empty", u"", ""},
                    InPlaceCase{"ascii", u"plain words here", "plain words here"},
                    InPlaceCase{"stopsAtZero", std::u16string(u"ab\0cd", 5), "ab"},
                    InPlaceCase{"twoByteUnits", u"\u00E9\u00FC\u0439", "\xC3\xA9\xC3\xBC\xD0\xB9"},
                    InPlaceCase{"threeByteFirst", u"\u65E5\u672C\u8A9E ok",
                                "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ok"},
                    InPlaceCase{"threeByteAfterRoom", u"ab\u65E5", "ab\xE6\x97\xA5"},
                    InPlaceCase{"pair", u"\U0001F600!", "\xF0\x9F\x98\x80!"},
                    // Long ASCII runs are taken sixteen units at a time.
                    InPlaceCase{"zeroInALongRun",
                                std::u16string(u"0123456789abcdefghij\0klmnopqrstuvwxyz", 37),
                                "0123456789abcdefghij"},
                    InPlaceCase{"wideUnitInALongRun", u"0123456789abcdefg\u00E9hijklmnopqrstuvwxyz",
                                "0123456789abcdefg\xC3\xA9hijklmnopqrstuvwxyz"},
                    InPlaceCase{"unpairedSurrogateFirst", std::u16string{char16_t(0xD83D), u'x'},
                                "\xED\xA0\xBDx"}),
    [](const testing::TestParamInfo<InPlaceCase>& testCase) { return testCase.param.name; });

// Any UTF-16 text without a zero unit, surrogates paired or not, comes back
// unchanged after a trip through UTF-8.
TEST(Utf16RoundTrip, EveryGeneratedTextSurvives) {
    // The fixed seed repeats the same texts from run to run, so the sample number in a failure is
    // enough to find its text again.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> kind(0, 5);
    for (int sample = 0; sample < 20000; ++sample) {
        std::u16string units;
        const int n = length(random);
        for (int k = 0; k < n; ++k) {
            // The cases follow the length in UTF-8: 1 to 7F takes one byte, 80 to 7FF two, and 800
            // to D7FF and E000 to FFFF three. Zero is left out because utf16ToUtf8 would stop
            // there.
            switch (kind(random)) {
            case 0: units.push_back(char16_t(1 + random() % 0x7F)); break;
            case 1: units.push_back(char16_t(0x80 + random() % 0x780)); break;
            case 2: units.push_back(char16_t(0xD800 + random() % 0x800)); break; // any surrogate
            case 3: units.push_back(char16_t(0xE000 + random() % 0x2000)); break;
            case 4:
                // A high and a low surrogate in this order form a pair of four bytes. This turn
                // adds two units, so a text can reach 80 units, not 40.
                units.push_back(char16_t(0xD800 + random() % 0x400));
                units.push_back(char16_t(0xDC00 + random() % 0x400));
                break;
            default: units.push_back(char16_t(0x800 + random() % 0xD000)); break;
            }
        }
        const std::string utf8 = utf16ToUtf8(units);
        const auto back = utf8ToUtf16(utf8);
        ASSERT_TRUE(back.has_value());
        ASSERT_EQ(*back, units) << "sample " << sample;
        ASSERT_EQ(convertedInPlace(units), utf8) << "sample " << sample;
    }
}

// Whether a loaded file's bytes would be written back unchanged.
struct RoundTripCase {
    const char* name;
    std::string bytes;
    bool survives;
};

class SurvivesUtf16RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(SurvivesUtf16RoundTrip, TellsBytesThatASaveWouldChange) {
    EXPECT_EQ(survivesUtf16RoundTrip(GetParam().bytes), GetParam().survives);
}

// ED A0 80 ED B0 80 decodes to D800 DC00, which is now a pair and goes back as F0 90 80 80, so the
// bytes change. In the other order, or with a character between them, no pair arises and the bytes
// return. An undecodable byte such as E9 would come back as EF BF BD. The last row is true
// although utf8ToUtf16 refuses text with a zero byte.
INSTANTIATE_TEST_SUITE_P(
    Table, SurvivesUtf16RoundTrip,
    testing::Values(RoundTripCase{"empty", "", true},
                    RoundTripCase{"ascii", "plain text\r\n", true},
                    RoundTripCase{"utf8Cafe", "caf\xC3\xA9", true},
                    RoundTripCase{"windows1252Cafe", "caf\xE9", false},
                    RoundTripCase{"badByteAfterAWholeAsciiWord", "12345678\xE9", false},
                    RoundTripCase{"badByteInsideALongAsciiRun",
                                  "1234567890\x80"
                                  "abcdefgh",
                                  false},
                    RoundTripCase{"emoji", "\xF0\x9F\x98\x80", true},
                    RoundTripCase{"loneHighSurrogate", "\xED\xA0\x80x", true},
                    RoundTripCase{"lowThenHighSurrogate", "\xED\xB0\x80\xED\xA0\x80", true},
                    RoundTripCase{"highThenLowSurrogateMerge", "\xED\xA0\x80\xED\xB0\x80", false},
                    RoundTripCase{"highSurrogateAsciiLow", "\xED\xA0\x80-\xED\xB0\x80", true},
                    RoundTripCase{"overlong", "\xC0\xAF", false},
                    RoundTripCase{"truncatedAtEnd", "ok\xE2\x80", false},
                    RoundTripCase{"zeroByteIsText", std::string("a\0b", 3), true}),
    [](const testing::TestParamInfo<RoundTripCase>& testCase) { return testCase.param.name; });

// The check agrees with the conversions themselves on generated byte texts.
TEST(SurvivesUtf16RoundTripGenerated, AgreesWithAConversionThereAndBack) {
    std::mt19937 random(1214);
    std::uniform_int_distribution<int> length(0, 24);
    // Joined at random, the pieces make cases that none of them holds alone: the two surrogates
    // can merge into a pair, and F0 9F followed by 80 and 80 becomes a whole character. The eight
    // digits shift what follows by a full word.
    const std::string pieces[] = {"a",        "12345678",     "\xC3\xA9",     "\xE9",
                                  "\x80",     "\xED\xA0\x80", "\xED\xB0\x80", "\xF0\x9F\x98\x80",
                                  "\xF0\x9F", "\xE2\x80\x94"};
    // The upper bound is inclusive, hence the minus one.
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    for (int sample = 0; sample < 20000; ++sample) {
        std::string bytes;
        for (int k = length(random); k > 0; --k) {
            bytes += pieces[piece(random)];
        }
        // The dereference relies on no piece holding a zero byte, the case in which utf8ToUtf16
        // gives no value. A piece with one would need its own handling here.
        const bool unchanged = utf16ToUtf8(*utf8ToUtf16(bytes)) == bytes;
        ASSERT_EQ(survivesUtf16RoundTrip(bytes), unchanged) << "sample " << sample;
    }
}

} // namespace
