// Eight bytes, or four UTF-16 units, taken as one 64-bit word: the text
// routines test a whole word at once instead of a byte or a unit at a time.
#pragma once

#include <cstdint>
#include <cstring>

inline std::uint64_t loadWord(const void* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

inline void storeWord(void* bytes, std::uint64_t word) {
    std::memcpy(bytes, &word, sizeof word);
}

// The high bit of each byte of `word` that equals `c`, and no other bit.
inline std::uint64_t bytesEqualTo(std::uint64_t word, char c) {
    constexpr std::uint64_t lowSevenBits = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t differences =
        word ^ (0x0101010101010101ull * static_cast<unsigned char>(c));
    return ~(((differences & lowSevenBits) + lowSevenBits) | differences | lowSevenBits);
}

inline bool hasZeroByte(std::uint64_t word) {
    return ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
}

// Whether any of the four 16-bit units of `word` is zero.
inline bool hasZeroUnit(std::uint64_t word) {
    return ((word - 0x0001000100010001ull) & ~word & 0x8000800080008000ull) != 0;
}
