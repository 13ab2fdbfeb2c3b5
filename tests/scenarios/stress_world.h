// Everything outside the program in the stress run: the notes folder and a few
// folders beside it, changed behind the program's back as other programs and
// the user's file manager would, and the names a user types into dialogs.
#pragma once

#include "stress_dice.h"

#include <filesystem>
#include <string>
#include <vector>

namespace scenario {

// What another program did to a file, for the shadow of their texts.
struct WorldChange {
    enum class Kind { wrote, removed, renamed } kind;
    std::filesystem::path path;
    std::filesystem::path to; // renamed: the new name, replaced if it stood
    std::string bytes;        // wrote: what the file holds now
};

class World {
public:
    // `notes` and `profile` on disk; `profileText` the profile folder as the
    // program names it (a Windows path).
    World(std::filesystem::path notes, std::filesystem::path profile, std::string profileText,
          Dice& dice);

    // Folders beside the notes: "outside" with a file, and "locked", which
    // refuses new files.
    void prepare();

    // One change behind the program's back; answers what was done.
    std::string changeSomething();
    // Another program (a sync client, another window) writes the file at
    // `path`, as often the note the user has open.
    std::string writeInto(const std::filesystem::path& path);
    // The changes made since the last call, in order.
    std::vector<WorldChange> takeChanges();

    // File names (not folders) in the notes folder, in no particular order.
    std::vector<std::string> filesInNotes() const;
    // What a user answers to the Open and Save As dialogs.
    std::string openAnswer();
    std::string saveAnswer();

    const std::filesystem::path& profile() const { return profile_; }

    // Leftovers of saving (temporary files) anywhere the program may write.
    std::vector<std::string> strayTemporaryFiles() const;

private:
    std::string writeFile();
    std::string removeFile();
    std::string renameFile();
    std::string toggleReadOnly();
    std::string changeNotesFolder();
    std::string putFolderWithNoteName();

    std::filesystem::path notes_;
    std::filesystem::path profile_;
    std::string profileText_;
    Dice& dice_;
    std::vector<WorldChange> changes_;
};

// Names that odd users and other programs give files, notes and others.
const std::vector<std::string>& oddNames();
// Contents other programs leave in files: line ends of every kind, a
// byte-order mark, bytes that are not UTF-8, a zero byte, nothing at all.
const std::vector<std::string>& oddContents();

} // namespace scenario
