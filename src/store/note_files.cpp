#include "store/note_files.h"

#include "store/fs.h"
#include "store/note_names.h"
#include "store/notes_folder.h"
#include "text/line_ends.h"
#include "text/paths.h"
#include "text/utf.h"

#include <algorithm>
#include <climits>
#include <new>
#include <unordered_set>

namespace {

constexpr std::string_view readFailurePrefix = "Could not open file:\n";
constexpr std::string_view writeFailurePrefix = "Could not save file:\n";
constexpr std::string_view zeroByteMessage = "The file holds a zero byte and is not UTF-8 text.";

// Probes failing for another reason than a free name (a folder that cannot be
// read at all) end the untitled search after this many.
constexpr int untitledProbeFailureLimit = 64;

bool meansFree(const FsStatus& probe) {
    return probe.code == errorFileNotFound || probe.code == errorPathNotFound ||
           probe.code == errorBadNetpath;
}

// The names in the notes folder as Windows matches them (ignoring case);
// empty when the folder cannot be read.
std::unordered_set<std::string> takenNames() {
    std::unordered_set<std::string> names;
    for (const FsEntry& entry : fsListFolder(notesDir).entries) {
        names.insert(asciiLower(entry.name));
    }
    return names;
}

// A full path as Windows matches names: ASCII letters in any case, either
// slash.
std::string comparablePath(std::string_view path) {
    std::string comparable = asciiLower(fsAbsolutePath(path));
    std::replace(comparable.begin(), comparable.end(), '/', '\\');
    return comparable;
}

std::string readFailureText(const FsStatus& status, std::string_view path) {
    return std::string(readFailurePrefix) + describeFailure(status, path);
}

std::string writeFailureText(const FsStatus& status, std::string_view path) {
    return std::string(writeFailurePrefix) + describeFailure(status, path);
}

ReadOutcome readWholeNote(std::string_view path) {
    ReadOutcome outcome;
    const FsContent content = fsReadFile(path);
    if (!content.status.ok) {
        outcome.failureText = readFailureText(content.status, path);
        return outcome;
    }
    // The editor holds UTF-16, which has no form for a text with a zero byte
    // (a UTF-16 file, for one); it is refused here rather than shown cut short.
    // Bytes that are not UTF-8 are left to the editor's conversion, which
    // shows each as U+FFFD.
    if (content.bytes.find('\0') != std::string::npos) {
        const FsStatus refused = fsFailureText(FsStep::read, zeroByteMessage);
        outcome.failureText = readFailureText(refused, path);
        return outcome;
    }
    outcome.heldInvalidUtf8 = !survivesUtf16RoundTrip(content.bytes);
    outcome.editorText = toEditorLineEnds(content.bytes);
    outcome.ok = true;
    return outcome;
}

WriteOutcome writeWholeNote(std::string_view path, std::string editorText) {
    WriteOutcome outcome;
    toFileLineEndsInPlace(editorText);
    const FsStatus written = fsReplaceFile(path, editorText);
    if (!written.ok) {
        outcome.failureText = writeFailureText(written, path);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace

ReadOutcome readNote(std::string_view path) {
    try {
        return readWholeNote(path);
    } catch (const std::bad_alloc&) {
        ReadOutcome outcome;
        outcome.failureText = outOfMemoryReadText(path);
        return outcome;
    }
}

WriteOutcome writeNote(std::string_view path, std::string editorText) {
    try {
        return writeWholeNote(path, std::move(editorText));
    } catch (const std::bad_alloc&) {
        WriteOutcome outcome;
        outcome.failureText = outOfMemoryWriteText(path);
        return outcome;
    }
}

std::string outOfMemoryReadText(std::string_view path) {
    return readFailureText(fsFailure(FsStep::read, errorNotEnoughMemory), path);
}

std::string outOfMemoryWriteText(std::string_view path) {
    return writeFailureText(fsFailure(FsStep::write, errorNotEnoughMemory), path);
}

std::string pathTooLongText(DialogPurpose purpose) {
    const std::string_view prefix =
        purpose == DialogPurpose::open ? readFailurePrefix : writeFailurePrefix;
    return std::string(prefix) + systemMessage(errorFilenameTooLong);
}

bool sameFilePath(std::string_view a, std::string_view b) {
    if (const std::optional<bool> same = fsSameFile(a, b)) {
        return *same;
    }
    return comparablePath(a) == comparablePath(b);
}

std::optional<std::string> nextUntitledName() {
    // One read of the folder spares a probe for every name already taken (a
    // folder may hold thousands of untitled notes). A name the listing shows
    // free is still probed, so the file system's own matching has the last word.
    const std::unordered_set<std::string> taken = takenNames();
    std::string candidate = "Untitled.md";
    int failedProbes = 0;
    for (int counter = 1;; ++counter) {
        if (taken.count(asciiLower(candidate)) == 0) {
            const FsStatus probe = fsProbe(joinPath({notesDir, candidate}));
            if (!probe.ok && meansFree(probe)) {
                return candidate;
            }
            if (!probe.ok && ++failedProbes >= untitledProbeFailureLimit) {
                return std::nullopt;
            }
        }
        if (counter == INT_MAX) {
            return std::nullopt;
        }
        candidate = "Untitled " + std::to_string(counter) + ".md";
    }
}

void createEmptyNote(std::string_view path) {
    // Created only where nothing stands, so a note that appeared since its
    // name was found free is never emptied. A failure is ignored.
    (void)fsCreateNewFile(path, "");
}

DeleteOutcome deleteNote(std::string_view path) {
    DeleteOutcome outcome;
    const auto describe = [&](const FsStatus& status) {
        FsStatus asRemove = status;
        asRemove.step = FsStep::remove;
        return describeFailure(asRemove, path);
    };
    const FsReadOnly mark = fsGetReadOnly(path);
    const bool clearedReadOnly = mark.status.ok && mark.readOnly;
    if (clearedReadOnly) {
        const FsStatus cleared = fsSetReadOnly(path, false);
        if (!cleared.ok) {
            outcome.description = describe(cleared);
            return outcome;
        }
    }
    const FsStatus removed = fsRemoveFile(path);
    if (!removed.ok) {
        if (clearedReadOnly) {
            // The file stays, so it stays protected; should that fail too,
            // the removal's own failure is still the one to tell.
            (void)fsSetReadOnly(path, true);
        }
        outcome.description = describe(removed);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}
