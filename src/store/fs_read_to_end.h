// Reading a whole file into one string, shared by the backends: straight
// into a string of the size the file had when it was opened; a file that
// grew since is read on to its end in chunks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// `readSome(into, most)` reads at most `most` bytes into `into` and answers
// how many it read, 0 at the end of the file, or nothing when reading failed
// (it keeps the reason). Answers false on such a failure, with `bytes` empty.
template <typename ReadSome>
bool readToEnd(std::string& bytes, std::size_t sizeWhenOpened, ReadSome readSome) {
    constexpr std::size_t chunkSize = 64 * 1024;
    bytes.resize(sizeWhenOpened);
    std::vector<char> chunk; // only for a file that grew
    std::size_t filled = 0;
    for (;;) {
        const bool full = filled == bytes.size();
        if (full && chunk.empty()) {
            chunk.resize(chunkSize);
        }
        const std::optional<std::size_t> got =
            full ? readSome(chunk.data(), chunk.size())
                 : readSome(bytes.data() + filled, bytes.size() - filled);
        if (!got) {
            bytes.clear();
            return false;
        }
        if (*got == 0) {
            bytes.resize(filled);
            return true;
        }
        if (full) {
            bytes.append(chunk.data(), *got);
        }
        filled += *got;
    }
}

// The same for a file's first `most` bytes (all of it when it is shorter),
// `sizeHint` bytes expected.
template <typename ReadSome>
bool readStart(std::string& bytes, std::size_t most, std::size_t sizeHint, ReadSome readSome) {
    bytes.resize(std::min(most, std::max<std::size_t>(sizeHint, 1)));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() == most) {
                break;
            }
            bytes.resize(std::min(most, 2 * bytes.size()));
        }
        const std::optional<std::size_t> got =
            readSome(bytes.data() + filled, bytes.size() - filled);
        if (!got) {
            bytes.clear();
            return false;
        }
        if (*got == 0) {
            break;
        }
        filled += *got;
    }
    bytes.resize(filled);
    return true;
}
