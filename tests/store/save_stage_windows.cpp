#include "save_stage_windows.h"

#include "windows_files.h"

#include "store/windows/support.h"

namespace store_test {
namespace {

SaveRecorder* recording = nullptr;

HANDLE WINAPI recordedCreateFile(LPCWSTR path, DWORD access, DWORD sharing,
                                 LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                 HANDLE model) {
    if (disposition == OPEN_EXISTING && recording->refuseOpen) {
        if (const std::optional<DWORD> refusal = recording->refuseOpen(path, access)) {
            SetLastError(*refusal);
            return INVALID_HANDLE_VALUE;
        }
    }
    const HANDLE file = CreateFileW(path, access, sharing, security, disposition, flags, model);
    // Taken before the record is added, since growing the vector may allocate and change the
    // thread's last error, which the caller may read.
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE && disposition == CREATE_NEW) {
        recording->made.push_back({path, flags});
    }
    SetLastError(error);
    return file;
}

BOOL WINAPI recordedWrite(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written,
                          LPOVERLAPPED overlapped) {
    if (recording->stageWrite) {
        if (const auto answer = recording->stageWrite(finalPathOf(file), count)) {
            if (answer->error != 0) {
                SetLastError(answer->error);
                return FALSE;
            }
            // Makes a short write: asked for 10 bytes with 4 allowed, the system writes 4 and
            // reports 4 in `written`. Allowing more than was asked changes nothing.
            count = std::min(count, answer->allowed);
        }
    }
    return WriteFile(file, bytes, count, written, overlapped);
}

BOOL WINAPI recordedFlush(HANDLE file) {
    recording->flushed.push_back(finalPathOf(file));
    return FlushFileBuffers(file);
}

BOOL WINAPI recordedDelete(LPCWSTR path) {
    // Noted before the attempt, while the bytes can still be read, so refused removals are listed
    // too: with `refusedRemovals` at 2, a third try deletes the file and leaves three records.
    recording->removed.push_back({path, bytesAt(path), false, recording->flushed.size()});
    if (recording->refusedRemovals > 0) {
        --recording->refusedRemovals;
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return DeleteFileW(path);
}

BOOL WINAPI recordedDeleteByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                   DWORD size) {
    // Other kinds of information, and a disposition that clears the delete mark, pass through
    // unrecorded.
    if (kind == FileDispositionInfo &&
        static_cast<const FILE_DISPOSITION_INFO*>(information)->DeleteFile) {
        recording->removed.push_back(
            {finalPathOf(file), bytesThrough(file), true, recording->flushed.size()});
    }
    return SetFileInformationByHandle(file, kind, information, size);
}

// The seams as the system gives them, put back when the recorder goes.
struct SystemSeams {
    decltype(createFileForSave) create = createFileForSave;
    decltype(writeFileForSave) write = writeFileForSave;
    decltype(flushForSave) flush = flushForSave;
    decltype(deleteFileForSave) remove = deleteFileForSave;
    decltype(deleteByHandleForSave) removeThroughHandle = deleteByHandleForSave;
};
SystemSeams systemSeams;

} // namespace

SaveRecorder::SaveRecorder() {
    recording = this;
    systemSeams = SystemSeams{};
    createFileForSave = recordedCreateFile;
    writeFileForSave = recordedWrite;
    flushForSave = recordedFlush;
    deleteFileForSave = recordedDelete;
    deleteByHandleForSave = recordedDeleteByHandle;
}

SaveRecorder::~SaveRecorder() {
    createFileForSave = systemSeams.create;
    writeFileForSave = systemSeams.write;
    flushForSave = systemSeams.flush;
    deleteFileForSave = systemSeams.remove;
    deleteByHandleForSave = systemSeams.removeThroughHandle;
    recording = nullptr;
}

std::vector<std::wstring> SaveRecorder::keptCopies() const {
    std::vector<std::wstring> copies;
    for (const MadeRecord& file : made) {
        if (isKeptCopyPath(file.path)) {
            copies.push_back(file.path);
        }
    }
    return copies;
}

bool isKeptCopyPath(const std::wstring& path) {
    return path.ends_with(L".bak");
}

} // namespace store_test
