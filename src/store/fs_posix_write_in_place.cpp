// Writing a note where it stands, for a note the user may write in a folder
// that refuses the temporary file or the swap. The old text is kept whole as
// long as it can be: the room the new text needs is taken before any byte
// changes (a full disk refuses the save here, with the note as it was), then
// the new text is written from the start, the note cut to its length and
// stored on the device. Only a failure partway through the writing itself (a
// device error, or the power) can leave a mix of old and new text.
#include "store/fs_posix_support.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FsStatus failAndClose(int fd, FsStatus failure) {
    close(fd);
    return failure;
}

} // namespace

std::optional<FsStatus> tryWriteInPlace(const std::string& posixPath, std::string_view bytes) {
    if (ownerLacks(posixPath, S_IWUSR)) {
        return std::nullopt; // read-only, as the Windows attribute would say
    }
    const int fd = open(posixPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return failAndClose(fd, errnoFailure(FsStep::write, errno, posixPath));
    }
    const auto newLength = static_cast<off_t>(bytes.size());
    if (newLength > info.st_size) {
        // Allocates the blocks, or refuses with ENOSPC, before a byte changes.
        const int err = posix_fallocate(fd, 0, newLength);
        if (err != 0) {
            return failAndClose(fd, errnoFailure(FsStep::write, err, posixPath));
        }
    }
    const FsStatus written = writeAll(fd, bytes, posixPath);
    if (!written.ok) {
        return failAndClose(fd, written);
    }
    if (newLength < info.st_size && ftruncate(fd, newLength) != 0) {
        return failAndClose(fd, errnoFailure(FsStep::write, errno, posixPath));
    }
    return syncAndClose(fd, posixPath);
}
