#include "store/note_probe.h"

#include "text/paths.h"

namespace {

// "C:\" for "C:\...", "\\server\share\" for "\\server\share\...", "/" for a
// stand-in's path: the volume a path is on.
std::string volumeRootOf(std::string_view path) {
    if (path.size() >= 3 && path[1] == ':') {
        return std::string(path.substr(0, 3));
    }
    if (path.substr(0, 2) == "\\\\") {
        const std::size_t server = path.find('\\', 2);
        const std::size_t share =
            server == std::string_view::npos ? server : path.find('\\', server + 1);
        return std::string(
            path.substr(0, share == std::string_view::npos ? path.size() : share + 1));
    }
    return path.substr(0, 1) == "/" ? "/" : std::string();
}

// A missing file is gone; a missing folder is only when its volume answers
// (a drive letter whose disk is out, a share that went away, say "path not
// found" too).
bool isGone(std::string_view path, const FsStatus& status) {
    if (status.code == errorFileNotFound) {
        return true;
    }
    if (status.code != errorPathNotFound) {
        return false;
    }
    const std::string root = volumeRootOf(path);
    return !root.empty() && fsFileFacts(root).status.ok;
}

} // namespace

NoteNowAnswer askNoteNow(std::string_view path, const NoteSignature& loaded) {
    NoteNowAnswer now;
    const FsFileFacts facts = fsFileFacts(path);
    if (!facts.status.ok) {
        now.answer = isGone(path, facts.status) ? NoteAnswer::gone : NoteAnswer::unreachable;
        now.why = facts.status;
        return now;
    }
    now.encrypted = facts.encrypted;
    now.lastWritten = facts.lastWritten;
    if (facts.size != loaded.size) {
        now.answer = NoteAnswer::changed;
        return now;
    }
    const FsContent content = fsReadFile(path);
    if (!content.status.ok) {
        now.answer = NoteAnswer::unreachable;
        now.why = content.status;
        return now;
    }
    now.answer = signatureOf(content.bytes) == loaded ? NoteAnswer::unchanged : NoteAnswer::changed;
    return now;
}

bool standsThere(std::string_view path) {
    const FsFileFacts facts = fsFileFacts(path);
    return facts.status.ok || !isGone(path, facts.status);
}
