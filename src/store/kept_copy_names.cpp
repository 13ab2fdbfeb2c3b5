/*
 * Turns a note's name and a caller-counted attempt into one candidate name, without looking at the
 * disk.
 */
#include "store/kept_copy_names.h"

#include "store/device_names.h"
#include "store/random_names.h"

std::string keptCopyName(std::string_view noteName, int attempt) {
    constexpr std::size_t longestName = 200;
    constexpr int numberedNames = 20;
    std::string name(noteName);
    if (attempt > 0) {
        name += "." + std::to_string(attempt + 1);
    }
    name += ".bak";
    // Attempt 19 still gives ".20.bak", attempt 20 a random name; the length counts bytes,
    // suffixes included.
    if (refusesNewName(name) || name.size() > longestName || attempt >= numberedNames) {
        return ".~vn" + randomHex() + ".bak";
    }
    return name;
}
