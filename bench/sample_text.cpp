/*
 * Builds texts by drawing pieces at random from a small table until the size asked for is reached.
 * The three public functions differ only in their table and their fixed seed, and share one
 * builder.
 */
#include "sample_text.h"

#include <random>

namespace {

std::string build(std::size_t bytes, const char* const* pieces, std::size_t pieceCount,
                  unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, pieceCount - 1);
    std::string text;
    text.reserve(bytes + 8);
    // The last piece goes in whole, so no multi-byte piece is cut and the text may run over: with
    // 4 bytes asked for and 3 held, "quick " ends it at 9.
    while (text.size() < bytes) {
        text += pieces[pick(random)];
    }
    return text;
}

} // namespace

std::string asciiText(std::size_t bytes) {
    static const char* const pieces[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ",
                                         "a ",   "lazy ",  "dog. ",  "\r\n", "- [ ] ", "# "};
    return build(bytes, pieces, std::size(pieces), 1);
}

std::string mixedText(std::size_t bytes) {
    // Weighted so that roughly a third of the characters are not ASCII.
    static const char* const pieces[] = {"note ",
                                         "plan ",
                                         "caf\xC3\xA9 ",
                                         "\xC3\xBC",
                                         "\xE2\x80\x94",
                                         "\xE6\x97\xA5\xE6\x9C\xAC",
                                         "\xF0\x9F\x98\x80",
                                         "ok ",
                                         "\r\n",
                                         "\xD0\xBF\xD1\x80\xD0\xB8"};
    return build(bytes, pieces, std::size(pieces), 2);
}

std::string invalidText(std::size_t bytes) {
    // Neighbours can complete each other: E2 82 followed by 80 is one valid character, so not
    // every such piece leaves an invalid spot.
    static const char* const pieces[] = {"valid text ", "\x80", "more ", "\xE2\x82", "x ",
                                         "\xC0\xAF",    "ok ",  "\xFF",  "\r\n",     "words "};
    return build(bytes, pieces, std::size(pieces), 3);
}
