// Writing a note where it stands, for a note the user may write but whose
// folder refuses the temporary file, or which another program lets be
// written but not moved. The old text is kept whole as long as it can be:
// the room the new text needs is checked and taken before any byte changes
// (a full disk refuses the save here, with the note as it was), then the new
// text is written from the start, the note cut to its length and stored on
// the device. Only a failure partway through the writing itself (a device
// error, or the power) can leave a mix of old and new text.
#include "store/fs_windows_support.h"

namespace {

bool setLength(HANDLE file, std::size_t length) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool rewind(HANDLE file) {
    return SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0;
}

// Whether the volume lacks room for `growth` more bytes; a volume that
// cannot tell is left to the growing of the file itself to refuse.
bool volumeLacksRoom(const std::wstring& path, std::size_t growth) {
    ULARGE_INTEGER available{};
    std::wstring folder = systemPath(parentOf(path));
    if (folder.back() != L'\\') {
        folder.push_back(L'\\');
    }
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) {
        return false;
    }
    return available.QuadPart < growth;
}

FsStatus failAndClose(HANDLE file, FsStatus failure) {
    CloseHandle(file);
    return failure;
}

} // namespace

std::optional<FsStatus> tryWriteInPlace(const std::wstring& path, std::string_view bytes) {
    // Sharing read and write lets this work beside a program that shares them.
    const HANDLE file =
        CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        return failAndClose(file, lastFailure(FsStep::write));
    }
    const auto oldLength = static_cast<std::size_t>(size.QuadPart);
    if (bytes.size() > oldLength) {
        if (volumeLacksRoom(path, bytes.size() - oldLength)) {
            return failAndClose(file, fsFailure(FsStep::write, ERROR_DISK_FULL));
        }
        if (!setLength(file, bytes.size())) {
            return failAndClose(file, lastFailure(FsStep::write));
        }
    }
    if (!rewind(file)) {
        return failAndClose(file, lastFailure(FsStep::write));
    }
    const FsStatus written = writeAll(file, bytes);
    if (!written.ok) {
        return failAndClose(file, written);
    }
    if (bytes.size() < oldLength && !setLength(file, bytes.size())) {
        return failAndClose(file, lastFailure(FsStep::write));
    }
    return flushAndClose(file);
}
