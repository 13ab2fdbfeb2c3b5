// Under Wine (or Windows): the program's conversions against the system's own
// MultiByteToWideChar / WideCharToMultiByte with CP_UTF8, and the widening
// copy, measured side by side in one run. Prints one line per case:
//   <direction> <kind> ours_ns peer_ns copy_ns
#include "sample_text.h"
#include "text/utf.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

// Declared by hand: nothing outside the file-system backend includes the
// platform's headers.
extern "C" __declspec(dllimport) int MultiByteToWideChar(unsigned codePage, unsigned long flags,
                                                         const char* text, int bytes, wchar_t* out,
                                                         int units);
extern "C" __declspec(dllimport) int WideCharToMultiByte(unsigned codePage, unsigned long flags,
                                                         const wchar_t* text, int units, char* out,
                                                         int bytes, const char* defaultChar,
                                                         int* usedDefault);

namespace {

constexpr unsigned CP_UTF8 = 65001;
constexpr std::size_t sampleBytes = 1 << 20;
constexpr int rounds = 15;

// The fastest of several rounds: the least disturbed by other work.
long long fastestNs(const std::function<void()>& work) {
    long long best = -1;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        best = best < 0 ? ns : std::min<long long>(best, ns);
    }
    return best;
}

volatile std::size_t sink;

void measure(const char* kind, const std::string& text) {
    const int bytes = static_cast<int>(text.size());
    // The baseline makes a new string as the conversions do.
    const long long copyNs = fastestNs([&] {
        std::wstring wide(text.size(), L'\0');
        std::transform(text.begin(), text.end(), wide.begin(),
                       [](char c) { return static_cast<wchar_t>(static_cast<unsigned char>(c)); });
        sink = wide.size();
    });
    const long long ours8to16 = fastestNs([&] { sink = utf8ToUtf16(text)->size(); });
    const long long peer8to16 = fastestNs([&] {
        const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, nullptr, 0);
        std::wstring out(static_cast<std::size_t>(units), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, out.data(), units);
        sink = out.size();
    });
    std::printf("utf8to16 %s %lld %lld %lld\n", kind, ours8to16, peer8to16, copyNs);

    const std::u16string units16 = *utf8ToUtf16(text);
    const std::wstring units(units16.begin(), units16.end());
    const int count = static_cast<int>(units.size());
    const long long ours16to8 = fastestNs([&] { sink = utf16ToUtf8(units16).size(); });
    const long long peer16to8 = fastestNs([&] {
        const int size =
            WideCharToMultiByte(CP_UTF8, 0, units.data(), count, nullptr, 0, nullptr, nullptr);
        std::string out(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, units.data(), count, out.data(), size, nullptr, nullptr);
        sink = out.size();
    });
    std::printf("utf16to8 %s %lld %lld %lld\n", kind, ours16to8, peer16to8, copyNs);
}

} // namespace

int main() {
    measure("ascii", asciiText(sampleBytes));
    measure("mixed", mixedText(sampleBytes));
    measure("invalid", invalidText(sampleBytes));
    return 0;
}
