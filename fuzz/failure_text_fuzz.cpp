// Failure descriptions: "<step> <path>: <message>", the path exactly as
// passed, whatever bytes it and the message hold; a save's failure text ends
// with the kept copy's path, exactly as given, when there is one.
#include "store/failure_texts.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

// One row a step the user can meet, with its word; a new step joins here.
struct StepWord {
    FsStep step;
    const char* word;
};
const StepWord stepWords[] = {{FsStep::open, "open"},
                              {FsStep::read, "read"},
                              {FsStep::write, "write"},
                              {FsStep::close, "close"},
                              {FsStep::remove, "remove"}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const StepWord& which = stepWords[data[0] % std::size(stepWords)];
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t split = rest.size() * data[1] / 256;
    const std::string_view path = rest.substr(0, split);
    const std::string_view message = rest.substr(split);

    const FsStatus status = fsFailureText(which.step, message);
    const std::string expected =
        std::string(which.word) + " " + std::string(path) + ": " + std::string(message);
    if (describeFailure(status, path) != expected) {
        std::abort();
    }
    FsStatus kept = status;
    kept.keptCopy = std::string(message);
    const std::string text = writeFailureText(kept, path);
    if (message.empty() ? text != writeFailureText(status, path)
                        : !text.starts_with(writeFailureText(status, path)) ||
                              !text.ends_with("\n" + std::string(message))) {
        std::abort();
    }
    // The system's messages never end in a line break and are never empty.
    const std::string system = systemMessage(static_cast<std::uint32_t>(data[1]) * 7);
    if (system.empty() || system.back() == '\n' || system.back() == '\r') {
        std::abort();
    }
    return 0;
}
