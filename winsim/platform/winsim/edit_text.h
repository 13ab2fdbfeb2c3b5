// The EDIT control's text operations, apart from messages: replacing a range
// with single-level undo, and the caret positions the keys move to.
#pragma once

#include "winsim/edit_control.h"

#include <cstddef>
#include <string_view>

namespace winsim {

std::size_t selectionStart(const EditState& edit);
std::size_t selectionEnd(const EditState& edit);

// Replaces [from, to) with `text`, leaves the caret after it and keeps the undo
// step: a run of typing (or of Backspace, or of Delete) grows one step, so one
// undo takes back the whole run; anything else starts a new step.
void replaceRange(EditState& edit, std::size_t from, std::size_t to, std::u16string_view text,
                  EditUndo::Run run);

// Swaps the undo step with what it replaced; false when there is nothing to undo.
bool undoLastEdit(EditState& edit);

// Units the text may still grow by when the selection is replaced.
std::size_t roomForReplacement(const EditState& edit);

// A CR LF and a surrogate pair are each stepped over as one character.
std::size_t previousPosition(std::u16string_view text, std::size_t position);
std::size_t nextPosition(std::u16string_view text, std::size_t position);
std::size_t lineStart(std::u16string_view text, std::size_t position);
std::size_t lineEnd(std::u16string_view text, std::size_t position);
std::size_t lineAbove(std::u16string_view text, std::size_t position);
std::size_t lineBelow(std::u16string_view text, std::size_t position);
std::size_t wordLeft(std::u16string_view text, std::size_t position);
std::size_t wordRight(std::u16string_view text, std::size_t position);

} // namespace winsim
