#include "store/note_names.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr std::array<std::string_view, 3> noteExtensions{".md", ".txt", ".markdown"};

// From the last dot to the end; a separator met first means no extension.
std::string_view extensionOf(std::string_view name) {
    const std::size_t dot = name.find_last_of(".\\/");
    if (dot == std::string_view::npos || name[dot] != '.') {
        return {};
    }
    return name.substr(dot);
}

// Lower-cases by the Unicode simple case mapping as far as it can matter for
// the note extensions: only A-Z, U+0130 (to "i") and U+212A KELVIN SIGN (to
// "k") have ASCII lower-case forms; every other character stays non-ASCII.
std::string lowerForExtensionMatch(std::string_view text) {
    constexpr std::string_view capitalIWithDot = "\xC4\xB0";
    constexpr std::string_view kelvinSign = "\xE2\x84\xAA";
    std::string mapped;
    mapped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, capitalIWithDot.size()) == capitalIWithDot) {
            mapped.push_back('i');
            i += capitalIWithDot.size() - 1;
        } else if (text.substr(i, kelvinSign.size()) == kelvinSign) {
            mapped.push_back('k');
            i += kelvinSign.size() - 1;
        } else {
            mapped.push_back(text[i]);
        }
    }
    return asciiLower(mapped);
}

} // namespace

std::string asciiLower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

bool isNoteName(std::string_view name) {
    const std::string extension = lowerForExtensionMatch(extensionOf(name));
    return std::find(noteExtensions.begin(), noteExtensions.end(), extension) !=
           noteExtensions.end();
}
