/*
 * Gives access to the desktop's records and words them for messages. The lists are returned by
 * reference, so they show later entries too, and a new entry may move the earlier ones.
 */
#include "winsim/records.h"

#include "winsim/desktop.h"

#include <cstdio>

namespace winsim {

const std::vector<MessageBoxRecord>& messageBoxes() {
    return desktop().messageBoxes;
}

const std::vector<FileDialogRecord>& fileDialogs() {
    return desktop().fileDialogs;
}

std::string flagsText(UINT flags) {
    // A 32-bit value needs at most 11 characters: the prefix, eight digits and the zero.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", flags);
    return text;
}

std::string describe(const MessageBoxRecord& box) {
    return "a message box with caption \"" + box.caption + "\", text \"" + box.text +
           "\" and flags " + flagsText(box.flags);
}

std::string describe(const FileDialogRecord& dialog) {
    return std::string(dialog.save ? "a Save As dialog" : "an Open dialog") + " (folder \"" +
           dialog.initialDir + "\", file name \"" + dialog.initialFile + "\")";
}

} // namespace winsim
