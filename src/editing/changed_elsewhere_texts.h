// What the user is told when another program changed the document's file.
#pragma once

#include <string>
#include <string_view>

// The question before a save replaces a file another program wrote since
// the editor's text was read from it or last saved: Yes replaces it (its
// text kept in `copyName` beside it), No saves under another name, Cancel
// saves nothing.
std::string changedElsewhereQuestion(std::string_view name, std::string_view copyName);

// Where the other program's text went, when not where the question said.
std::string theirTextKeptText(std::string_view name, std::string_view copyPath);

// Told once when the file changes while the editor holds unsaved changes.
std::string changedWhileEditingText(std::string_view name);
