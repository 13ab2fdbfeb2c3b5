// The POSIX stand-in of the file-system layer, for the native build.
//
// Windows paths map to POSIX paths (backslash to slash) and errno to the
// Windows code a Windows program would meet in the same place, so failure
// texts read as on Windows. Windows refuses a read-only file to everyone,
// while the kernel lets root (who runs the tests) through, so the stand-in
// checks the owner bits itself: a file without the owner-write bit is
// read-only, a folder without it refuses new and removed entries, and a
// folder without the owner-read bit cannot be listed.
#include "store/fs.h"
#include "store/fs_messages.h"
#include "text/paths.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Codes with this bit are the application's own: the system has no message
// for them, so an errno without a Windows match reads "winapi error #...".
constexpr std::uint32_t customerCodeBit = 0x20000000;

constexpr mode_t newFileMode = 0644;
constexpr mode_t newFolderMode = 0755;
constexpr std::size_t readChunk = 64 * 1024;
constexpr int tempNameAttempts = 100;

std::string toPosixPath(std::string_view path) {
    std::string posixPath(path);
    for (char& c : posixPath) {
        if (c == '\\') {
            c = '/';
        }
    }
    return posixPath;
}

std::string parentOf(const std::string& posixPath) {
    const std::size_t end = posixPath.find_last_not_of('/');
    if (end == std::string::npos) {
        return "/";
    }
    const std::size_t slash = posixPath.rfind('/', end);
    if (slash == std::string::npos) {
        return ".";
    }
    const std::size_t parentEnd = posixPath.find_last_not_of('/', slash);
    return parentEnd == std::string::npos ? "/" : posixPath.substr(0, parentEnd + 1);
}

bool isFolder(const std::string& posixPath) {
    struct stat info {};
    return stat(posixPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ownerLacks(const std::string& posixPath, mode_t bit) {
    struct stat info {};
    return stat(posixPath.c_str(), &info) == 0 && (info.st_mode & bit) == 0;
}

// Windows tells a missing file (2) from a missing folder on the way (3).
std::uint32_t missingCode(const std::string& posixPath) {
    return isFolder(parentOf(posixPath)) ? errorFileNotFound : errorPathNotFound;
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
    default: return customerCodeBit | static_cast<std::uint32_t>(err);
    }
}

FsStatus errnoFailure(FsStep step, int err, const std::string& posixPath) {
    return fsFailure(step, windowsCode(err, posixPath));
}

// Writes every byte, or names why not.
FsStatus writeAll(int fd, std::string_view bytes, const std::string& posixPath) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errnoFailure(FsStep::write, errno, posixPath);
        }
        if (written == 0) {
            FsStatus shortWrite = fsFailureText(FsStep::write, "short write");
            shortWrite.standsAlone = true;
            return shortWrite;
        }
        done += static_cast<std::size_t>(written);
    }
    return {};
}

// Flushes to the device before closing, so a replacement never takes the
// place of the old file before its bytes are stored.
FsStatus syncAndClose(int fd, const std::string& posixPath) {
    if (fsync(fd) != 0) {
        const int err = errno;
        close(fd);
        return errnoFailure(FsStep::close, err, posixPath);
    }
    if (close(fd) != 0) {
        return errnoFailure(FsStep::close, errno, posixPath);
    }
    return {};
}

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

std::string systemMessage(std::uint32_t code) {
    const auto message = standardMessage(code);
    return message ? std::string(*message) : fallbackMessage(code);
}

std::optional<std::string> fsEnvironmentVariable(std::string_view name) {
    // A string_view need not end in a zero byte, which getenv relies on, hence the copy. A
    // variable that is set but empty gives an empty string, not std::nullopt.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

// A leading slash of either kind makes a path absolute, and it is then returned as given, with its
// backslashes. Anything else is joined to the current directory.
std::string fsAbsolutePath(std::string_view path) {
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) {
        return std::string(path);
    }
    std::string current;
    // With a null buffer getcwd allocates one of the right size with malloc, so it must go back
    // through free. Should getcwd fail, the path is joined to an empty folder name.
    if (char* buffer = getcwd(nullptr, 0)) {
        current = buffer;
        std::free(buffer);
    }
    return joinPath({current, path});
}

// Tries the deepest folder first and climbs only when a parent is missing. For /a/b/c where only
// /a exists, mkdir of c fails with ENOENT, the recursive call makes /a/b, and the second mkdir
// makes c.
FsStatus fsCreateFolders(std::string_view path) {
    const std::string posixPath = toPosixPath(path);
    if (mkdir(posixPath.c_str(), newFolderMode) == 0) {
        return {};
    }
    int err = errno;
    const std::string parent = parentOf(posixPath);
    // The comparisons with the path itself, "." and "/" end the recursion where there is no
    // further parent to make.
    if (err == ENOENT && parent != posixPath && parent != "." && parent != "/") {
        const FsStatus parentMade = fsCreateFolders(parent);
        if (!parentMade.ok) {
            return parentMade;
        }
        if (mkdir(posixPath.c_str(), newFolderMode) == 0) {
            return {};
        }
        // The second attempt's error replaces the ENOENT of the first, so a folder that another
        // program made in between is met as EEXIST below and counts as success.
        err = errno;
    }
    // mkdir gives EEXIST for whatever stands at the path, so a folder has to be told from a file
    // here; a file fails with code 183.
    if (err == EEXIST) {
        return isFolder(posixPath) ? FsStatus{} : fsFailure(FsStep::create, errorAlreadyExists);
    }
    return errnoFailure(FsStep::create, err, posixPath);
}

FsListing fsListFolder(std::string_view path) {
    FsListing listing;
    const std::string posixPath = toPosixPath(path);
    if (isFolder(posixPath) && ownerLacks(posixPath, S_IRUSR)) {
        listing.status = fsFailure(FsStep::list, errorAccessDenied);
        return listing;
    }
    DIR* folder = opendir(posixPath.c_str());
    if (folder == nullptr) {
        listing.status = errnoFailure(FsStep::list, errno, posixPath);
        return listing;
    }
    const int folderFd = dirfd(folder);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(folder);
        if (entry == nullptr) {
            if (errno != 0) {
                listing.status = errnoFailure(FsStep::list, errno, posixPath);
            }
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat own {};
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN && fstatat(folderFd, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0) {
            type = S_ISDIR(own.st_mode) ? DT_DIR : S_ISLNK(own.st_mode) ? DT_LNK : DT_REG;
        }
        FsEntryKind kind = FsEntryKind::file;
        struct stat pointed {};
        if (type == DT_DIR) {
            kind = FsEntryKind::folder;
        } else if (type == DT_LNK && fstatat(folderFd, name.c_str(), &pointed, 0) == 0 &&
                   S_ISDIR(pointed.st_mode)) {
            kind = FsEntryKind::folderLink;
        }
        listing.entries.push_back(FsEntry{name, kind});
    }
    closedir(folder);
    return listing;
}

// lstat looks at the link itself, so a link with a missing target still counts as standing there,
// and the search for a free name passes over it.
FsStatus fsProbe(std::string_view path) {
    const std::string posixPath = toPosixPath(path);
    struct stat info {};
    if (lstat(posixPath.c_str(), &info) != 0) {
        return errnoFailure(FsStep::open, errno, posixPath);
    }
    return {};
}

FsContent fsReadFile(std::string_view path) {
    FsContent content;
    const std::string posixPath = toPosixPath(path);
    const int fd = open(posixPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        content.status = errnoFailure(FsStep::open, errno, posixPath);
        return content;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        // Windows opens a folder but refuses to read it with "Incorrect function."
        close(fd);
        content.status = fsFailure(FsStep::read, errorInvalidFunction);
        return content;
    }
    if ((info.st_mode & S_IRUSR) == 0) {
        close(fd);
        content.status = fsFailure(FsStep::open, errorAccessDenied);
        return content;
    }
    char buffer[readChunk];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int err = errno;
            content.status = err == EISDIR ? fsFailure(FsStep::read, errorInvalidFunction)
                                           : errnoFailure(FsStep::read, err, posixPath);
            content.bytes.clear();
            break;
        }
        if (got == 0) {
            break;
        }
        content.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    // Nothing was written, so a failing close loses nothing.
    close(fd);
    return content;
}

FsStatus fsReplaceFile(std::string_view path, std::string_view bytes) {
    const std::string posixPath = toPosixPath(path);
    const WriteTarget target = findWriteTarget(posixPath);
    if (!target.status.ok) {
        return target.status;
    }
    if (target.exists && S_ISDIR(target.info.st_mode)) {
        return fsFailureText(FsStep::open, "is a directory");
    }
    if (target.exists && (target.info.st_mode & S_IWUSR) == 0) {
        return fsFailure(FsStep::open, errorAccessDenied);
    }
    const std::string folder = parentOf(target.path);
    if (ownerLacks(folder, S_IWUSR)) {
        return fsFailure(FsStep::open, errorAccessDenied);
    }
    const TempFile temp = createTempFile(folder);
    if (temp.fd < 0) {
        return errnoFailure(FsStep::open, temp.err, temp.path);
    }
    const FsStatus filled = fillTempFile(temp, target, bytes);
    if (!filled.ok) {
        unlink(temp.path.c_str());
        return filled;
    }
    if (rename(temp.path.c_str(), target.path.c_str()) != 0) {
        const int err = errno;
        unlink(temp.path.c_str());
        return errnoFailure(FsStep::write, err, target.path);
    }
    syncFolder(folder);
    return {};
}

FsStatus fsCreateNewFile(std::string_view path, std::string_view bytes) {
    const std::string posixPath = toPosixPath(path);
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

FsStatus fsRemoveFile(std::string_view path) {
    const std::string posixPath = toPosixPath(path);
    struct stat info {};
    if (lstat(posixPath.c_str(), &info) != 0) {
        return errnoFailure(FsStep::remove, errno, posixPath);
    }
    // unlink needs write permission on the folder, not on the file, so the kernel would delete a
    // read-only file; this test refuses it as Windows does. A link is exempt, because only the
    // link goes and its target stays.
    const bool readOnlyFile = !S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
    if (S_ISDIR(info.st_mode) || readOnlyFile || ownerLacks(parentOf(posixPath), S_IWUSR)) {
        return fsFailure(FsStep::remove, errorAccessDenied);
    }
    if (unlink(posixPath.c_str()) != 0) {
        return errnoFailure(FsStep::remove, errno, posixPath);
    }
    return {};
}

FsReadOnly fsGetReadOnly(std::string_view path) {
    FsReadOnly result;
    const std::string posixPath = toPosixPath(path);
    struct stat info {};
    if (lstat(posixPath.c_str(), &info) != 0) {
        result.status = errnoFailure(FsStep::attributes, errno, posixPath);
        return result;
    }
    // A link carries no read-only mark of its own, as on Windows.
    result.readOnly = !S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
    return result;
}

// stat and chmod follow links, so the mark goes to a link's target, whereas fsGetReadOnly looks at
// the link itself.
FsStatus fsSetReadOnly(std::string_view path, bool readOnly) {
    const std::string posixPath = toPosixPath(path);
    struct stat info {};
    if (stat(posixPath.c_str(), &info) != 0) {
        return errnoFailure(FsStep::attributes, errno, posixPath);
    }
    // Only the owner-write bit changes: 0644 becomes 0444 and returns to 0644, while 0664 becomes
    // 0464 and keeps its group-write bit.
    const mode_t mode = readOnly ? (info.st_mode & ~S_IWUSR) : (info.st_mode | S_IWUSR);
    // st_mode also holds the file's type; the mask leaves just the permission, set-id and sticky
    // bits for chmod.
    if (chmod(posixPath.c_str(), mode & 07777) != 0) {
        return errnoFailure(FsStep::attributes, errno, posixPath);
    }
    return {};
}
