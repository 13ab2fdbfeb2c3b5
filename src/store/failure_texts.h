// Every failure text the user sees, and the rule their descriptions follow:
// "<operation> <path>: <message>", the operation word naming the step that
// failed ("open" when the file cannot be opened or created, "read", "write",
// "close", "remove"). Flows show these texts; none is built anywhere else.
#pragma once

#include "store/fs.h"

#include <optional>
#include <string>
#include <string_view>

// The kinds of failure text, each told apart by its first line.
enum class FailureKind { open, save, remove, recoveryOff };

struct FailureHeading {
    FailureKind kind;
    std::string_view firstLine; // line break included
};

// Every kind with its first line: a new kind of failure text is a value of
// FailureKind and a row here, and whatever sorts the texts the program shows
// (the stress run, the tests) takes the kinds from this table.
inline constexpr FailureHeading failureHeadings[] = {
    {FailureKind::open, "Could not open file:\n"},
    {FailureKind::save, "Could not save file:\n"},
    {FailureKind::remove, "Could not delete file:\n"},
    {FailureKind::recoveryOff, "Unsaved text is not being kept for after a crash:\n"},
};

// The first line of a kind's text, for the texts' builders: a kind without
// its row does not compile.
consteval std::string_view firstLineOf(FailureKind kind) {
    for (const FailureHeading& heading : failureHeadings) {
        if (heading.kind == kind) {
            return heading.firstLine;
        }
    }
    throw "a FailureKind without its row in failureHeadings";
}

// The kind of a text the program showed, by its first line; std::nullopt for
// a text that is no failure text.
std::optional<FailureKind> failureKindOf(std::string_view text);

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
