// The note-name filter never takes a name whose extension, lower-cased, is not
// one of the three note extensions.
#include "store/note_names.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// An independent statement of the rule: ASCII letters lower-cased, and the
// two non-ASCII capitals whose simple lower case is ASCII.
std::string lowered(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\xC4\xB0") == 0) {
            out += 'i';
            ++i;
        } else if (text.compare(i, 3, "\xE2\x84\xAA") == 0) {
            out += 'k';
            i += 2;
        } else {
            const char c = text[i];
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        }
    }
    return out;
}

bool expectedNote(std::string_view name) {
    const std::size_t cut = name.find_last_of(".\\/");
    if (cut == std::string_view::npos || name[cut] != '.') {
        return false;
    }
    const std::string extension = lowered(name.substr(cut));
    return extension == ".md" || extension == ".txt" || extension == ".markdown";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    if (isNoteName(name) != expectedNote(name)) {
        std::abort();
    }
    return 0;
}
