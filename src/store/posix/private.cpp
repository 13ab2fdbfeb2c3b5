// The stand-in's private places: a folder for the user alone (mode 0700, the
// user's own), and a file held as a mark that ends with the process (an
// exclusive flock, which the kernel drops when the process dies).
#include "store/posix/support.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t privateFolderMode = 0700;
constexpr mode_t heldFileMode = 0600;

bool isPrivateFolder(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

} // namespace

FsStatus fsCreatePrivateFolder(std::string_view path) {
    const std::string posixPath = toPosixPath(path);
    const std::string parent = parentOf(posixPath);
    if (parent != posixPath && parent != "." && parent != "/") {
        const FsStatus parentMade = fsCreateFolders(parent);
        if (!parentMade.ok) {
            return parentMade;
        }
    }
    struct stat info {};
    if (lstat(posixPath.c_str(), &info) != 0) {
        if (ownerLacks(parent, S_IWUSR)) {
            return fsFailure(FsStep::create, errorAccessDenied);
        }
        if (mkdir(posixPath.c_str(), privateFolderMode) != 0 && errno != EEXIST) {
            return errnoFailure(FsStep::create, errno, posixPath);
        }
        if (lstat(posixPath.c_str(), &info) != 0) {
            return errnoFailure(FsStep::create, errno, posixPath);
        }
    }
    // A link is not followed: what it points to may be open to others.
    if (!S_ISDIR(info.st_mode)) {
        return fsFailure(FsStep::create, errorAlreadyExists);
    }
    if (!isPrivateFolder(info) && info.st_uid == geteuid()) {
        (void)chmod(posixPath.c_str(), privateFolderMode); // read back below
        (void)lstat(posixPath.c_str(), &info);
    }
    if (!isPrivateFolder(info)) {
        return fsFailure(FsStep::create, errorAccessDenied);
    }
    return {};
}

FsHeldFile fsHoldFile(std::string_view path) {
    FsHeldFile held;
    held.path = toPosixPath(path);
    const std::string folder = parentOf(held.path);
    constexpr int attempts = 8;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        struct stat existing {};
        if (lstat(held.path.c_str(), &existing) != 0 && ownerLacks(folder, S_IWUSR)) {
            held.status = fsFailure(FsStep::open, errorAccessDenied);
            return held;
        }
        const int fd =
            open(held.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, heldFileMode);
        if (fd < 0) {
            held.status = errnoFailure(FsStep::open, errno, held.path);
            return held;
        }
        if (lockForHold(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            close(fd);
            held.status = err == EWOULDBLOCK ? fsFailure(FsStep::open, errorSharingViolation)
                                             : errnoFailure(FsStep::open, err, held.path);
            return held;
        }
        // The holder before may have removed the name between this open and
        // the lock: the mark held must be the one the name reaches now.
        struct stat opened {};
        struct stat named {};
        if (fstat(fd, &opened) == 0 && stat(held.path.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            held.handle = fd;
            return held;
        }
        close(fd);
    }
    held.status = fsFailure(FsStep::open, errorSharingViolation);
    return held;
}

void fsReleaseHeldFile(FsHeldFile& file) {
    if (file.handle < 0) {
        return;
    }
    // Removed while still held, so nobody can take the old mark for a live one.
    (void)unlink(file.path.c_str()); // a leftover is taken by the next holder
    close(static_cast<int>(file.handle));
    file.handle = -1;
}

void fsAbandonHeldFile(FsHeldFile& file) {
    if (file.handle >= 0) {
        close(static_cast<int>(file.handle));
        file.handle = -1;
    }
}
