// What the POSIX stand-in's files share: path mapping, the owner-bit checks
// that stand in for Windows' read-only attribute, and errno to Windows codes.
#pragma once

#include "store/fs.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

constexpr mode_t newFileMode = 0644;

struct SaveFile;

// The file descriptor a save's file is held by.
int descriptor(const SaveFile& file);

// Backslashes become slashes.
std::string toPosixPath(std::string_view path);
std::string parentOf(const std::string& posixPath);
bool isFolder(const std::string& posixPath);
// Whether something stands at the path without the owner's `bit`.
bool ownerLacks(const std::string& posixPath, mode_t bit);
// The Windows code for errno `err` met at the path.
std::uint32_t windowsCode(int err, const std::string& posixPath);
FsStatus errnoFailure(FsStep step, int err, const std::string& posixPath);
// Writes every byte, or names why not (a write that took none of them and
// named no error has no code).
FsStatus writeAll(int fd, std::string_view bytes, const std::string& posixPath);
// The write(2) writeAll calls, unless a test puts another in its place.
extern ssize_t (*writeForSave)(int fd, const void* bytes, std::size_t count);
// The flock(2) fsHoldFile takes a mark with, likewise.
extern int (*lockForHold)(int fd, int operation);
// Whether the file at the path counts as encrypted, as Windows marks a file
// EFS encrypts. The stand-in encrypts nothing, so none does, unless a test
// puts another answer in its place (a note in a folder Windows encrypts).
extern bool (*encryptedForStandIn)(const std::string& posixPath);
// One read(2) of at most `wanted` bytes, tried again when a signal cut it
// short: the count read (0 at the end), or nothing on a failed read, with its
// errno in `readError`.
std::optional<std::size_t> readSomeOf(int fd, char* into, std::size_t wanted, int& readError);
// Reads from the descriptor's position to the end of its file, `sizeHint`
// bytes expected; false on a failed read, with its errno in `readError`.
bool readDescriptorToEnd(int fd, std::size_t sizeHint, std::string& bytes, int& readError);
// Flushes to the device, then closes; the descriptor is closed either way. A
// failed flush is a failed write: the bytes may not be on the device.
FsStatus syncAndClose(int fd, const std::string& posixPath);
