#include "store/note_files.h"

#include "store/failure_texts.h"
#include "store/free_names.h"
#include "store/fs.h"
#include "store/note_names.h"
#include "store/notes_folder.h"
#include "text/line_ends.h"
#include "text/paths.h"
#include "text/utf.h"

#include <algorithm>
#include <new>

namespace {

// "Untitled.md", then "Untitled 1.md", "Untitled 2.md", ...
std::optional<std::string> untitledName(int place) {
    return place == 0 ? "Untitled.md" : "Untitled " + std::to_string(place) + ".md";
}

// A full path as Windows matches names: ASCII letters in any case, either
// slash.
std::string comparablePath(std::string_view path) {
    std::string comparable = asciiLower(fsAbsolutePath(path));
    std::replace(comparable.begin(), comparable.end(), '/', '\\');
    return comparable;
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
        outcome.failureText = readFailureText(zeroByteRefusal(), path);
        return outcome;
    }
    outcome.heldInvalidUtf8 = !survivesUtf16RoundTrip(content.bytes);
    outcome.encrypted = content.encrypted;
    outcome.onDisk = signatureOf(content.bytes);
    outcome.editorText = toEditorLineEnds(content.bytes);
    outcome.ok = true;
    return outcome;
}

WriteOutcome writeWholeNote(std::string_view path, std::string editorText,
                            const BeforeInPlaceNoteWrite& beforeInPlace, std::string& keptCopy) {
    WriteOutcome outcome;
    toFileLineEndsInPlace(editorText);
    const BeforeInPlaceWrite tell = [&](const std::string& copy) {
        if (beforeInPlace) {
            beforeInPlace(copy, editorText);
        }
        keptCopy = copy;
    };
    FsStatus written = fsReplaceFile(path, editorText, tell);
    // The copy is named from now on only if the save kept it.
    keptCopy.swap(written.keptCopy);
    if (!written.ok) {
        outcome.keptCopy = keptCopy;
        written.keptCopy = keptCopy;
        outcome.failureText = writeFailureText(written, path);
        return outcome;
    }
    outcome.ok = true;
    outcome.onDisk = signatureOf(editorText);
    outcome.encrypted = fsFileFacts(path).encrypted;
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

WriteOutcome writeNote(std::string_view path, std::string editorText,
                       const BeforeInPlaceNoteWrite& beforeInPlace) {
    // Where the save keeps the old text once the note may change: memory that
    // runs out from then on leaves the copy (fsReplaceFile), which is named.
    std::string keptCopy;
    try {
        return writeWholeNote(path, std::move(editorText), beforeInPlace, keptCopy);
    } catch (const std::bad_alloc&) {
        WriteOutcome outcome;
        outcome.keptCopy = std::move(keptCopy);
        outcome.failureText = outOfMemoryWriteText(path, outcome.keptCopy);
        return outcome;
    }
}

bool samePathText(std::string_view a, std::string_view b) {
    return comparablePath(a) == comparablePath(b);
}

bool sameFilePath(std::string_view a, std::string_view b) {
    if (const std::optional<bool> same = fsSameFile(a, b)) {
        return *same;
    }
    return comparablePath(a) == comparablePath(b);
}

std::optional<std::string> nextUntitledName() {
    return firstFreeName(notesDir, untitledName);
}

std::optional<std::string> createUntitledNote(std::string name) {
    return createUnderFreeName(notesDir, untitledName, std::move(name), "");
}

bool isOrWouldBeEncrypted(std::string_view path) {
    const FsFileFacts facts = fsFileFacts(path);
    if (facts.status.ok) {
        return facts.encrypted;
    }
    const std::string_view folder = path.substr(0, path.size() - baseName(path).size());
    return !folder.empty() && fsFileFacts(folder).encrypted;
}

void removeLeftKeptCopy(std::string_view path) {
    (void)fsRemoveFile(path); // a copy left behind loses no text
}

DeleteOutcome deleteNote(std::string_view path) {
    DeleteOutcome outcome;
    const FsReadOnly mark = fsGetReadOnly(path);
    const bool clearedReadOnly = mark.status.ok && mark.readOnly;
    if (clearedReadOnly) {
        const FsStatus cleared = fsSetReadOnly(path, false);
        if (!cleared.ok) {
            outcome.failureText = deleteFailureText(cleared, path);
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
        outcome.failureText = deleteFailureText(removed, path);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}
