// What the typing benches share: the latency of each keystroke, typed at a
// steady pace into a large note with the keeping of unsaved text off and on
// in turns, and the figures they print.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace typing_bench {

using Clock = std::chrono::steady_clock;

inline long long nanosecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// The latencies of one mode, pooled over its rounds.
struct Latencies {
    std::vector<long long> ns;

    long long quantile(double q) const {
        if (ns.empty()) {
            return 0;
        }
        std::vector<long long> sorted = ns;
        std::sort(sorted.begin(), sorted.end());
        const auto at = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted[std::min(at, sorted.size() - 1)];
    }
};

// "memory <shown_bytes> <after_keystroke_bytes>": what the process holds with
// a large note shown clean, and a few seconds after one keystroke, once the
// keeping of unsaved text has written its record.
inline void printMemory(unsigned long long shown, unsigned long long afterKeystroke) {
    std::printf("memory %llu %llu\n", shown, afterKeystroke);
}

// "keystroke <off|on> <median_ns> <p99_ns> <count>"
inline void printKeystrokes(const char* mode, const Latencies& latencies) {
    std::printf("keystroke %s %lld %lld %zu\n", mode, latencies.quantile(0.5),
                latencies.quantile(0.99), latencies.ns.size());
}

// The median of several timings of `work`.
template <class Work> long long medianNs(int runs, Work work) {
    Latencies times;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        work();
        times.ns.push_back(nanosecondsSince(start));
    }
    return times.quantile(0.5);
}

} // namespace typing_bench
