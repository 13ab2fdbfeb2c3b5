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

// The selection, as positions in the editor's UTF-16 units (start <= end).
struct EditorSelection {
    std::size_t start;
    std::size_t end;
};
EditorSelection editorSelection();

// Selects [start, end) and scrolls it into view.
void showInEditor(std::size_t start, std::size_t end);

// The editor's whole text as its UTF-16 units; false (and nothing) when it
// cannot be had. Never throws.
bool editorUnits(std::u16string& units);

// The editor's whole text read where the editor keeps it, without a copy
// (EM_GETHANDLE), for as long as this lives; a copy where the editor does not
// lend its buffer. No message may reach the editor meanwhile: end its life
// before selecting or replacing anything. `readable` is false (and `units`
// empty) when the text could not be had. Never throws.
struct EditorTextView {
    EditorTextView();
    ~EditorTextView();
    EditorTextView(const EditorTextView&) = delete;
    EditorTextView& operator=(const EditorTextView&) = delete;

    std::u16string_view units;
    bool readable = true;
    HLOCAL locked = nullptr;
    std::u16string copy; // when the buffer is not lent
};

// Replaces the selection as typing would: the editor marks its text changed
// and tells the window, and Ctrl+Z takes the replacement out again.
void replaceEditorSelection(const std::u16string& units);
void replaceEditorSelection(std::string_view text);

// Lines counted from 1, as the user numbers them.
std::size_t editorLineCount();
std::size_t editorCaretLine();
// Puts the caret at the start of the line and scrolls it into view.
void moveEditorCaretToLine(std::size_t line);

void undoInEditor();
void cutFromEditor();
void copyFromEditor();
void pasteIntoEditor();
void selectAllInEditor();
