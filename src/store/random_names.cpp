/*
 * Spells the low 32 bits of a per-thread generator's next number as hex, lowest four bits first.
 */
#include "store/random_names.h"

#include <cstdint>
#include <random>

std::string randomHex() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    constexpr char digits[] = "0123456789abcdef";
    std::uint64_t value = generator();
    std::string hex;
    for (int i = 0; i < 8; ++i, value >>= 4) {
        hex.push_back(digits[value & 0xF]);
    }
    return hex;
}
