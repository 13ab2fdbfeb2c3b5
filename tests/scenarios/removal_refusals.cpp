/*
 * Fails unlink with EBUSY for paths ending in a suffix held in file-wide state, so a second
 * RemovalRefusal replaces the first's suffix and destroying either ends both.
 */
#include "removal_refusals.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>

namespace scenario {
namespace {

std::string refusedSuffix;
int refusals = 0;

bool isRefused(std::string_view path) {
    // Empty means no refusal stands, as it would otherwise match every path; the size check keeps
    // the subtraction from wrapping.
    return !refusedSuffix.empty() && path.size() >= refusedSuffix.size() &&
           path.substr(path.size() - refusedSuffix.size()) == refusedSuffix;
}

} // namespace

RemovalRefusal::RemovalRefusal(std::string suffix) {
    refusedSuffix = std::move(suffix);
    refusals = 0;
}

RemovalRefusal::~RemovalRefusal() {
    refusedSuffix.clear();
}

int RemovalRefusal::refused() const {
    return refusals;
}

} // namespace scenario

// The program removes files with unlink(2): this program's own is the one
// those calls reach.
extern "C" int unlink(const char* path) noexcept {
    if (scenario::isRefused(path)) {
        ++scenario::refusals;
        errno = EBUSY;
        return -1;
    }
    // Asks the kernel directly, since calling unlink here would recurse; failures still set errno.
    return static_cast<int>(syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}
