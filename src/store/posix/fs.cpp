// The POSIX stand-in of the file-system layer, for the native build.
//
// Windows paths map to POSIX paths (backslash to slash) and errno to the
// Windows code a Windows program would meet in the same place, so failure
// texts read as on Windows. Windows refuses a read-only file to everyone,
// while the kernel lets root (who runs the tests) through, so the stand-in
// checks the owner bits itself: a file without the owner-write bit is
// read-only, a folder without it refuses new and removed entries, and a
// folder without the owner-read bit cannot be listed.
#include "store/fs_messages.h"
#include "store/fs_read_to_end.h"
#include "store/posix/support.h"
#include "text/paths.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The owner's read and write bits must be in here, or the owner-bit checks below would refuse to
// list or fill a folder just made.
constexpr mode_t newFolderMode = 0755;

} // namespace

std::string systemMessage(std::uint32_t code) {
    const auto message = standardMessage(code);
    return message ? std::string(*message) : fallbackMessage(code);
}

// A variable set to nothing gives an empty string, an unset one std::nullopt.
std::optional<std::string> fsEnvironmentVariable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::string fsAbsolutePath(std::string_view path) {
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) {
        return std::string(path);
    }
    std::string current;
    // Given no buffer, getcwd allocates one of the needed length, which has to be freed here. When
    // it fails, `current` stays empty.
    if (char* buffer = getcwd(nullptr, 0)) {
        current = buffer;
        std::free(buffer);
    }
    return joinPath({current, path});
}

// Tries the deepest folder first and climbs only when a parent is missing. With only "/a" there,
// "/a/b/c" fails with ENOENT, the call for "/a/b" succeeds, and "/a/b/c" is then made on the
// second try.
FsStatus fsCreateFolders(std::string_view path) {
    const std::string posixPath = toPosixPath(path);
    if (mkdir(posixPath.c_str(), newFolderMode) == 0) {
        return {};
    }
    int err = errno;
    const std::string parent = parentOf(posixPath);
    // The tests on `parent` end the recursion where there is nothing further up to make.
    if (err == ENOENT && parent != posixPath && parent != "." && parent != "/") {
        const FsStatus parentMade = fsCreateFolders(parent);
        if (!parentMade.ok) {
            return parentMade;
        }
        if (mkdir(posixPath.c_str(), newFolderMode) == 0) {
            return {};
        }
        // The second try's error replaces the first: if another program made the folder in
        // between, it is EEXIST and counts as success below.
        err = errno;
    }
    if (err == EEXIST) {
        // A folder already there is what was asked for; a file of that name stands in the way and
        // is a failure.
        return isFolder(posixPath) ? FsStatus{} : fsFailure(FsStep::create, errorAlreadyExists);
    }
    return errnoFailure(FsStep::create, err, posixPath);
}

FsListing fsListFolder(std::string_view path, FsListExtent extent) {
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
        // readdir returns null both at the end and on failure, and only errno tells them apart, so
        // it is cleared before each call.
        errno = 0;
        const dirent* entry = readdir(folder);
        if (entry == nullptr) {
            if (errno != 0) {
                // The entries read so far stay in the listing beside the failure.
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
        // Some file systems leave d_type unknown, so the entry itself is asked, without following
        // a link. If that fails too, the entry is listed as a file.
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
        // A link to a folder ends the search as a file does, which agrees with how holdsAnyFile
        // counts it.
        if (extent == FsListExtent::untilFirstFile && kind != FsEntryKind::folder) {
            break;
        }
    }
    closedir(folder);
    return listing;
}

FsStatus fsProbe(std::string_view path) {
    const std::string posixPath = toPosixPath(path);
    struct stat info {};
    // lstat does not follow links, so a link whose target is gone still counts as standing there
    // and its name as taken.
    if (lstat(posixPath.c_str(), &info) != 0) {
        return errnoFailure(FsStep::open, errno, posixPath);
    }
    return {};
}

FsFileFacts fsFileFacts(std::string_view path) {
    FsFileFacts facts;
    const std::string posixPath = toPosixPath(path);
    struct stat info {};
    if (lstat(posixPath.c_str(), &info) != 0) {
        facts.status = errnoFailure(FsStep::open, errno, posixPath);
        return facts;
    }
    // For a link, size and time are those of the link itself, not of the file it points to.
    facts.size = static_cast<std::uint64_t>(info.st_size);
    facts.lastWritten = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    facts.encrypted = encryptedForStandIn(posixPath);
    return facts;
}

std::optional<bool> fsSameFile(std::string_view a, std::string_view b) {
    struct stat first {};
    struct stat second {};
    // stat follows links, so a link and its target compare as the same file. If either path cannot
    // be asked, there is no answer rather than "different".
    if (stat(toPosixPath(a).c_str(), &first) != 0 || stat(toPosixPath(b).c_str(), &second) != 0) {
        return std::nullopt;
    }
    // An inode number is unique only within its device, so both must match.
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

namespace {

// A file opened to be read, or -1 with the failure: a folder is refused at
// "read" with "Incorrect function.", as Windows refuses it.
int openToRead(const std::string& posixPath, FsStatus& failure, struct stat& info) {
    // On success the caller owns the descriptor and must close it; on the failure paths below it
    // is closed here.
    const int fd = open(posixPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failure = errnoFailure(FsStep::open, errno, posixPath);
        return fd;
    }
    // POSIX lets a folder be opened for reading, so it has to be caught after the open.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        failure = fsFailure(FsStep::read, errorInvalidFunction);
        return -1;
    }
    // Root can open a file without the owner-read bit, so the refusal is made here.
    if ((info.st_mode & S_IRUSR) == 0) {
        close(fd);
        failure = fsFailure(FsStep::open, errorAccessDenied);
        return -1;
    }
    return fd;
}

FsStatus readFailure(int readError, const std::string& posixPath) {
    return readError == EISDIR ? fsFailure(FsStep::read, errorInvalidFunction)
                               : errnoFailure(FsStep::read, readError, posixPath);
}

// The whole file, or its first `most` bytes.
FsContent readContent(std::string_view path, std::optional<std::size_t> most) {
    FsContent content;
    const std::string posixPath = toPosixPath(path);
    struct stat info {};
    const int fd = openToRead(posixPath, content.status, info);
    if (fd < 0) {
        return content;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    int readError = 0;
    // The reader keeps errno in `readError`, so the cause is still known after the reading helper
    // has returned just false.
    const auto readSome = [&](char* into, std::size_t wanted) {
        return readSomeOf(fd, into, wanted, readError);
    };
    const bool read = most ? readStart(content.bytes, *most, size, readSome)
                           : readToEnd(content.bytes, size, readSome);
    if (!read) {
        content.status = readFailure(readError, posixPath);
    }
    // Asked only after a successful read; a failed one leaves the mark at its default.
    content.encrypted = read && encryptedForStandIn(posixPath);
    // Nothing was written, so a failing close loses nothing.
    close(fd);
    return content;
}

} // namespace

FsContent fsReadFile(std::string_view path) {
    return readContent(path, std::nullopt);
}

FsContent fsReadFileStart(std::string_view path, std::size_t mostBytes) {
    return readContent(path, mostBytes);
}

FsStatus fsReadPieces(std::string_view path, const FsTakePiece& take) {
    FsStatus status;
    const std::string posixPath = toPosixPath(path);
    struct stat info {};
    const int fd = openToRead(posixPath, status, info);
    if (fd < 0) {
        return status;
    }
    std::string piece(fsPieceSize, '\0');
    int readError = 0;
    // A failed read gives no value and ends the loop with `readError` set; zero bytes means the
    // end of the file.
    while (const std::optional<std::size_t> got =
               readSomeOf(fd, piece.data(), piece.size(), readError)) {
        if (*got == 0) {
            break;
        }
        // The view points into a buffer that the next read overwrites, so `take` must use or copy
        // the bytes before it returns.
        take(std::string_view(piece.data(), *got));
    }
    // Pieces may have been handed out before the failure, so the caller must not count on them
    // until the status is ok, as lookOnce does.
    if (readError != 0) {
        status = errnoFailure(FsStep::read, readError, posixPath);
    }
    close(fd); // nothing was written
    return status;
}

FsStatus fsRemoveFile(std::string_view path) {
    const std::string posixPath = toPosixPath(path);
    struct stat info {};
    if (lstat(posixPath.c_str(), &info) != 0) {
        return errnoFailure(FsStep::remove, errno, posixPath);
    }
    // unlink looks at the folder's permissions, not the file's, so a read-only file would vanish
    // without this test. A link's own mode bits say nothing and are left out.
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

FsStatus fsSetReadOnly(std::string_view path, bool readOnly) {
    const std::string posixPath = toPosixPath(path);
    struct stat info {};
    if (stat(posixPath.c_str(), &info) != 0) {
        return errnoFailure(FsStep::attributes, errno, posixPath);
    }
    // Just the owner-write bit changes: 0644 becomes 0444 and back again, while 0664 becomes 0464,
    // with the group's bit kept.
    const mode_t mode = readOnly ? (info.st_mode & ~S_IWUSR) : (info.st_mode | S_IWUSR);
    // st_mode also carries the file type; the mask leaves only the permission bits that chmod
    // takes.
    if (chmod(posixPath.c_str(), mode & 07777) != 0) {
        return errnoFailure(FsStep::attributes, errno, posixPath);
    }
    return {};
}
