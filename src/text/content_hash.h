// A short fingerprint of a file's bytes, to tell later whether the file still
// holds what it held: the same bytes always give the same value, on every
// system and in every build. Not for secrets: anyone can make two texts of
// one value on purpose; by chance two texts share one about once in 2^64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// 64 bits, at about the speed memory is read: a 5 MB note takes well under a
// millisecond, so loading and saving do not notice it.
std::uint64_t contentHash(std::string_view bytes);

// The same value, built from the bytes as they come, in pieces of any
// length: for a file read a piece at a time.
struct ContentHashing {
    std::uint64_t lanes[4] = {1, 2, 3, 4};
    std::uint64_t size = 0;
    char pending[32] = {}; // bytes of a lanes' stride not yet complete
    std::size_t pendingBytes = 0;
};
void addToContentHash(ContentHashing& hashing, std::string_view piece);
std::uint64_t contentHashOf(const ContentHashing& hashing);
