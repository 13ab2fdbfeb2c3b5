// What a staged save on Windows made, wrote, flushed and removed, seen
// through the store's seams (windows/support.h), and the refusals a test
// stages there: the files a save may leave behind and the order in which its
// text reached the device.
#pragma once

#include "store_fixture.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace store_test {

// A file the save made (CREATE_NEW) and the marks it asked for.
struct MadeRecord {
    std::wstring path;
    DWORD flags = 0;
};

// A file the save removed, with its bytes just before: by its name, or
// through the handle that made it; and how many flushes came before.
struct RemovedRecord {
    std::wstring path;
    std::optional<std::string> bytes;
    bool throughHandle = false;
    std::size_t afterFlushes = 0;
};

// Installs itself in the seams that make, open, write, flush and remove
// files (by name and through their handles) for the length of a test, and
// puts the system's back afterwards.
class SaveRecorder {
public:
    SaveRecorder();
    ~SaveRecorder();
    SaveRecorder(const SaveRecorder&) = delete;
    SaveRecorder& operator=(const SaveRecorder&) = delete;

    std::vector<MadeRecord> made;
    std::vector<RemovedRecord> removed;
    // The final paths of the files flushed, in order.
    std::vector<std::wstring> flushed;

    // Asked for every opening of an existing file: an error code refuses it.
    std::function<std::optional<DWORD>(const std::wstring& path, DWORD access)> refuseOpen;
    // Asked for every write, with the final path of the file and how many
    // bytes it asks for: fewer lets that many through, an error refuses.
    struct WriteAnswer {
        DWORD allowed = 0;
        DWORD error = 0;
    };
    std::function<std::optional<WriteAnswer>(const std::wstring& path, DWORD count)> stageWrite;
    // How many removals by name, in the order asked, fail with a sharing
    // violation, as while another program holds the file.
    int refusedRemovals = 0;

    // The kept copies among the files made.
    std::vector<std::wstring> keptCopies() const;
};

// Whether a path names a kept copy.
bool isKeptCopyPath(const std::wstring& path);

} // namespace store_test
