// Creating a new file in the Windows backend; replacing one is the save's
// (save.cpp over windows/save_steps.cpp).
#include "store/device_names.h"
#include "store/windows/support.h"

FsStatus fsCreateNewFile(std::string_view path, std::string_view bytes) {
    return withWidePath(path, FsStep::open, [&](const std::wstring& wide) -> FsStatus {
        const std::wstring target = systemPath(wide);
        if (refusesNewName(path) && GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
            isMissing(GetLastError())) {
            return fsFailure(FsStep::open, errorInvalidName);
        }
        const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return lastFailure(FsStep::open);
        }
        FsStatus status = writeAll(file, bytes);
        if (status.ok) {
            status = flushAndClose(file);
        } else {
            CloseHandle(file);
        }
        if (!status.ok) {
            // The file did not stand here before; a half-written one must not stay.
            DeleteFileW(target.c_str());
        }
        return status;
    });
}
