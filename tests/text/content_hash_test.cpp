// The fingerprint of bytes given in pieces is the fingerprint of the pieces
// joined, wherever they are cut (inside a 32-byte stride, on its edge, empty).
#include "text/content_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ContentHash, PiecesHashAsTheirJoin) {
    std::string bytes;
    for (int i = 0; i < 200; ++i) {
        bytes.push_back(static_cast<char>(i * 37 + 11));
    }
    const std::vector<std::vector<std::size_t>> cuts{
        {}, {0}, {1}, {31}, {32}, {33}, {5, 6, 70}, {32, 64, 96}, {199}, {200}, {3, 3, 3},
    };
    for (const std::vector<std::size_t>& at : cuts) {
        ContentHasher hasher;
        std::size_t from = 0;
        for (const std::size_t cut : at) {
            addToHash(hasher, std::string_view(bytes).substr(from, cut - from));
            from = cut;
        }
        addToHash(hasher, std::string_view(bytes).substr(from));
        EXPECT_EQ(finishHash(hasher), contentHash(bytes)) << at.size() << " cuts";
    }
}

} // namespace
