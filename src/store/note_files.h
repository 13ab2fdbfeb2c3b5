// The file-level rules for notes: which files are notes and in what order,
// how a note's bytes become editor text and back, the next untitled name,
// and creating and deleting notes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The names of the notes in notesDir (bare file names), in byte order of
// their UTF-8 names. A folder that cannot be read gives an empty list.
std::vector<std::string> listNotes();

struct ReadOutcome {
    bool ok = false;
    std::string editorText;  // the note with CR LF line ends, when ok
    std::string failureText; // "Could not open file:\n" + description, when not ok
};
ReadOutcome readNote(std::string_view path);

struct WriteOutcome {
    bool ok = false;
    std::string failureText; // "Could not save file:\n" + description, when not ok
};
// Writes the editor text with LF line ends; the old content survives any failure.
// Takes the text by value: it is turned into file text where it stands.
WriteOutcome writeNote(std::string_view path, std::string editorText);

// The first free name of "Untitled.md", "Untitled 1.md", "Untitled 2.md", ...
// in notesDir; std::nullopt when the folder cannot be probed and the search
// gave up.
std::optional<std::string> nextUntitledName();

// Creates a zero-byte note; a failure is ignored.
void createEmptyNote(std::string_view path);

struct DeleteOutcome {
    bool ok = false;
    std::string description; // "remove <path>: <message>", when not ok
};
// Removes the file, read-only or not; a file that stays keeps its read-only mark.
DeleteOutcome deleteNote(std::string_view path);
