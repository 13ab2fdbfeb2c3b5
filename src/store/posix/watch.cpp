// Watching a folder natively: inotify, whose descriptor is the waitable
// thing (readable once events are queued). Like Windows' handle on a folder,
// the watch follows the folder's inode, and the kernel queues what happens
// between two reads.
#include "store/posix/support.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

struct FsWatchState {
    int fd = -1;
    std::string path;
};

namespace {

// What Windows' change notification reports for a folder's entries: names
// made, removed and renamed, and writes (a time changed alone included, as
// a last-write change is reported there).
constexpr std::uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                        IN_ONLYDIR | IN_EXCL_UNLINK;

// The watch says nothing more of the folder at its path.
constexpr std::uint32_t endingEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

std::optional<FsChangeKind> kindOf(std::uint32_t mask) {
    if ((mask & IN_CREATE) != 0) {
        return FsChangeKind::added;
    }
    if ((mask & IN_DELETE) != 0) {
        return FsChangeKind::removed;
    }
    if ((mask & IN_MOVED_FROM) != 0) {
        return FsChangeKind::renamedFrom;
    }
    if ((mask & IN_MOVED_TO) != 0) {
        return FsChangeKind::renamedTo;
    }
    if ((mask & (IN_MODIFY | IN_ATTRIB)) != 0) {
        return FsChangeKind::written;
    }
    return std::nullopt;
}

void readEvents(const char* bytes, std::size_t length, FsFolderChanges& changes) {
    std::size_t at = 0;
    while (at + sizeof(inotify_event) <= length) {
        inotify_event event{};
        std::memcpy(&event, bytes + at, sizeof event);
        const char* name = bytes + at + sizeof event;
        at += sizeof event + event.len;
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            changes.listAgain = true;
        }
        if ((event.mask & endingEvents) != 0 && changes.status.ok) {
            changes.listAgain = true;
            changes.status = fsFailure(FsStep::list, errorFileNotFound);
        }
        const std::optional<FsChangeKind> kind = kindOf(event.mask);
        if (kind && event.len > 0) {
            changes.changes.push_back(FsChange{*kind, std::string(name, strnlen(name, event.len))});
        }
    }
}

} // namespace

FsFolderWatch fsWatchFolder(std::string_view path) {
    FsFolderWatch watch;
    const std::string posixPath = toPosixPath(path);
    if (isFolder(posixPath) && ownerLacks(posixPath, S_IRUSR)) {
        watch.status = fsFailure(FsStep::list, errorAccessDenied); // as a listing would be refused
        return watch;
    }
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        watch.status = errnoFailure(FsStep::list, errno, posixPath);
        return watch;
    }
    if (inotify_add_watch(fd, posixPath.c_str(), watchedEvents) < 0) {
        watch.status = errnoFailure(FsStep::list, errno, posixPath);
        close(fd);
        return watch;
    }
    watch.state = new FsWatchState{fd, posixPath};
    watch.waitable = fd;
    return watch;
}

FsFolderChanges fsTakeFolderChanges(FsFolderWatch& watch) {
    FsFolderChanges changes;
    if (watch.state == nullptr) {
        changes.listAgain = true;
        changes.status = fsFailure(FsStep::list, errorInvalidParameter);
        return changes;
    }
    // Aligned as the kernel writes its records.
    alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t got = read(watch.state->fd, buffer.data(), buffer.size());
        if (got > 0) {
            readEvents(buffer.data(), static_cast<std::size_t>(got), changes);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno != EAGAIN) {
            changes.listAgain = true;
            changes.status = errnoFailure(FsStep::list, errno, watch.state->path);
        }
        return changes;
    }
}

void fsEndFolderWatch(FsFolderWatch& watch) {
    if (watch.state != nullptr) {
        close(watch.state->fd);
        delete watch.state;
    }
    watch = FsFolderWatch{};
}

std::optional<FsIdentity> fsIdentityOf(std::string_view path) {
    struct stat info {};
    if (stat(toPosixPath(path).c_str(), &info) != 0) {
        return std::nullopt;
    }
    FsIdentity identity;
    identity.volume = static_cast<std::uint64_t>(info.st_dev);
    const auto inode = static_cast<std::uint64_t>(info.st_ino);
    std::memcpy(identity.index.data(), &inode, sizeof inode);
    return identity;
}
