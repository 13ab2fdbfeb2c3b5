#include "store/posix/support.h"

#include "store/fs_read_to_end.h"
#include "store/save_steps.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Codes with this bit are the application's own: the system has no message
// for them, so an errno without a Windows match reads "winapi error #...".
constexpr std::uint32_t customerCodeBit = 0x20000000;

// Windows tells a missing file (2) from a missing folder on the way (3).
std::uint32_t missingCode(const std::string& posixPath) {
    // For a missing /a/b/c.txt the code is errorFileNotFound if /a/b is a folder, else
    // errorPathNotFound. The folder is looked up after the failure, so the answer reflects the
    // disk at that moment.
    return isFolder(parentOf(posixPath)) ? errorFileNotFound : errorPathNotFound;
}

} // namespace

std::string toPosixPath(std::string_view path) {
    std::string posixPath(path);
    for (char& c : posixPath) {
        if (c == '\\') {
            c = '/';
        }
    }
    return posixPath;
}

// Works on the text alone. Trailing slashes are ignored, so "a/b/" gives "a"; a bare name gives
// "."; "/a", "/" and an empty path give "/".
std::string parentOf(const std::string& posixPath) {
    const std::size_t end = posixPath.find_last_not_of('/');
    if (end == std::string::npos) {
        return "/";
    }
    const std::size_t slash = posixPath.rfind('/', end);
    if (slash == std::string::npos) {
        return ".";
    }
    // Skips a run of slashes: in "a//b" the last slash is at 2 and the last other character before
    // it at 0, leaving "a".
    const std::size_t parentEnd = posixPath.find_last_not_of('/', slash);
    return parentEnd == std::string::npos ? "/" : posixPath.substr(0, parentEnd + 1);
}

bool isFolder(const std::string& posixPath) {
    struct stat info {};
    return stat(posixPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// False when stat fails, so a missing path passes this check and the caller's next system call
// reports the real error. Links are followed.
bool ownerLacks(const std::string& posixPath, mode_t bit) {
    struct stat info {};
    return stat(posixPath.c_str(), &info) == 0 && (info.st_mode & bit) == 0;
}

std::uint32_t windowsCode(int err, const std::string& posixPath) {
    switch (err) {
    case ENOENT: return missingCode(posixPath);
    case ENOTDIR: return errorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return errorAccessDenied;
    case ENOSPC:
    case EDQUOT: return errorDiskFull;
    case ENAMETOOLONG: return errorFilenameTooLong;
    case EEXIST: return errorFileExists;
    case EIO: return errorIoDevice;
    case EROFS: return errorWriteProtect;
    case ENOMEM: return errorNotEnoughMemory;
    case EMFILE:
    case ENFILE: return errorTooManyOpenFiles;
    case EXDEV: return errorNotSameDevice;
    case ELOOP: return errorCantResolveFilename;
    case EBUSY:
    case ETXTBSY: return errorSharingViolation;
    case ENOTEMPTY: return errorDirNotEmpty;
    case EINVAL: return errorInvalidParameter;
    // Keeps the errno readable in the low bits: 5 more than 0x20000000 would be 0x20000005.
    default: return customerCodeBit | static_cast<std::uint32_t>(err);
    }
}

FsStatus errnoFailure(FsStep step, int err, const std::string& posixPath) {
    return fsFailure(step, windowsCode(err, posixPath));
}

FsStatus writeAll(int fd, std::string_view bytes, const std::string& posixPath) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = writeForSave(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errnoFailure(FsStep::write, errno, posixPath);
        }
        if (written == 0) {
            return fsNothingWritten();
        }
        // A write may take fewer bytes than offered: if 4 of 10 go, the next starts at offset 4
        // with 6 left. Empty input never enters the loop and succeeds.
        done += static_cast<std::size_t>(written);
    }
    return {};
}

std::optional<std::size_t> readSomeOf(int fd, char* into, std::size_t wanted, int& readError) {
    for (;;) {
        const ssize_t got = ::read(fd, into, wanted);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            readError = errno;
            return std::nullopt;
        }
    }
}

bool readDescriptorToEnd(int fd, std::size_t sizeHint, std::string& bytes, int& readError) {
    return readToEnd(bytes, sizeHint, [&](char* into, std::size_t most) {
        return readSomeOf(fd, into, most, readError);
    });
}

// Flushes to the device before closing, so a replacement never takes the
// place of the old file before its bytes are stored.
FsStatus syncAndClose(int fd, const std::string& posixPath) {
    if (fsync(fd) != 0) {
        // Saved first, because close may overwrite errno.
        const int err = errno;
        close(fd);
        return errnoFailure(FsStep::write, err, posixPath);
    }
    if (close(fd) != 0) {
        return errnoFailure(FsStep::close, errno, posixPath);
    }
    return {};
}

namespace {

bool encryptsNothing(const std::string& /*posixPath*/) {
    return false;
}

} // namespace

// A replacement must keep write's contract, a negative result with errno set or a count no larger
// than asked, since writeAll adds the count to its offset.
ssize_t (*writeForSave)(int, const void*, std::size_t) = ::write;
int (*lockForHold)(int, int) = ::flock;
bool (*encryptedForStandIn)(const std::string&) = encryptsNothing;

int descriptor(const SaveFile& file) {
    return static_cast<int>(file.handle);
}
