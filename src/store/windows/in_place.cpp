// Writing a note where it stands, in the Windows backend (save_steps.h):
// opening it, reading its old text, and rewriting it.
#include "store/save_steps.h"
#include "store/windows/support.h"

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

// GENERIC_READ and GENERIC_WRITE each take READ_CONTROL with them, which a
// note's rules may refuse while letting its text be read and written: then
// the note is asked for its text alone.
constexpr DWORD textAccess = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA |
                             FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;

} // namespace

OpenedFile openNoteInPlace(const std::string& path) {
    OpenedFile opened;
    const std::optional<std::wstring> wide = systemFormOf(path);
    if (!wide) {
        opened.status = fsFailure(FsStep::open, errorInvalidName);
        return opened;
    }
    // Sharing read and write lets this work beside a program that shares them.
    const auto open = [&](DWORD access) {
        return createFileForSave(wide->c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE file = open(GENERIC_READ | GENERIC_WRITE);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        file = open(textAccess);
    }
    if (file == INVALID_HANDLE_VALUE) {
        opened.status = lastFailure(FsStep::open);
        return opened;
    }
    opened.file.path = path;
    opened.file.handle = reinterpret_cast<std::intptr_t>(file);
    return opened;
}

FsContent readSaveFile(const SaveFile& file) {
    FsContent content;
    const HANDLE handle = handleOf(file);
    LARGE_INTEGER size{};
    if (!rewind(handle) || !GetFileSizeEx(handle, &size)) {
        content.status = lastFailure(FsStep::read);
        return content;
    }
    FsStatus failure;
    const bool whole =
        readHandleToEnd(handle, static_cast<std::size_t>(size.QuadPart), content.bytes, failure);
    if (!whole) {
        content.status = failure;
    }
    return content;
}

FsStatus rewriteInPlace(const SaveFile& file, std::string_view bytes) {
    const HANDLE handle = handleOf(file);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        return lastFailure(FsStep::write);
    }
    const auto oldLength = static_cast<std::size_t>(size.QuadPart);
    if (bytes.size() > oldLength) {
        const std::optional<std::wstring> wide = toWide(file.path);
        if (wide && volumeLacksRoom(*wide, bytes.size() - oldLength)) {
            return fsFailure(FsStep::write, ERROR_DISK_FULL);
        }
        if (!setLength(handle, bytes.size())) {
            return lastFailure(FsStep::write);
        }
    }
    if (!rewind(handle)) {
        return lastFailure(FsStep::write);
    }
    const FsStatus written = writeAll(handle, bytes);
    if (!written.ok) {
        return written;
    }
    if (bytes.size() < oldLength && !setLength(handle, bytes.size())) {
        return lastFailure(FsStep::write);
    }
    if (!flushForSave(handle)) {
        return lastFailure(FsStep::write);
    }
    return {};
}
