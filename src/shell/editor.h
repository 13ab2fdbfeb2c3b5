// The editor on the right: its whole text, its own modify flag, and the
// editing commands of the Edit menu. Texts are UTF-8 here.
#pragma once

#include "shell/winapi.h"

#include <optional>
#include <string>

// Puts a whole note's text in; see setWindowTextAndRelease. Never throws.
TextPlacement setEditorText(std::string&& text);

// Puts a whole note's text in place of the editor's as one edit, which the
// editor's Undo takes back (the text before comes back whole). The caret
// and the selection go as near their old places as the new text allows, and
// the first line shown stays the first. The parent hears EN_CHANGE
// meanwhile. Never throws.
TextPlacement replaceEditorTextUndoably(std::string&& text);

// Empties the editor.
void clearEditorText();

// The editor's whole text; std::nullopt when it cannot be had. Never throws.
std::optional<std::string> editorText();

// The editor's whole text as the control holds it (UTF-16 units, two bytes
// each, CR LF line ends) in `units`, whose room is reused: a copy taken as
// fast as the control gives it, to be turned into file text elsewhere. False
// when it cannot be had. Never throws.
bool editorTextInto(std::string& units);

// How many UTF-16 units the editor holds; cheap to ask.
std::size_t editorTextLength();

// The control keeps a modify flag of its own; nothing reads it, but it is
// cleared wherever the document becomes clean.
void clearEditorModifyFlag();

void undoInEditor();
void cutFromEditor();
void copyFromEditor();
void pasteIntoEditor();
void selectAllInEditor();
