#include "shell/dialogs.h"

#include "shell/modal.h"
#include "text/utf.h"

#include <algorithm>

namespace {

using namespace std::string_view_literals;

// Pairs of description and pattern, each closed by a zero, the list by one more.
constexpr std::string_view openFilter =
    "Text Files (*.md;*.txt)\0*.md;*.txt\0All Files (*.*)\0*.*\0\0"sv;
constexpr std::string_view saveFilter =
    "Markdown (*.md)\0*.md\0Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0\0"sv;

// Room for the longest path the system takes (the extended-length limit), so
// a file in a deep folder comes back whole.
constexpr DWORD fileBufferUnits = 32768;

// The ordinary conversion refuses zero characters, so a filter list is
// converted piece by piece with its zeros kept.
std::u16string filterList(std::string_view list) {
    std::u16string units;
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t zero = list.find('\0', start);
        units += utf8ToUtf16(list.substr(start, zero - start)).value_or(u"");
        units.push_back(u'\0');
        start = zero + 1;
    }
    return units;
}

FileChoice runDialog(BOOL (*show)(OPENFILENAMEW*), HWND owner, std::string_view initialFolder,
                     std::string_view filter, DWORD flags, std::u16string& fileBuffer,
                     const WCHAR* defaultExtension) {
    const std::u16string filterUnits = filterList(filter);
    const std::u16string initialDir = utf16str(initialFolder);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(OPENFILENAMEW);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filterUnits.c_str();
    ofn.nFilterIndex = 0;
    ofn.lpstrFile = fileBuffer.data();
    ofn.nMaxFile = fileBufferUnits;
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.Flags = flags;
    ofn.lpstrDefExt = defaultExtension;
    FileChoice choice;
    const ShowingModal showing;
    if (show(&ofn) == 0) {
        choice.pathTooLong = win::CommDlgExtendedError() == FNERR_BUFFERTOOSMALL;
        return choice;
    }
    choice.path = utf16ToUtf8(fileBuffer);
    return choice;
}

BOOL showOpen(OPENFILENAMEW* ofn) {
    return win::GetOpenFileNameW(ofn);
}
BOOL showSave(OPENFILENAMEW* ofn) {
    return win::GetSaveFileNameW(ofn);
}

} // namespace

FileChoice openFileDialog(HWND owner, std::string_view initialFolder) {
    std::u16string fileBuffer(fileBufferUnits, u'\0');
    return runDialog(showOpen, owner, initialFolder, openFilter,
                     OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, fileBuffer, nullptr);
}

FileChoice saveFileDialog(HWND owner, std::string_view initialFolder,
                          std::string_view proposedName) {
    std::u16string fileBuffer(fileBufferUnits, u'\0');
    const std::u16string name = utf8ToUtf16(proposedName).value_or(u"");
    // Leave room for the terminating zero the buffer always keeps.
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), fileBufferUnits - 1),
                fileBuffer.begin());
    return runDialog(showSave, owner, initialFolder, saveFilter,
                     OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, fileBuffer, u"md");
}
