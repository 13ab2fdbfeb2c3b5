// The files a save holds open, closed on every way out: a note opened to be
// written where it stands, and a file the save (or the record writer) made,
// held by the handle that made it.
#pragma once

#include "store/save_steps.h"

#include <utility>

struct OpenNote {
    SaveFile file;
    OpenNote() = default;
    OpenNote(const OpenNote&) = delete;
    OpenNote& operator=(const OpenNote&) = delete;
    ~OpenNote() { closeSaveFile(file); }
};

// Closed on every way out, and removed through its own handle unless it is
// kept (removeMadeFile): that handle shares nothing, so no other program can
// open the file meanwhile or stand in the way of its removal.
struct MadeFile {
    SaveFile file;
    bool keep = false;
    MadeFile() = default;
    explicit MadeFile(SaveFile made) : file(std::move(made)) {}
    MadeFile(const MadeFile&) = delete;
    MadeFile& operator=(const MadeFile&) = delete;
    // Hands the open file over: this no longer closes or removes it.
    SaveFile handOver() { return std::exchange(file, SaveFile{}); }
    ~MadeFile() {
        if (keep) {
            closeSaveFile(file);
        } else if (!file.path.empty()) {
            (void)removeMadeFile(file); // a file that stays holds nothing its note lacks
        }
    }
};
