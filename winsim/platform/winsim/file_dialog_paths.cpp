/*
 * Turns a typed name into a Windows path, decides whether a dialog must refuse it, and measures
 * where its parts begin. chosenPath comes first, since refusalOf tests the finished path,
 * extension included. Text keeps its backslashes throughout; posixPathOf converts a copy only when
 * the file system is asked. Both kinds of slash separate elements everywhere.
 */
#include "winsim/file_dialog_paths.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace winsim {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// A leading separator or a drive letter with a colon is enough. The cast matters because isalpha
// is undefined for negative char values.
bool isAbsolute(std::string_view path) {
    return (!path.empty() && isSeparator(path[0])) ||
           (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) &&
            path[1] == ':');
}

std::size_t lastSeparator(std::string_view path) {
    return path.find_last_of("\\/");
}

std::string_view lastElement(std::string_view path) {
    const std::size_t separator = lastSeparator(path);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string currentDirectory() {
    std::error_code ignored;
    return std::filesystem::current_path(ignored).string();
}

// Trailing separators are dropped first, so "C:\docs\" and "a.txt" meet with a single backslash.
std::string joined(std::string_view folder, std::string_view name) {
    while (!folder.empty() && isSeparator(folder.back())) {
        folder.remove_suffix(1);
    }
    return std::string(folder) + "\\" + std::string(name);
}

} // namespace

std::string posixPathOf(std::string_view windowsPath) {
    std::string path(windowsPath);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

std::string chosenPath(std::string_view typed, std::string_view initialDir,
                       std::string_view defaultExtension) {
    std::string path(typed);
    if (!isAbsolute(typed)) {
        std::string folder = initialDir.empty() ? currentDirectory() : std::string(initialDir);
        // A relative initial folder is itself taken from the current directory.
        if (!isAbsolute(folder)) {
            folder = joined(currentDirectory(), folder);
        }
        path = joined(folder, typed);
    }
    // Only the last element is searched, so a dot in a folder name does not count: "C:\v1.2\notes"
    // with "txt" becomes "C:\v1.2\notes.txt". A name ending in a dot gets nothing added.
    if (!defaultExtension.empty() && lastElement(path).find('.') == std::string_view::npos) {
        path += "." + std::string(defaultExtension);
    }
    return path;
}

std::string folderOf(std::string_view path) {
    const std::size_t separator = lastSeparator(path);
    return separator == std::string_view::npos ? std::string()
                                               : std::string(path.substr(0, separator));
}

// The order of the tests picks the reason given: a missing folder is reported before a missing
// file. File system errors do not throw; they read as "not there".
std::optional<Refusal> refusalOf(std::string_view path, DWORD flags, bool save,
                                 bool confirmOverwrite) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path file(posixPathOf(path));
    const std::string folder = folderOf(path);
    if (fs::is_directory(file, ignored)) {
        return Refusal::isFolder; // the dialog opens the folder instead
    }
    const bool fileMustExist = (flags & OFN_FILEMUSTEXIST) != 0;
    // OFN_FILEMUSTEXIST implies the folder check too. A path without a separator has no folder to
    // check.
    if ((fileMustExist || (flags & OFN_PATHMUSTEXIST) != 0) && !folder.empty() &&
        !fs::is_directory(fs::path(posixPathOf(folder)), ignored)) {
        return Refusal::folderMissing;
    }
    const bool exists = fs::exists(file, ignored);
    if (fileMustExist && !exists) {
        return Refusal::fileMissing;
    }
    if (save && (flags & OFN_OVERWRITEPROMPT) != 0 && exists && !confirmOverwrite) {
        return Refusal::replaceDeclined;
    }
    return std::nullopt;
}

std::size_t fileOffsetOf(std::u16string_view path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? 0 : separator + 1;
}

// In "C:\a.txt" the result is 5, the unit after the dot. In "C:\a.b\file" the last dot lies before
// the file name, so the result is the length, 11. A path ending in a dot gives 0.
std::size_t extensionOffsetOf(std::u16string_view path) {
    const std::size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string_view::npos || dot < fileOffsetOf(path)) {
        return path.size(); // no extension: the offset of the terminating zero
    }
    return dot + 1 == path.size() ? 0 : dot + 1;
}

} // namespace winsim
