// Watching a folder on Windows: ReadDirectoryChangesW on one handle of the
// folder kept open (so that changes between two reads are queued by the
// system), asynchronous, its OVERLAPPED's event the waitable thing.
//
// Chosen over FindFirstChangeNotificationW, which says only that something
// changed: the names tell whether a change can concern the open note at all
// (a sync client writing a thousand other notes must not make the program
// read it a thousand times) and which new name a renamed note took. When the
// system's record overflows it answers ERROR_NOTIFY_ENUM_DIR, or succeeds
// with 0 bytes: the folder is listed again. Over a network share a buffer
// above 64 KB is refused with ERROR_INVALID_PARAMETER, so the buffer is 64 KB,
// DWORD-aligned as the call requires; a share that cannot watch answers
// ERROR_INVALID_FUNCTION, and the program falls back on listing when its
// window is activated. Size and last-write changes are reported when the
// system's cache writes them out, so a write may show late.
#include "store/windows/support.h"

#include <algorithm>
#include <vector>

struct FsWatchState {
    HANDLE folder = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped{};
    std::vector<DWORD> buffer; // DWORD-aligned, as FILE_NOTIFY_INFORMATION records are
    bool armed = false;
};

namespace {

constexpr DWORD changeBufferBytes = 64 * 1024;
constexpr DWORD watchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                 FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

// Asks for the next changes; they arrive in the buffer and set the event.
bool arm(FsWatchState& state) {
    (void)ResetEvent(state.event); // set again only by the next completion
    state.overlapped = OVERLAPPED{};
    state.overlapped.hEvent = state.event;
    state.armed = ReadDirectoryChangesW(state.folder, state.buffer.data(), changeBufferBytes, FALSE,
                                        watchedChanges, nullptr, &state.overlapped, nullptr) != 0;
    return state.armed;
}

std::optional<FsChangeKind> kindOf(DWORD action) {
    switch (action) {
    case FILE_ACTION_ADDED: return FsChangeKind::added;
    case FILE_ACTION_REMOVED: return FsChangeKind::removed;
    case FILE_ACTION_MODIFIED: return FsChangeKind::written;
    case FILE_ACTION_RENAMED_OLD_NAME: return FsChangeKind::renamedFrom;
    case FILE_ACTION_RENAMED_NEW_NAME: return FsChangeKind::renamedTo;
    default: return std::nullopt;
    }
}

// The records the system wrote, each checked to lie inside what it wrote.
void readRecords(const FsWatchState& state, DWORD bytes, FsFolderChanges& changes) {
    const auto* start = reinterpret_cast<const BYTE*>(state.buffer.data());
    DWORD at = 0;
    constexpr DWORD header = offsetof(FILE_NOTIFY_INFORMATION, FileName);
    while (at + header <= bytes) {
        const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(start + at);
        if (at + header + record->FileNameLength > bytes) {
            changes.listAgain = true; // not what the system promises: trust none of it
            return;
        }
        const std::optional<FsChangeKind> kind = kindOf(record->Action);
        if (kind) {
            changes.changes.push_back(FsChange{
                *kind, fromWide(record->FileName, record->FileNameLength / sizeof(WCHAR))});
        }
        if (record->NextEntryOffset == 0) {
            return;
        }
        at += record->NextEntryOffset;
    }
}

void endWith(FsFolderChanges& changes, FsStatus status) {
    changes.listAgain = true;
    changes.status = std::move(status);
}

} // namespace

FsFolderWatch fsWatchFolder(std::string_view path) {
    return withWidePath(path, FsStep::list, [&](const std::wstring& wide) {
        FsFolderWatch watch;
        auto* state = new FsWatchState;
        state->buffer.resize(changeBufferBytes / sizeof(DWORD));
        state->folder =
            CreateFileW(systemPath(wide).c_str(), FILE_LIST_DIRECTORY,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (state->folder != INVALID_HANDLE_VALUE) {
            state->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        }
        if (state->folder == INVALID_HANDLE_VALUE || state->event == nullptr || !arm(*state)) {
            const FsStatus refused = lastFailure(FsStep::list);
            watch.state = state;
            fsEndFolderWatch(watch);
            watch.status = refused;
            return watch;
        }
        watch.state = state;
        watch.waitable = reinterpret_cast<std::intptr_t>(state->event);
        return watch;
    });
}

FsFolderChanges fsTakeFolderChanges(FsFolderWatch& watch) {
    FsFolderChanges changes;
    FsWatchState* state = watch.state;
    if (state == nullptr || !state->armed) {
        endWith(changes, fsFailure(FsStep::list, errorInvalidParameter));
        return changes;
    }
    if (WaitForSingleObject(state->event, 0) != WAIT_OBJECT_0) {
        return changes; // nothing has come in yet
    }
    DWORD bytes = 0;
    if (!GetOverlappedResult(state->folder, &state->overlapped, &bytes, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE) {
            return changes;
        }
        state->armed = false;
        if (error != ERROR_NOTIFY_ENUM_DIR) {
            endWith(changes, fsFailure(FsStep::list, error));
            return changes;
        }
        changes.listAgain = true; // the system's record overflowed
    } else if (bytes == 0) {
        changes.listAgain = true; // the changes did not fit the buffer
    } else {
        readRecords(*state, bytes, changes);
    }
    if (!arm(*state)) {
        endWith(changes, lastFailure(FsStep::list)); // the folder went, or a share dropped
    }
    return changes;
}

void fsEndFolderWatch(FsFolderWatch& watch) {
    FsWatchState* state = watch.state;
    if (state != nullptr) {
        if (state->armed) {
            // The system writes into the buffer until the request is done:
            // it is cancelled and waited for before the buffer goes.
            DWORD bytes = 0;
            (void)CancelIoEx(state->folder, &state->overlapped);
            (void)GetOverlappedResult(state->folder, &state->overlapped, &bytes, TRUE);
        }
        if (state->folder != INVALID_HANDLE_VALUE) {
            CloseHandle(state->folder);
        }
        if (state->event != nullptr) {
            CloseHandle(state->event);
        }
        delete state;
    }
    watch = FsFolderWatch{};
}

std::optional<FsIdentity> fsIdentityOf(std::string_view path) {
    const std::optional<std::wstring> wide = toWide(path);
    const std::optional<FileIdentity> found = wide ? identityOf(*wide) : std::nullopt;
    if (!found) {
        return std::nullopt;
    }
    FsIdentity identity;
    identity.volume = found->volume;
    std::copy(found->index.begin(), found->index.end(), identity.index.begin());
    return identity;
}
