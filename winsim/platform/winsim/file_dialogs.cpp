// GetOpenFileNameW and GetSaveFileNameW: modal dialogs answered by whoever
// drives the desktop, recording the whole OPENFILENAMEW as the program passed it.
#include "winsim/driver.h"
#include "winsim/file_dialog_paths.h"
#include "winsim/modal.h"
#include "winsim/procedures.h"
#include "winsim/system_constants.h"
#include "winsim/units.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace winsim {

namespace {

// A filter list runs to its double zero; a list without one is not read past this.
constexpr std::size_t longestFilter = 1 << 16;

std::u16string filterBlock(const WCHAR* filter) {
    std::u16string block;
    if (filter == nullptr) {
        return block;
    }
    for (std::size_t i = 0; i < longestFilter; ++i) {
        block.push_back(filter[i]);
        if (filter[i] == u'\0' && i > 0 && filter[i - 1] == u'\0') {
            break;
        }
    }
    return block;
}

std::string initialFileOf(const OPENFILENAMEW& dialog) {
    if (dialog.lpstrFile == nullptr) {
        return {};
    }
    const WCHAR* end = std::find(dialog.lpstrFile, dialog.lpstrFile + dialog.nMaxFile, u'\0');
    return toUtf8(std::u16string_view(dialog.lpstrFile, std::size_t(end - dialog.lpstrFile)));
}

enum class DialogKind { open, save };

FileDialogRecord recordOf(const OPENFILENAMEW& dialog, DialogKind kind) {
    FileDialogRecord record{};
    record.save = kind == DialogKind::save;
    record.structSize = dialog.lStructSize;
    record.owner = dialog.hwndOwner;
    record.filter = filterBlock(dialog.lpstrFilter);
    record.filterIndex = dialog.nFilterIndex;
    record.initialFile = initialFileOf(dialog);
    record.maxFile = dialog.nMaxFile;
    record.initialDir = toUtf8(unitsOf(dialog.lpstrInitialDir));
    record.titleIsNull = dialog.lpstrTitle == nullptr;
    record.flags = dialog.Flags;
    record.defExt = toUtf8(unitsOf(dialog.lpstrDefExt));
    return record;
}

bool usable(const OPENFILENAMEW& dialog) {
    const bool knownSize = dialog.lStructSize == OPENFILENAME_SIZE_FULL ||
                           dialog.lStructSize == OPENFILENAME_SIZE_VERSION_400;
    return knownSize && dialog.lpstrFile != nullptr && dialog.nMaxFile > 0 &&
           (dialog.hwndOwner == nullptr || findWindow(dialog.hwndOwner) != nullptr);
}

// Writes the chosen path as the dialog does; a path that does not fit fails
// the call, leaving the size it would need in the buffer's first unit.
bool deliver(OPENFILENAMEW& dialog, const std::string& path) {
    const std::u16string units = fromUtf8(path);
    if (units.size() + 1 > dialog.nMaxFile || desktop().faults.chosenPathsTooLong) {
        dialog.lpstrFile[0] = static_cast<WCHAR>(std::min<std::size_t>(units.size() + 1, 0xFFFF));
        return false;
    }
    copyOut(units, dialog.lpstrFile, dialog.nMaxFile);
    dialog.nFileOffset = static_cast<WORD>(fileOffsetOf(units));
    dialog.nFileExtension = static_cast<WORD>(extensionOffsetOf(units));
    if (dialog.lpstrFileTitle != nullptr && dialog.nMaxFileTitle > 0) {
        copyOut(std::u16string_view(units).substr(dialog.nFileOffset), dialog.lpstrFileTitle,
                dialog.nMaxFileTitle);
    }
    // Without OFN_NOCHANGEDIR the dialog leaves the process in the chosen folder.
    if ((dialog.Flags & OFN_NOCHANGEDIR) == 0) {
        std::error_code ignored;
        std::filesystem::current_path(posixPathOf(folderOf(path)), ignored);
    }
    return true;
}

BOOL runFileDialog(OPENFILENAMEW* dialog, DialogKind kind) {
    if (dialog == nullptr) {
        return 0;
    }
    auto& d = desktop();
    d.dialogError = 0; // a cancelled dialog leaves no error
    d.fileDialogs.push_back(recordOf(*dialog, kind));
    const std::size_t index = d.fileDialogs.size() - 1;
    if (!usable(*dialog)) {
        d.fileDialogs[index].shown = false;
        d.dialogError = CDERR_INITIALIZATION;
        return 0;
    }
    if (d.runEnded) {
        return 0; // once the run is over, dialogs close unseen
    }
    ModalWindow shown(findWindow(dialog->hwndOwner));
    for (;;) {
        auto answer = driver().answerFileDialog(d.fileDialogs[index]);
        if (!answer) {
            return 0;
        }
        const FileDialogRecord& record = d.fileDialogs[index];
        const std::string path = chosenPath(answer->nameOrPath, record.initialDir, record.defExt);
        if (auto refusal = refusalOf(path, dialog->Flags, record.save, answer->confirmOverwrite)) {
            d.fileDialogs[index].refused.push_back({path, *refusal});
            continue; // the dialog stays open for the next answer
        }
        if (!deliver(*dialog, path)) {
            d.dialogError = FNERR_BUFFERTOOSMALL;
            return 0;
        }
        d.fileDialogs[index].result = path;
        return 1;
    }
}

} // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* dialog) {
    return runFileDialog(dialog, DialogKind::open);
}

BOOL GetSaveFileNameW(OPENFILENAMEW* dialog) {
    return runFileDialog(dialog, DialogKind::save);
}

DWORD CommDlgExtendedError() {
    return desktop().dialogError;
}

} // namespace winsim
