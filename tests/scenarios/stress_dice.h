// The stress run's source of chance: a seeded generator whose sequence is the
// same on every machine and compiler, so a printed seed replays a run exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace scenario {

class Dice {
public:
    explicit Dice(std::uint64_t seed) : state_(seed) {}

    // SplitMix64: small, fast and well mixed; the standard distributions are
    // left alone because their results differ between library versions.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // 0 .. count-1; count must not be 0.
    std::size_t below(std::size_t count) { return static_cast<std::size_t>(next() % count); }

    bool percent(int chance) { return static_cast<int>(below(100)) < chance; }

    template <class T> const T& pick(const std::vector<T>& choices) {
        return choices[below(choices.size())];
    }
    template <class T> T pick(std::initializer_list<T> choices) {
        return choices.begin()[below(choices.size())];
    }

private:
    std::uint64_t state_;
};

} // namespace scenario
