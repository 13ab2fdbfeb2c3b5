#include "store/fs.h"

namespace {

std::string_view stepWord(FsStep step) {
    switch (step) {
    case FsStep::none: return "";
    case FsStep::open: return "open";
    case FsStep::read: return "read";
    case FsStep::write: return "write";
    case FsStep::close: return "close";
    case FsStep::remove: return "remove";
    case FsStep::list: return "list";
    case FsStep::create: return "create";
    case FsStep::attributes: return "attributes";
    }
    return "";
}

} // namespace

FsStatus fsFailure(FsStep step, std::uint32_t code) {
    return FsStatus{false, step, code, systemMessage(code), false};
}

FsStatus fsFailureText(FsStep step, std::string_view message) {
    return FsStatus{false, step, 0, std::string(message), false};
}

std::string describeFailure(const FsStatus& status, std::string_view path) {
    if (status.standsAlone) {
        return status.message;
    }
    std::string description(stepWord(status.step));
    description += ' ';
    description += path;
    description += ": ";
    description += status.message;
    return description;
}
