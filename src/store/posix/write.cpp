// Creating a new file in the POSIX stand-in; replacing one is the save's
// (save.cpp over posix/save_steps.cpp).
#include "store/device_names.h"
#include "store/posix/support.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
