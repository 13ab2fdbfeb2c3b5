// Writing in the POSIX stand-in: the safe replacement of a whole file and
// the creation of a new one.
#include "store/device_names.h"
#include "store/fs_posix_support.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int tempNameAttempts = 100;

std::string tempNameCandidate(const std::string& folder) {
    static unsigned counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const unsigned long mixed = static_cast<unsigned long>(getpid()) * 2654435761UL ^
                                static_cast<unsigned long>(now.tv_nsec) ^ (++counter * 40503UL);
    constexpr char digits[] = "0123456789abcdef";
    std::string name = folder + "/.~vn";
    for (int shift = 28; shift >= 0; shift -= 4) {
        name.push_back(digits[(mixed >> shift) & 0xF]);
    }
    return name + ".tmp";
}

struct TempFile {
    int fd = -1;
    std::string path;
    int err = 0;
};

TempFile createTempFile(const std::string& folder) {
    TempFile temp;
    for (int attempt = 0; attempt < tempNameAttempts; ++attempt) {
        temp.path = tempNameCandidate(folder);
        temp.fd = open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (temp.fd >= 0 || errno != EEXIST) {
            break;
        }
    }
    temp.err = temp.fd < 0 ? errno : 0;
    return temp;
}

// After a rename the folder's record of it must reach the device too; a
// failure here leaves the new content in place, so it is ignored.
void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The file a write lands in: the path itself, or for a link the file it names.
struct WriteTarget {
    FsStatus status;
    std::string path;
    bool exists = false;
    struct stat info {};
};

WriteTarget findWriteTarget(const std::string& posixPath) {
    WriteTarget target;
    target.path = posixPath;
    struct stat linkInfo {};
    if (lstat(posixPath.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        char* resolved = realpath(posixPath.c_str(), nullptr);
        if (resolved == nullptr) {
            target.status = errnoFailure(FsStep::open, errno, posixPath);
            return target;
        }
        target.path = resolved;
        std::free(resolved);
    }
    if (stat(target.path.c_str(), &target.info) == 0) {
        target.exists = true;
    } else if (errno != ENOENT) {
        target.status = errnoFailure(FsStep::open, errno, target.path);
    }
    return target;
}

bool isRefusal(int err) {
    return err == EACCES || err == EPERM;
}

// The safe save was refused; an existing note the user may write is then
// written where it stands, and when it cannot be opened for that (or there
// is no note yet), the save fails at "open" with the refusal's code.
FsStatus writeInPlaceOr(const WriteTarget& target, std::string_view bytes,
                        const FsStatus& refusal) {
    if (target.exists) {
        if (std::optional<FsStatus> written = tryWriteInPlace(target.path, bytes)) {
            return *written;
        }
    }
    FsStatus notOpened = refusal;
    notOpened.step = FsStep::open;
    return notOpened;
}

// Fills the temporary file, gives it the mode and owner the note must keep,
// and stores it on the device.
FsStatus fillTempFile(const TempFile& temp, const WriteTarget& target, std::string_view bytes) {
    FsStatus written = writeAll(temp.fd, bytes, temp.path);
    if (!written.ok) {
        close(temp.fd);
        return written;
    }
    if (target.exists) {
        // Only root can give a file away; anyone else keeps their own
        // ownership, so a failure here is ignored.
        (void)!fchown(temp.fd, target.info.st_uid, target.info.st_gid);
    }
    const mode_t mode = target.exists ? (target.info.st_mode & 07777) : newFileMode;
    if (fchmod(temp.fd, mode) != 0) {
        const int err = errno;
        close(temp.fd);
        return errnoFailure(FsStep::write, err, temp.path);
    }
    return syncAndClose(temp.fd, temp.path);
}
} // namespace

FsStatus fsReplaceFile(std::string_view path, std::string_view bytes) {
    const std::string posixPath = toPosixPath(path);
    const WriteTarget target = findWriteTarget(posixPath);
    if (!target.status.ok) {
        return target.status;
    }
    if (!target.exists && refusesNewName(path)) {
        return fsFailure(FsStep::open, errorInvalidName);
    }
    if (target.exists && S_ISDIR(target.info.st_mode)) {
        return fsFailureText(FsStep::open, "is a directory");
    }
    if (target.exists && (target.info.st_mode & S_IWUSR) == 0) {
        return fsFailure(FsStep::open, errorAccessDenied);
    }
    const std::string folder = parentOf(target.path);
    if (ownerLacks(folder, S_IWUSR)) {
        return writeInPlaceOr(target, bytes, fsFailure(FsStep::open, errorAccessDenied));
    }
    const TempFile temp = createTempFile(folder);
    if (temp.fd < 0) {
        const FsStatus refused = errnoFailure(FsStep::open, temp.err, temp.path);
        return isRefusal(temp.err) ? writeInPlaceOr(target, bytes, refused) : refused;
    }
    const FsStatus filled = fillTempFile(temp, target, bytes);
    if (!filled.ok) {
        unlink(temp.path.c_str());
        return filled;
    }
    if (rename(temp.path.c_str(), target.path.c_str()) != 0) {
        const int err = errno;
        unlink(temp.path.c_str());
        const FsStatus refused = errnoFailure(FsStep::write, err, target.path);
        return isRefusal(err) ? writeInPlaceOr(target, bytes, refused) : refused;
    }
    syncFolder(folder);
    return {};
}

FsStatus fsCreateNewFile(std::string_view path, std::string_view bytes) {
    const std::string posixPath = toPosixPath(path);
    struct stat standing {};
    if (refusesNewName(path) && lstat(posixPath.c_str(), &standing) != 0 && errno == ENOENT) {
        return fsFailure(FsStep::open, errorInvalidName);
    }
    if (ownerLacks(parentOf(posixPath), S_IWUSR)) {
        return fsFailure(FsStep::open, errorAccessDenied);
    }
    const int fd = open(posixPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
    if (fd < 0) {
        return errnoFailure(FsStep::open, errno, posixPath);
    }
    FsStatus status = writeAll(fd, bytes, posixPath);
    if (status.ok && fchmod(fd, newFileMode) != 0) {
        status = errnoFailure(FsStep::write, errno, posixPath);
    }
    if (status.ok) {
        status = syncAndClose(fd, posixPath);
    } else {
        close(fd);
    }
    if (!status.ok) {
        // The file did not stand here before; a half-written one must not stay.
        unlink(posixPath.c_str());
    }
    return status;
}
