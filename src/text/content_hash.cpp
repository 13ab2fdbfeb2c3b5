#include "text/content_hash.h"

#include <array>
#include <cstring>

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

} // namespace

// Four lanes, each taking every fourth 8-byte word, keep the multiplications
// independent of each other; a change in any word changes its lane, and each
// step is a bijection of the lane, so it changes the result.
std::uint64_t contentHash(std::string_view bytes) {
    std::array<std::uint64_t, lanes> lane{1, 2, 3, 4};
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    constexpr std::size_t stride = lanes * sizeof(std::uint64_t);
    for (; left >= stride; left -= stride, at += stride) {
        for (std::size_t i = 0; i < lanes; ++i) {
            lane[i] = (lane[i] ^ wordAt(at + i * sizeof(std::uint64_t))) * prime;
        }
    }
    std::array<char, stride> tail{};
    std::memcpy(tail.data(), at, left);
    for (std::size_t i = 0; i < lanes; ++i) {
        lane[i] = (lane[i] ^ wordAt(tail.data() + i * sizeof(std::uint64_t))) * prime;
    }
    std::uint64_t hash = mix(bytes.size());
    for (const std::uint64_t value : lane) {
        hash = mix(hash ^ mix(value));
    }
    return hash;
}
