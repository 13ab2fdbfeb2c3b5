/*
 * Reads a note's file piece by piece into a running hash and turns the outcome into one of three
 * states: holds, missing or unreadable. lookAtNoteOnDisk repeats that single look while the file
 * stays unreadable and attempts remain, sleeping longer each time. replacesOnlyWhatWasRead then
 * weighs the answer against the signature the caller remembers.
 */
#include "store/note_on_disk.h"

#include "text/content_hash.h"

#include <chrono>
#include <new>
#include <thread>

namespace {

// 50, 100 and 150 ms: a holder that lets go within a third of a second is
// waited for; the window's thread waits no longer.
constexpr int readAttempts = 4;
constexpr std::chrono::milliseconds readRetryStep{50};

NoteOnDisk lookOnce(std::string_view path) {
    NoteOnDisk now;
    ContentHashing hashing;
    FsStatus read =
        fsReadPieces(path, [&](std::string_view piece) { addToContentHash(hashing, piece); });
    // Pieces hashed before a failure are dropped: a signature is set only after a read that
    // reached the end.
    if (read.ok) {
        now.state = NoteOnDisk::State::holds;
        now.signature = NoteSignature{true, hashing.size, contentHashOf(hashing)};
    } else if (meansNothingThere(read.code)) {
        now.state = NoteOnDisk::State::missing;
    } else {
        now.failure = std::move(read);
    }
    return now;
}

} // namespace

NoteOnDisk lookAtNoteOnDisk(std::string_view path, HolderPatience patience) {
    const int attempts = patience == HolderPatience::waitBriefly ? readAttempts : 1;
    for (int attempt = 1;; ++attempt) {
        NoteOnDisk now;
        try {
            now = lookOnce(path);
        } catch (const std::bad_alloc&) {
            now = NoteOnDisk{};
            now.failure = fsFailure(FsStep::read, errorNotEnoughMemory);
            return now; // waiting frees no memory
        }
        // A missing file is a final answer and is not waited for. The last attempt returns before
        // the sleep, so four looks sleep three times.
        if (now.state != NoteOnDisk::State::unreadable || attempt >= attempts) {
            return now;
        }
        std::this_thread::sleep_for(readRetryStep * attempt);
    }
}

bool replacesOnlyWhatWasRead(const NoteOnDisk& now, const NoteSignature& expected) {
    switch (now.state) {
    case NoteOnDisk::State::missing: return true;
    case NoteOnDisk::State::holds: return expected.known && now.signature == expected;
    case NoteOnDisk::State::unreadable: return false;
    }
    return false;
}
