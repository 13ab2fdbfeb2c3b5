#include "store/note_on_disk.h"

#include <chrono>
#include <new>
#include <thread>

namespace {

// 50, 100 and 150 ms: a holder that lets go within a third of a second is
// waited for; the window's thread waits no longer.
constexpr int readAttempts = 4;
constexpr std::chrono::milliseconds readRetryStep{50};

bool nothingStandsAt(std::uint32_t code) {
    return code == errorFileNotFound || code == errorPathNotFound;
}

NoteOnDisk readOnce(std::string_view path) {
    NoteOnDisk now;
    FsContent content = fsReadFile(path);
    if (content.status.ok) {
        now.state = NoteOnDisk::State::holds;
        now.signature = signatureOf(content.bytes);
        now.bytes = std::move(content.bytes);
    } else if (nothingStandsAt(content.status.code)) {
        now.state = NoteOnDisk::State::missing;
    } else {
        now.failure = std::move(content.status);
    }
    return now;
}

} // namespace

NoteOnDisk readNoteOnDisk(std::string_view path) {
    for (int attempt = 1;; ++attempt) {
        NoteOnDisk now;
        try {
            now = readOnce(path);
        } catch (const std::bad_alloc&) {
            now = NoteOnDisk{};
            now.failure = fsFailure(FsStep::read, errorNotEnoughMemory);
            return now; // waiting frees no memory
        }
        if (now.state != NoteOnDisk::State::unreadable || attempt == readAttempts) {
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
