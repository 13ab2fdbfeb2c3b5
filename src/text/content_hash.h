// A short fingerprint of a file's bytes, to tell later whether the file still
// holds what it held: the same bytes always give the same value, on every
// system and in every build. Not for secrets: anyone can make two texts of
// one value on purpose; by chance two texts share one about once in 2^64.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// 64 bits, at about the speed memory is read: a 5 MB note takes well under a
// millisecond, so loading and saving do not notice it.
std::uint64_t contentHash(std::string_view bytes);

// The same value for bytes given in pieces: the pieces one after another
// hash as contentHash of them joined.
struct ContentHasher {
    std::array<std::uint64_t, 4> lanes{1, 2, 3, 4};
    std::array<char, 32> pending{}; // the start of a stride not yet taken
    std::size_t pendingSize = 0;
    std::uint64_t size = 0;
};
void addToHash(ContentHasher& hasher, std::string_view bytes);
std::uint64_t finishHash(const ContentHasher& hasher);
