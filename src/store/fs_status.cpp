/*
 * Builds the failed statuses: from a system code with its message, or from a plain text with code
 * 0.
 */
#include "store/fs.h"

FsStatus fsFailure(FsStep step, std::uint32_t code) {
    return FsStatus{false, step, code, systemMessage(code), {}};
}

FsStatus fsFailureText(FsStep step, std::string_view message) {
    return FsStatus{false, step, 0, std::string(message), {}};
}

FsStatus fsNothingWritten() {
    return fsFailureText(FsStep::write, "The system wrote none of the bytes and named no error.");
}
