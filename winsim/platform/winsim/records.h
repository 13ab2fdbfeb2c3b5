// What the simulated platform keeps of the program's calls for a test to look
// at afterwards: each message box and file dialog as the program asked for it
// and how it ended, and the latest text handed to SetWindowTextW.
#pragma once

#include "shell/winapi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace winsim {

struct MessageBoxRecord {
    HWND owner;
    std::string text, caption;
    UINT flags;
    int answer;
    HCURSOR cursor = nullptr; // the cursor showing when the box appeared
};

// Why a file dialog would not take a path and stayed open.
enum class Refusal { fileMissing, folderMissing, isFolder, replaceDeclined };

// An answer the dialog did not accept; the dialog stayed open.
struct RefusedAnswer {
    std::string path;
    Refusal reason;
};

struct FileDialogRecord {
    bool save;
    DWORD structSize;
    HWND owner;
    std::u16string filter; // the whole block with its inner zeros, up to and including the final
                           // double zero
    DWORD filterIndex;
    std::string initialFile; // lpstrFile on entry, UTF-8 up to its first zero
    DWORD maxFile;
    std::string initialDir; // "" when null
    bool titleIsNull;
    DWORD flags;
    std::string defExt;                 // "" when null
    std::string result;                 // the chosen path; "" when cancelled or failed
    std::vector<RefusedAnswer> refused; // answers refused before the final one
    bool shown = true;                  // false when the record was unusable and no dialog appeared
};

// What the latest SetWindowTextW was handed: a null text or the units up to
// the zero. Only the first units are kept, so setting a whole large note
// costs no second copy.
struct SetWindowTextRecord {
    HWND window = nullptr;
    bool textWasNull = false;
    HCURSOR cursor = nullptr; // the cursor showing when the text was set
    std::u16string text;      // at most the first recordedUnits units
    static constexpr std::size_t recordedUnits = 4096;
};

// The boxes and dialogs of this desktop, in the order they were shown.
const std::vector<MessageBoxRecord>& messageBoxes();
const std::vector<FileDialogRecord>& fileDialogs();

const SetWindowTextRecord& lastSetWindowTextCall();
// How many times SetWindowTextW has been called for this window.
std::size_t setWindowTextCount(HWND window);

// The cursor showing now, and every cursor SetCursor was given, in order.
HCURSOR currentCursor();
const std::vector<HCURSOR>& cursorsSet();
// The system's cursor with this id (IDC_ARROW, IDC_WAIT), as LoadCursorW gives it.
HCURSOR systemCursor(std::uintptr_t id);

// For failure messages: `a message box with caption "...", text "..." and
// flags 0x23`, `a Save As dialog (folder "...", file name "...")`.
std::string describe(const MessageBoxRecord& box);
std::string describe(const FileDialogRecord& dialog);
std::string flagsText(UINT flags); // "0x23"

} // namespace winsim
