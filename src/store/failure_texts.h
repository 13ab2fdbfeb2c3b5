// Every failure text the user sees, and the rule their descriptions follow:
// "<operation> <path>: <message>", the operation word naming the step that
// failed ("open" when the file cannot be opened or created, "read", "write",
// "close", "remove"). Flows show these texts; none is built anywhere else.
#pragma once

#include "store/fs.h"

#include <string>
#include <string_view>

// "<step> <path>: <message>".
std::string describeFailure(const FsStatus& status, std::string_view path);

// "Could not open file:\n" + the description of a failed read.
std::string readFailureText(const FsStatus& status, std::string_view path);
// "Could not save file:\n" + the description of a failed write; when the
// save left the note's old text in a kept copy, where that copy is.
std::string writeFailureText(const FsStatus& status, std::string_view path);
// "Could not delete file:\n" + the description, whatever the step, as "remove".
std::string deleteFailureText(const FsStatus& status, std::string_view path);

// A note's bytes with a zero byte have no form in the editor.
FsStatus zeroByteRefusal();

// Memory ran out on the way between the file and the editor.
std::string outOfMemoryReadText(std::string_view path);
// `keptCopy`, when not empty, is where the save left the note's old text.
std::string outOfMemoryWriteText(std::string_view path, std::string_view keptCopy = {});

// A file dialog could not hand back the chosen path: there is no path to name.
enum class DialogPurpose { open, save };
std::string pathTooLongText(DialogPurpose purpose);

// The recovery folder cannot be made or written: unsaved text is not kept
// for after a crash, and the user is told so once.
std::string recoveryOffText(const FsStatus& status, std::string_view folder);
