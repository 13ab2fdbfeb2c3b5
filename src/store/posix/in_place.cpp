// Writing a note where it stands, in the POSIX stand-in (save_steps.h):
// opening it, reading its old text, and rewriting it.
#include "store/posix/support.h"
#include "store/save_steps.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The owner-write bit is tested before the open, as the kernel would let root open a note of mode
// 0444 for writing. Without O_CREAT a missing note is a failure, and without O_TRUNC its old text
// stays readable.
OpenedFile openNoteInPlace(const std::string& path) {
    OpenedFile opened;
    opened.file.path = path;
    if (ownerLacks(path, S_IWUSR)) {
        opened.status = fsFailure(FsStep::open, errorAccessDenied);
        return opened;
    }
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        opened.status = errnoFailure(FsStep::open, errno, path);
        return opened;
    }
    opened.file.handle = fd;
    return opened;
}

FsContent readSaveFile(const SaveFile& file) {
    FsContent content;
    const int fd = descriptor(file);
    struct stat info {};
    // Rewinds first, so a descriptor already read or written still gives the text from its first
    // byte.
    if (fstat(fd, &info) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
        content.status = errnoFailure(FsStep::read, errno, file.path);
        return content;
    }
    int readError = 0;
    const bool whole =
        readDescriptorToEnd(fd, static_cast<std::size_t>(info.st_size), content.bytes, readError);
    if (!whole) {
        content.status = errnoFailure(FsStep::read, readError, file.path);
    }
    return content;
}

FsStatus rewriteInPlace(const SaveFile& file, std::string_view bytes) {
    const int fd = descriptor(file);
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return errnoFailure(FsStep::write, errno, file.path);
    }
    const auto newLength = static_cast<off_t>(bytes.size());
    // Growing from 100 to 250 bytes reserves all 250 first; an equal or shorter text skips this.
    // posix_fallocate returns its error and leaves errno alone, hence err below.
    if (newLength > info.st_size) {
        // Takes the blocks, or refuses with ENOSPC, before a byte changes.
        const int err = posix_fallocate(fd, 0, newLength);
        if (err != 0) {
            return errnoFailure(FsStep::write, err, file.path);
        }
    }
    if (lseek(fd, 0, SEEK_SET) != 0) {
        return errnoFailure(FsStep::write, errno, file.path);
    }
    const FsStatus written = writeAll(fd, bytes, file.path);
    if (!written.ok) {
        return written;
    }
    // Going from 250 bytes to 100, the old bytes 100 to 249 would otherwise trail the new text.
    // The cut waits until the write has succeeded.
    if (newLength < info.st_size && ftruncate(fd, newLength) != 0) {
        return errnoFailure(FsStep::write, errno, file.path);
    }
    if (fsync(fd) != 0) {
        return errnoFailure(FsStep::write, errno, file.path);
    }
    return {};
}
