// What a note's file held when the editor's text last matched it (loaded or
// saved): enough to tell later whether someone changed the file since.
#pragma once

#include <cstdint>
#include <string_view>

struct NoteSignature {
    bool known = false; // false for an untitled text, or a file never read or written
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    bool operator==(const NoteSignature&) const = default;
};

NoteSignature signatureOf(std::string_view bytes);
