#include "text/content_hash.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace {

constexpr std::uint64_t prime = 0x9E3779B97F4A7C15ULL; // odd: multiplying by it loses nothing
constexpr std::size_t lanes = 4;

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

constexpr std::size_t stride = lanes * sizeof(std::uint64_t);
static_assert(sizeof(ContentHashing::pending) == stride);

void takeStride(std::uint64_t (&lane)[lanes], const char* at) {
    for (std::size_t i = 0; i < lanes; ++i) {
        lane[i] = (lane[i] ^ wordAt(at + i * sizeof(std::uint64_t))) * prime;
    }
}

} // namespace

// Four lanes, each taking every fourth 8-byte word, keep the multiplications
// independent of each other; a change in any word changes its lane, and each
// step is a bijection of the lane, so it changes the result. The last
// stride is filled up with zeros, and the length is mixed in.
void addToContentHash(ContentHashing& hashing, std::string_view piece) {
    hashing.size += piece.size();
    const char* at = piece.data();
    std::size_t left = piece.size();
    if (hashing.pendingBytes > 0) {
        const std::size_t taken = std::min(left, stride - hashing.pendingBytes);
        std::memcpy(hashing.pending + hashing.pendingBytes, at, taken);
        hashing.pendingBytes += taken;
        at += taken;
        left -= taken;
        if (hashing.pendingBytes < stride) {
            return;
        }
        takeStride(hashing.lanes, hashing.pending);
        hashing.pendingBytes = 0;
    }
    for (; left >= stride; left -= stride, at += stride) {
        takeStride(hashing.lanes, at);
    }
    std::memcpy(hashing.pending, at, left);
    hashing.pendingBytes = left;
}

std::uint64_t contentHashOf(const ContentHashing& hashing) {
    std::uint64_t lane[lanes];
    std::copy(std::begin(hashing.lanes), std::end(hashing.lanes), std::begin(lane));
    std::array<char, stride> tail{};
    std::memcpy(tail.data(), hashing.pending, hashing.pendingBytes);
    takeStride(lane, tail.data());
    std::uint64_t hash = mix(hashing.size);
    for (const std::uint64_t value : lane) {
        hash = mix(hash ^ mix(value));
    }
    return hash;
}

std::uint64_t contentHash(std::string_view bytes) {
    ContentHashing hashing;
    addToContentHash(hashing, bytes);
    return contentHashOf(hashing);
}
