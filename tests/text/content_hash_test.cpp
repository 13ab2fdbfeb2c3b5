#include "text/content_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string alphabetRun(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    return text;
}

// The values recovery records keep: a later build must give the same ones,
// or a record's note would read as changed.
TEST(ContentHash, KeepsItsValues) {
    EXPECT_EQ(contentHash(""), 0x107fec4104b6cabfULL);
    EXPECT_EQ(contentHash("a"), 0xd501fecc639eeeb1ULL);
    EXPECT_EQ(contentHash("hello, world"), 0xd63b7cb4ec18cf63ULL);
    EXPECT_EQ(contentHash("0123456789abcdef0123456789abcdef0"), 0x3952be90cc3b0966ULL);
    EXPECT_EQ(contentHash(alphabetRun(100000)), 0xe61ad3db59f13ebaULL);
}

// A file read a piece at a time gives the value of the whole, however it
// is cut: pieces shorter than a stride, across strides, and empty ones.
TEST(ContentHash, InPiecesIsTheValueOfTheWhole) {
    const std::string text = alphabetRun(1000);
    for (const std::size_t piece : {1u, 3u, 31u, 32u, 33u, 64u, 999u}) {
        ContentHashing hashing;
        for (std::size_t at = 0; at < text.size(); at += piece) {
            addToContentHash(hashing, std::string_view(text).substr(at, piece));
            addToContentHash(hashing, "");
        }
        EXPECT_EQ(contentHashOf(hashing), contentHash(text)) << "pieces of " << piece;
    }
    EXPECT_EQ(contentHashOf(ContentHashing{}), contentHash(""));
}

} // namespace
