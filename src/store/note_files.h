// The file-level rules for notes: how a note's bytes become editor text and
// back, the next untitled name, and creating and deleting notes. Which files
// are notes, and their order, is note_listing.h's; the failure texts are
// failure_texts.h's.
#pragma once

#include "store/note_signature.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct ReadOutcome {
    bool ok = false;
    std::string editorText;  // the note with CR LF line ends, when ok
    std::string failureText; // "Could not open file:\n" + description, when not ok
    // The file held bytes that are not UTF-8: the editor shows them as U+FFFD,
    // and writing the text back would put U+FFFD in their place for good.
    bool heldInvalidUtf8 = false;
    NoteSignature onDisk;   // the bytes read, when ok
    bool encrypted = false; // the note is encrypted, so must its records be
};
// Never throws: running out of memory is a read failure like any other.
ReadOutcome readNote(std::string_view path);

// Whether two paths are one path as Windows matches names (ASCII letters in
// any case, either slash), asking the system nothing.
bool samePathText(std::string_view a, std::string_view b);

// Whether two paths name the same file: by the file's identity when both
// exist (another case, a short name, other slashes or a link all reach it),
// else by the full paths as Windows matches names (ASCII letters in any case).
bool sameFilePath(std::string_view a, std::string_view b);

struct WriteOutcome {
    bool ok = false;
    std::string failureText; // "Could not save file:\n" + description, when not ok
    NoteSignature onDisk;    // the bytes written, when ok
    bool encrypted = false;  // the note as written is encrypted, when ok
    // A write that failed midway and could not put the old text back: where
    // the note's old text is kept whole.
    std::string keptCopy;
};
// Writes the editor text with LF line ends; the old content survives any failure.
// Takes the text by value: it is turned into file text where it stands.
// `beforeInPlace` is told as fsReplaceFile tells it, with the file text.
// Never throws.
using BeforeInPlaceNoteWrite =
    std::function<void(const std::string& keptCopy, std::string_view fileText)>;
WriteOutcome writeNote(std::string_view path, std::string editorText,
                       const BeforeInPlaceNoteWrite& beforeInPlace = {});

// The first free name of "Untitled.md", "Untitled 1.md", "Untitled 2.md", ...
// in notesDir (firstFreeName in free_names.h); std::nullopt when the folder
// cannot be probed and the search gave up.
std::optional<std::string> nextUntitledName();

// Creates the zero-byte note `name` (found free by nextUntitledName) in
// notesDir, never over anything that stands there. Should another program
// take the name first, the next free untitled name is created instead
// (createUnderFreeName in free_names.h). Gives the name the note has: the one
// created, or the one tried when creating failed another way (that failure
// shows when the note is saved); std::nullopt when no free name was found.
std::optional<std::string> createUntitledNote(std::string name);

// Whether the file is encrypted, or, when it is not there yet, whether a new
// file in its folder would be (an encrypted folder encrypts what it gets).
bool isOrWouldBeEncrypted(std::string_view path);

// Removes the copy of a note's old text that a save writing the note in
// place left when it failed midway or was cut short, once the note holds a
// whole text again. A failure leaves the copy, which loses nothing.
void removeLeftKeptCopy(std::string_view path);

struct DeleteOutcome {
    bool ok = false;
    std::string failureText; // "Could not delete file:\nremove <path>: <message>", when not ok
};
// Removes the file, read-only or not; a file that stays keeps its read-only mark.
DeleteOutcome deleteNote(std::string_view path);
