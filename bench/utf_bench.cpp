// Text conversion against the speed limit: a plain byte-widening copy of the
// same length. scripts/bench prints the ratios.
#include "sample_text.h"
#include "text/utf.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr std::size_t sampleBytes = 1 << 20;

// The texts are built on the first call and kept; each benchmark fetches its text before its timed
// loop, so building it is not measured. kind indexes the array unchecked and must be 0 to 2.
const std::string& sample(int kind) {
    static const std::string texts[] = {asciiText(sampleBytes), mixedText(sampleBytes),
                                        invalidText(sampleBytes)};
    return texts[kind];
}

// In the same order as the texts in sample, so that kind 1 is mixed in both.
const char* const kindNames[] = {"ascii", "mixed", "invalid"};

void wideningCopy(benchmark::State& state) {
    const std::string& text = sample(static_cast<int>(state.range(0)));
    std::u16string out;
    for (auto _ : state) {
        // Only the first pass has to grow the string; later ones find the size already right and
        // time the copy alone.
        out.resize(text.size());
        // Going through unsigned char keeps byte 0xC3 as 0x00C3; a signed char would widen to
        // 0xFFC3.
        std::transform(text.begin(), text.end(), out.begin(),
                       [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel(kindNames[state.range(0)]);
}

void utf8ToUtf16Bench(benchmark::State& state) {
    const std::string& text = sample(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto units = utf8ToUtf16(text);
        benchmark::DoNotOptimize(units->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel(kindNames[state.range(0)]);
}

void utf16ToUtf8Bench(benchmark::State& state) {
    const std::u16string units = *utf8ToUtf16(sample(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        std::string text = utf16ToUtf8(units);
        benchmark::DoNotOptimize(text.data());
    }
    // Two bytes a unit: the rate counts the UTF-16 read, not the UTF-8 made.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * units.size() * 2));
    state.SetLabel(kindNames[state.range(0)]);
}

BENCHMARK(wideningCopy)->DenseRange(0, 2);
BENCHMARK(utf8ToUtf16Bench)->DenseRange(0, 2);
BENCHMARK(utf16ToUtf8Bench)->DenseRange(0, 2);

} // namespace

BENCHMARK_MAIN();
