/*
 * Plays the other programs and the file manager around the notes folder, and makes up the answers
 * typed into file dialogs. changeSomething draws one kind of change and leaves it to a helper.
 * Written, removed and renamed files are queued until takeChanges collects them, while read-only
 * marks and new folders are only told in the returned text. prepare has to run first, since it
 * makes the folders beside the notes. The dice are shared with the rest of the run, so an added or
 * dropped draw shifts those after it.
 */
#include "stress_world.h"

#include <fstream>
#include <system_error>

namespace scenario {

namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;

// A path that cannot be examined has unknown permissions, a value with every permission bit set,
// so a missing path counts as writable. That is why changeSomething tests separately whether the
// folder exists.
bool isReadOnly(const fs::path& path) {
    std::error_code ignored;
    return (fs::status(path, ignored).permissions() & fs::perms::owner_write) == fs::perms::none;
}

enum class Writing { refused, allowed };

// Changes the owner's write bit alone. On a POSIX folder that bit governs adding, removing and
// renaming entries; files already inside can still be written.
void setWriting(const fs::path& path, Writing writing) {
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_write,
                    writing == Writing::allowed ? fs::perm_options::add : fs::perm_options::remove,
                    ignored);
}

// A missing or unreadable folder gives an empty list instead of an exception, so callers test for
// empty before they pick a name.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_directory(error)) {
            names.push_back(it->path().filename().string());
        }
    }
    return names;
}

} // namespace

// CON and NUL are device names on Windows even with an ending. One accented name uses single code
// points, another a plain letter followed by a combining accent, so equal-looking letters differ
// in bytes.
const std::vector<std::string>& oddNames() {
    static const std::vector<std::string> names{
        "a.md",
        "b.txt",
        "Plan.markdown",
        "notes.MD",
        "Untitled.md",
        "Untitled 1.md",
        "Untitled 10.md",
        "Welcome.md",
        "Ideas.md",
        "caf\u00E9 \u00FCn\u00EFc\u00F6d\u00E9.md",
        "\U0001F600 emoji.md",
        "e\u0301cole combining.md",
        "\u05E9\u05DC\u05D5\u05DD rtl.md",
        " lead and trail .md",
        "CON.md",
        "NUL.txt",
        "data.bin",
        "README",
    };
    return names;
}

// The text with a zero byte needs the s suffix: made from a plain literal, the string would end at
// the zero, with 5 bytes instead of 11.
const std::vector<std::string>& oddContents() {
    static const std::vector<std::string> contents{
        "plain words",
        "line one\nline two\n",
        "crlf one\r\ncrlf two\r\n",
        "lone\rcarriage return",
        "cr cr lf\r\r\nend",
        "",
        "\xEF\xBB\xBFwith a byte-order mark\n",
        "bad \xFF\xFE bytes \xC3",
        "zero \0 byte"s,
        "emoji \U0001F600, e\u0301, \u05E9\u05DC\u05D5\u05DD\n",
        std::string(5000, 'x') + "\n",
    };
    return contents;
}

World::World(fs::path notes, fs::path profile, std::string profileText, Dice& dice)
    : notes_(std::move(notes)), profile_(std::move(profile)), profileText_(std::move(profileText)),
      dice_(dice) {}

// The far file needs its folder first, as a stream does not create one, and "locked" has to exist
// before its write bit can be taken away.
void World::prepare() {
    fs::create_directories(profile_ / "outside");
    std::ofstream(profile_ / "outside" / "far.txt", std::ios::binary) << "far\naway\n";
    fs::create_directories(profile_ / "locked");
    setWriting(profile_ / "locked", Writing::refused);
}

std::vector<std::string> World::filesInNotes() const {
    return filesIn(notes_);
}

std::string World::changeSomething() {
    // A folder that is gone or refuses new files fails every save; the user
    // soon puts it right.
    std::error_code ignored;
    const bool folderBroken = !fs::is_directory(notes_, ignored) || isReadOnly(notes_);
    // If this draw misses, the ordinary roll can still reach changeNotesFolder with its 11 in 100,
    // so a broken folder is put right in about 47 of 100 calls (40 plus 11% of the other 60).
    if (folderBroken && dice_.percent(40)) {
        return changeNotesFolder();
    }
    // The bounds are cumulative: 40 in 100 write, 15 remove, 10 rename, 19 switch a read-only
    // mark, 5 switch the folder with a note's name, and 11 change the notes folder.
    const std::size_t roll = dice_.below(100);
    if (roll < 40) {
        return writeFile();
    }
    if (roll < 55) {
        return removeFile();
    }
    if (roll < 65) {
        return renameFile();
    }
    if (roll < 84) {
        return toggleReadOnly();
    }
    if (roll < 89) {
        return putFolderWithNoteName();
    }
    return changeNotesFolder();
}

std::vector<WorldChange> World::takeChanges() {
    std::vector<WorldChange> taken = std::move(changes_);
    changes_.clear();
    return taken;
}

std::string World::writeFile() {
    // With the notes folder gone the write goes outside, so a missing folder is not brought back
    // here.
    const bool outside = dice_.percent(20) || !fs::is_directory(notes_);
    const fs::path folder = outside ? profile_ / "outside" : notes_;
    const std::vector<std::string> present = filesIn(folder);
    const std::string name =
        !present.empty() && dice_.percent(50) ? dice_.pick(present) : dice_.pick(oddNames());
    return writeInto(folder / name);
}

std::string World::writeInto(const fs::path& file) {
    const fs::path folder = file.parent_path();
    const std::string name = file.filename().string();
    std::error_code ignored;
    if (fs::is_directory(file, ignored) || (fs::exists(file, ignored) && isReadOnly(file))) {
        return "left " + file.string() + " alone (read-only or a folder)";
    }
    const std::string& content = dice_.pick(oddContents());
    // A sync client brings a note as a hidden file renamed over it: a new
    // file under the old name.
    if (dice_.percent(30)) {
        // The hidden file sits in the target's own folder, so the rename stays within one file
        // system and can replace the note in one step.
        const fs::path temporary = folder / ("." + name + ".syncing");
        if (std::ofstream(temporary, std::ios::binary) << content) {
            // The stream in the condition is destroyed before this line, so the file is closed by
            // the time it is renamed.
            fs::rename(temporary, file, ignored);
            if (!ignored) {
                // Queued as a write, not a rename: the shadow never heard of the hidden file, so a
                // rename would leave it without the new text.
                changes_.push_back({WorldChange::Kind::wrote, file, {}, content});
                return "brought " + std::to_string(content.size()) + " bytes into " +
                       file.string() + " by a rename";
            }
        }
        // Either step may have failed, as in a folder that refuses new files. The leftover is
        // cleared and the file written in place, which an existing file still allows.
        fs::remove(temporary, ignored);
    }
    if (!(std::ofstream(file, std::ios::binary) << content)) {
        return "could not write " + file.string();
    }
    changes_.push_back({WorldChange::Kind::wrote, file, {}, content});
    return "wrote " + std::to_string(content.size()) + " bytes to " + file.string();
}

std::string World::renameFile() {
    const std::vector<std::string> present = filesIn(notes_);
    if (present.empty()) {
        return "found nothing to rename in " + notes_.string();
    }
    const fs::path from = notes_ / dice_.pick(present);
    // Now and then over another file, as a sync client renames over a note.
    const fs::path to =
        notes_ / (dice_.percent(25) ? dice_.pick(present) : "renamed " + dice_.pick(oddNames()));
    std::error_code failed;
    // The same name may be drawn twice, and is bound to be when the folder has one file. Such a
    // rename must not be queued, because TheirTexts::take relies on two different paths.
    if (from == to) {
        return "left " + from.string() + " under its name";
    }
    fs::rename(from, to, failed);
    if (failed) {
        return "could not rename " + from.string() + " to " + to.string();
    }
    changes_.push_back({WorldChange::Kind::renamed, from, to, {}});
    return "renamed " + from.string() + " to " + to.string();
}

std::string World::removeFile() {
    const bool outside = dice_.percent(15);
    const fs::path folder = outside ? profile_ / "outside" : notes_;
    const std::vector<std::string> present = filesIn(folder);
    if (present.empty()) {
        return "found nothing to remove in " + folder.string();
    }
    const fs::path file = folder / dice_.pick(present);
    std::error_code ignored;
    // Queued only when the file really went; otherwise the shadow would stop watching a text that
    // is still there.
    if (fs::remove(file, ignored)) {
        changes_.push_back({WorldChange::Kind::removed, file, {}, {}});
    }
    return "removed " + file.string();
}

std::string World::toggleReadOnly() {
    const fs::path folder = dice_.percent(15) ? profile_ / "outside" : notes_;
    const std::vector<std::string> present = filesIn(folder);
    if (present.empty()) {
        return "found nothing to mark in " + folder.string();
    }
    std::vector<std::string> readOnly;
    for (const std::string& name : present) {
        if (isReadOnly(folder / name)) {
            readOnly.push_back(name);
        }
    }
    // Marks are taken off about as often as they are put on, so the folder
    // does not end up read-only throughout.
    const bool clearOne = !readOnly.empty() && dice_.percent(60);
    // A draw from all the files may also hit a marked one, which is then cleared. With one of four
    // files marked, a call clears it 70 times in 100: 60, plus a quarter of the other 40.
    const fs::path file = folder / dice_.pick(clearOne ? readOnly : present);
    const bool makeReadOnly = !isReadOnly(file);
    setWriting(file, makeReadOnly ? Writing::refused : Writing::allowed);
    return (makeReadOnly ? "made read-only " : "made writable ") + file.string();
}

// Works as a switch on one fixed name, the same that saveAnswer gives last, so a Save As can meet
// a folder where it wants a file. A plain file of that name is left alone.
std::string World::putFolderWithNoteName() {
    const fs::path folder = notes_ / "old.md";
    std::error_code ignored;
    if (fs::is_directory(folder, ignored)) {
        fs::remove_all(folder, ignored);
        return "removed the folder " + folder.string();
    }
    if (!fs::is_directory(notes_, ignored) || fs::exists(folder, ignored)) {
        return "could not make the folder " + folder.string();
    }
    fs::create_directory(folder, ignored);
    return "made a folder named " + folder.string();
}

std::string World::changeNotesFolder() {
    std::error_code ignored;
    // Both kinds of damage are looked for before any new one is done, so a call on a broken folder
    // mends it and never breaks it further.
    if (!fs::is_directory(notes_, ignored)) {
        fs::create_directories(notes_, ignored);
        return "recreated the notes folder, empty";
    }
    if (isReadOnly(notes_)) {
        setWriting(notes_, Writing::allowed);
        return "let the notes folder take new files again";
    }
    if (dice_.percent(50)) {
        // Listed while the names can still be read. Without these entries the shadow would take
        // each text in the folder for one the program lost.
        for (const std::string& name : filesIn(notes_)) {
            changes_.push_back({WorldChange::Kind::removed, notes_ / name, {}, {}});
        }
        fs::remove_all(notes_, ignored);
        return "removed the whole notes folder";
    }
    setWriting(notes_, Writing::refused);
    return "made the notes folder refuse new files";
}

std::string World::openAnswer() {
    const std::vector<std::string> present = filesInNotes();
    const std::size_t roll = dice_.below(100);
    // An empty folder must not reach the pick at the end, so rolls from 30 up then also name the
    // missing file. Rolls 15 to 29 go outside.
    if (roll < 15 || (roll >= 30 && present.empty())) {
        return "missing.md";
    }
    if (roll < 30) {
        const std::vector<std::string> far = filesIn(profile_ / "outside");
        return far.empty() ? "missing.md" : profileText_ + "\\outside\\" + dice_.pick(far);
    }
    return dice_.pick(present);
}

std::string World::saveAnswer() {
    const std::vector<std::string> present = filesInNotes();
    const std::size_t roll = dice_.below(100);
    // With no files present, rolls below 35 fall through to the odd names, which then cover
    // everything below 70.
    if (roll < 35 && !present.empty()) {
        return dice_.pick(present);
    }
    if (roll < 70) {
        return dice_.pick(oddNames());
    }
    if (roll < 80) {
        return profileText_ + "\\outside\\" + dice_.pick(oddNames());
    }
    if (roll < 88) {
        return profileText_ + "\\locked\\x.md";
    }
    if (roll < 93) {
        return "nowhere\\plan.md";
    }
    return "old.md";
}

std::vector<std::string> World::strayTemporaryFiles() const {
    std::vector<std::string> stray;
    // A folder that is gone at the moment adds nothing, since filesIn gives an empty list for it.
    for (const fs::path& folder : {notes_, profile_ / "outside", profile_ / "locked"}) {
        for (const std::string& name : filesIn(folder)) {
            // A save's temporary file, or a kept copy of a note written in
            // place: both go once the save is over.
            const bool keptCopy = name.size() > 4 && name.compare(name.size() - 4, 4, ".bak") == 0;
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix. The ending needs something before it: "a.md.bak" counts, a file named just
            // ".bak" does not.
            if (name.rfind(".~vn", 0) == 0 || keptCopy) {
                stray.push_back((folder / name).string());
            }
        }
    }
    return stray;
}

} // namespace scenario
