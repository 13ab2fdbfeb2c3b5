/*
 * Composes the failure messages shown for notes and recovery, and recognises a finished message
 * again by its beginning. The texts built here open with a heading from firstLineOf, and most
 * continue with describeFailure's line of step, path and system message. failureKindOf compares a
 * text's start with failureHeadings, so nothing may be put before the heading.
 */
#include "store/failure_texts.h"

namespace {

constexpr std::string_view readFailurePrefix = firstLineOf(FailureKind::open);
constexpr std::string_view writeFailurePrefix = firstLineOf(FailureKind::save);
constexpr std::string_view deleteFailurePrefix = firstLineOf(FailureKind::remove);
constexpr std::string_view recoveryOffPrefix = firstLineOf(FailureKind::recoveryOff);
constexpr std::string_view recoveryOffAdvice = "\n\nSave your work to keep it.";
constexpr std::string_view keptCopyPrefix =
    "\n\nThe note may hold only part of the new text. Its old text is kept in:\n";
constexpr std::string_view zeroByteMessage = "The file holds a zero byte and is not UTF-8 text.";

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
    // Reached only by a value outside the listed steps; without a default label, compilers can
    // warn when a new step is not handled.
    return "";
}

} // namespace

std::optional<FailureKind> failureKindOf(std::string_view text) {
    for (const FailureHeading& heading : failureHeadings) {
        // substr stops at the end of a shorter text, which then simply fails to match. The first
        // match wins, so a heading that begins like a longer one must come after it.
        if (text.substr(0, heading.firstLine.size()) == heading.firstLine) {
            return heading.kind;
        }
    }
    return std::nullopt;
}

// A failed open of "a.txt" reads "open a.txt: " and then the message; FsStep::none leaves the step
// word empty, so the line starts with a blank.
std::string describeFailure(const FsStatus& status, std::string_view path) {
    std::string description(stepWord(status.step));
    description += ' ';
    description += path;
    description += ": ";
    description += status.message;
    return description;
}

std::string readFailureText(const FsStatus& status, std::string_view path) {
    return std::string(readFailurePrefix) + describeFailure(status, path);
}

std::string writeFailureText(const FsStatus& status, std::string_view path) {
    std::string text = std::string(writeFailurePrefix) + describeFailure(status, path);
    // An empty keptCopy means there is no old text to point to, and the paragraph is left out.
    if (!status.keptCopy.empty()) {
        text += keptCopyPrefix;
        text += status.keptCopy;
    }
    return text;
}

std::string deleteFailureText(const FsStatus& status, std::string_view path) {
    // Clearing the read-only mark is part of the removal to the user.
    FsStatus asRemove = status;
    // Changed on a copy, so a failure at the attributes step reads "remove a.txt: ..." while the
    // caller's status keeps its real step.
    asRemove.step = FsStep::remove;
    return std::string(deleteFailurePrefix) + describeFailure(asRemove, path);
}

// Returns a status, not a finished text, so it can pass through readFailureText like a system
// failure.
FsStatus zeroByteRefusal() {
    return fsFailureText(FsStep::read, zeroByteMessage);
}

std::string outOfMemoryReadText(std::string_view path) {
    return readFailureText(fsFailure(FsStep::read, errorNotEnoughMemory), path);
}

std::string outOfMemoryWriteText(std::string_view path, std::string_view keptCopy) {
    FsStatus outOfMemory = fsFailure(FsStep::write, errorNotEnoughMemory);
    // Must be set before writeFailureText runs, which reads it to name the kept copy.
    outOfMemory.keptCopy = keptCopy;
    return writeFailureText(outOfMemory, path);
}

// No step or path is given here, only heading and system message; a purpose other than open gets
// the save heading.
std::string pathTooLongText(DialogPurpose purpose) {
    const std::string_view prefix =
        purpose == DialogPurpose::open ? readFailurePrefix : writeFailurePrefix;
    return std::string(prefix) + systemMessage(errorFilenameTooLong);
}

std::string recoveryOffText(const FsStatus& status, std::string_view folder) {
    return std::string(recoveryOffPrefix) + describeFailure(status, folder) +
           std::string(recoveryOffAdvice);
}
