#include "text/content_hash.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t prime = 0x9E3779B97F4A7C15ULL; // odd: multiplying by it loses nothing
constexpr std::size_t laneCount = 4;
constexpr std::size_t stride = laneCount * sizeof(std::uint64_t);

// A bijection that spreads every bit over the whole word (splitmix64's end).
std::uint64_t mix(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xBF58476D1CE4E5B9ULL;
    value ^= value >> 27;
    value *= 0x94D049BB133111EBULL;
    value ^= value >> 31;
    return value;
}

std::uint64_t wordAt(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Four lanes, each taking every fourth 8-byte word, keep the multiplications
// independent of each other; a change in any word changes its lane, and each
// step is a bijection of the lane, so it changes the result.
void takeStride(std::array<std::uint64_t, laneCount>& lanes, const char* at) {
    for (std::size_t i = 0; i < laneCount; ++i) {
        lanes[i] = (lanes[i] ^ wordAt(at + i * sizeof(std::uint64_t))) * prime;
    }
}

} // namespace

void addToHash(ContentHasher& hasher, std::string_view bytes) {
    hasher.size += bytes.size();
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    if (hasher.pendingSize > 0) {
        const std::size_t taken = std::min(left, stride - hasher.pendingSize);
        std::memcpy(hasher.pending.data() + hasher.pendingSize, at, taken);
        hasher.pendingSize += taken;
        at += taken;
        left -= taken;
        if (hasher.pendingSize < stride) {
            return;
        }
        takeStride(hasher.lanes, hasher.pending.data());
        hasher.pendingSize = 0;
    }
    for (; left >= stride; left -= stride, at += stride) {
        takeStride(hasher.lanes, at);
    }
    std::memcpy(hasher.pending.data(), at, left);
    hasher.pendingSize = left;
}

// The bytes short of a whole stride are taken padded with zeros, also when
// there are none.
std::uint64_t finishHash(const ContentHasher& hasher) {
    std::array<std::uint64_t, laneCount> lanes = hasher.lanes;
    std::array<char, stride> tail{};
    std::memcpy(tail.data(), hasher.pending.data(), hasher.pendingSize);
    takeStride(lanes, tail.data());
    std::uint64_t hash = mix(hasher.size);
    for (const std::uint64_t value : lanes) {
        hash = mix(hash ^ mix(value));
    }
    return hash;
}

std::uint64_t contentHash(std::string_view bytes) {
    ContentHasher hasher;
    addToHash(hasher, bytes);
    return finishHash(hasher);
}
