#include "store/note_listing.h"

#include "store/fs.h"
#include "store/note_names.h"
#include "store/notes_folder.h"

#include <algorithm>

std::vector<std::string> listNotes() {
    // A folder that cannot be opened lists nothing, and one that fails midway
    // lists what was read; neither is reported.
    FsListing listing = fsListFolder(notesDir);
    // std::string compares its bytes as unsigned values: the UTF-8 byte order.
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const FsEntry& a, const FsEntry& b) { return a.name < b.name; });
    std::vector<std::string> notes;
    for (FsEntry& entry : listing.entries) {
        if (entry.kind != FsEntryKind::folder && isNoteName(entry.name)) {
            notes.push_back(std::move(entry.name));
        }
    }
    return notes;
}
