#include "store/fs.h"

FsStatus fsFailure(FsStep step, std::uint32_t code) {
    return FsStatus{false, step, code, systemMessage(code), false, {}};
}

FsStatus fsFailureText(FsStep step, std::string_view message) {
    return FsStatus{false, step, 0, std::string(message), false, {}};
}
