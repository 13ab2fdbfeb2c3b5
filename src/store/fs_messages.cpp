/*
 * Two independent lookups turn a Windows error code into text: a search through a fixed table of
 * known messages, and a numbered text that works for any code. Neither calls the other.
 * systemMessage in the POSIX backend joins them, asking the table first and building the numbered
 * text only when the table gives nothing.
 */
#include "store/fs_messages.h"

#include "store/fs.h"

#include <array>
#include <utility>

namespace {

// Word for word as FormatMessageW gives them in US English, without the
// trailing CR LF.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 19> messages{{
    {errorInvalidFunction, "Incorrect function."},
    {errorFileNotFound, "The system cannot find the file specified."},
    {errorPathNotFound, "The system cannot find the path specified."},
    {errorTooManyOpenFiles, "The system cannot open the file."},
    {errorAccessDenied, "Access is denied."},
    {errorNotEnoughMemory, "Not enough memory resources are available to process this command."},
    {errorNotSameDevice, "The system cannot move the file to a different disk drive."},
    {errorWriteProtect, "The media is write protected."},
    {errorSharingViolation,
     "The process cannot access the file because it is being used by another process."},
    {errorFileExists, "The file exists."},
    {errorInvalidParameter, "The parameter is incorrect."},
    {errorDiskFull, "There is not enough space on the disk."},
    {errorInvalidName, "The filename, directory name, or volume label syntax is incorrect."},
    {errorDirNotEmpty, "The directory is not empty."},
    {errorAlreadyExists, "Cannot create a file when that file already exists."},
    {errorFilenameTooLong, "The filename or extension is too long."},
    {errorIoDevice, "The request could not be performed because of an I/O device error."},
    {errorBadNetpath, "The network path was not found."},
    {errorCantResolveFilename, "The name of the file cannot be resolved by the system."},
}};

} // namespace

std::optional<std::string_view> standardMessage(std::uint32_t code) {
    for (const auto& [known, message] : messages) {
        if (known == code) {
            // The view points into a string literal of the table, so it stays valid for the whole
            // run and nobody has to free it.
            return message;
        }
    }
    // Codes 665 and 1176 have constants in fs.h but no row above, so they end here and
    // systemMessage shows 665 as "winapi error #665".
    return std::nullopt;
}

std::string fallbackMessage(std::uint32_t code) {
    return "winapi error #" + std::to_string(code);
}
