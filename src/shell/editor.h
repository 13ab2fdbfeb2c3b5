// The editor on the right: its whole text, its own modify flag, and the
// editing commands of the Edit menu. Texts are UTF-8 here.
#pragma once

#include "shell/winapi.h"

#include <optional>
#include <string>

// Puts a whole note's text in; see setWindowTextAndRelease. Never throws.
TextPlacement setEditorText(std::string&& text);

// Empties the editor.
void clearEditorText();

// The editor's whole text; std::nullopt when it cannot be had. Never throws.
std::optional<std::string> editorText();

// The editor's whole text as the control holds it (UTF-16, CR LF line
// ends): a copy taken as fast as the control gives it, to be turned into
// file text elsewhere. std::nullopt when it cannot be had. Never throws.
std::optional<std::u16string> editorTextUnits();

// The control keeps a modify flag of its own; nothing reads it, but it is
// cleared wherever the document becomes clean.
void clearEditorModifyFlag();

void undoInEditor();
void cutFromEditor();
void copyFromEditor();
void pasteIntoEditor();
void selectAllInEditor();
