#include "store/notes_folder.h"

#include "store/fs.h"
#include "text/paths.h"

#include <string_view>

std::string notesDir;

namespace {

constexpr std::string_view profileVariable = "USERPROFILE";
constexpr std::string_view documentsFolder = "Documents";
constexpr std::string_view notesFolder = "Vintrel Notes";

struct SeedNote {
    std::string_view name;
    std::string_view content; // UTF-8 without a byte-order mark, CR LF after every line
};

constexpr SeedNote welcomeNote{
    "Welcome.md", "# Welcome to Vintrel Notes\r\n"
                  "\r\n"
                  "This is your first note. Edit it, delete it, or create new ones.\r\n"
                  "\r\n"
                  "## Quick tips\r\n"
                  "\r\n"
                  "- Notes are plain text files stored in your Documents folder\r\n"
                  "- Use Ctrl+N to create a new note\r\n"
                  "- Use Ctrl+S to save\r\n"
                  "- Click any note in the sidebar to open it\r\n"
                  "- Files are saved as .md (Markdown) by default\r\n"
                  "\r\n"
                  "## About\r\n"
                  "\r\n"
                  "Vintrel Notes v2.4 \xE2\x80\x94 simple, private note taking.\r\n"
                  "Your notes never leave your computer.\r\n"};

constexpr SeedNote ideasNote{"Ideas.md", "# Ideas\r\n"
                                         "\r\n"
                                         "- Learn a new recipe this weekend\r\n"
                                         "- Finish reading that book\r\n"
                                         "- Try the new coffee place on Tolvanstr.\r\n"};

// A folder counts as in use as soon as it holds anything but folders, notes
// or not; a link to a folder is not a folder here.
bool holdsAnyFile(const FsListing& listing) {
    for (const FsEntry& entry : listing.entries) {
        if (entry.kind != FsEntryKind::folder) {
            return true;
        }
    }
    return false;
}

} // namespace

void prepareNotesFolder() {
    const std::string profile = fsEnvironmentVariable(profileVariable).value_or("");
    // Made absolute now: a relative folder would follow every later change of
    // the current directory (a Save As dialog can make one).
    notesDir = fsAbsolutePath(joinPath({profile, documentsFolder, notesFolder}));
    // A folder that cannot be made shows up as an empty note list; nothing is reported.
    (void)fsCreateFolders(notesDir);
    createWelcomeNote();
}

void createWelcomeNote() {
    // A folder that cannot be listed is seeded too; creating only where no
    // file stands keeps any note already there untouched.
    if (holdsAnyFile(fsListFolder(notesDir, FsListExtent::untilFirstFile))) {
        return;
    }
    for (const SeedNote& seed : {welcomeNote, ideasNote}) {
        // A seed that cannot be written is skipped silently; the next one still goes on.
        (void)fsCreateNewFile(joinPath({notesDir, seed.name}), seed.content);
    }
}
