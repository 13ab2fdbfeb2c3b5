// Line ends between a note file and the editor.
//
// The multi-line editor shows a line break only for CR LF, while the program
// writes notes with LF. A lone CR is text, not a line end, and stays as it is.
#pragma once

#include <string>
#include <string_view>

// File text to editor text: every CR LF becomes LF, then every LF becomes CR LF.
std::string toEditorLineEnds(std::string_view fileText);

// Editor text to file text: every CR LF becomes LF, except one that follows a
// lone CR, which stays CR LF so that loading the file shows the same text.
std::string toFileLineEnds(std::string_view editorText);

// The same, written over the editor text where it stands.
void toFileLineEndsInPlace(std::string& text);
