// How the file dialogs turn what the user typed into a path, and which paths
// they refuse. Paths are Windows paths; the file system is reached through the
// same mapping the program's POSIX stand-in uses (backslash to slash).
#pragma once

#include "winsim/records.h"

#include <optional>
#include <string>
#include <string_view>

namespace winsim {

// A name without a folder is taken in the initial folder (or the current
// directory without one); with a default extension, a name without an
// extension gets it. The result is a full path.
std::string chosenPath(std::string_view typed, std::string_view initialDir,
                       std::string_view defaultExtension);

// Why the dialog would not accept the path and stay open, if it would not.
std::optional<Refusal> refusalOf(std::string_view path, DWORD flags, bool save,
                                 bool confirmOverwrite);

// Units from the start of the path to its last element, and to its extension
// (as nFileOffset and nFileExtension give them).
std::size_t fileOffsetOf(std::u16string_view path);
std::size_t extensionOffsetOf(std::u16string_view path);

// The folder of the path, where the dialog leaves the current directory.
std::string folderOf(std::string_view path);

std::string posixPathOf(std::string_view windowsPath);

} // namespace winsim
