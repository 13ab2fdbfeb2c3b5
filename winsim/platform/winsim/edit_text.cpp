/*
 * Edits an EditState's text and works out caret positions, all counted in UTF-16 units. A
 * replacement first offers itself to the current undo step, which either absorbs it or is
 * overwritten, and only then changes the text; undo swaps that step with what is in the text now.
 * The caret functions only read the text they are given and return a new position, treating CR LF
 * as the one line break, so a lone CR or LF does not end a line.
 */
#include "winsim/edit_text.h"

#include "text/utf.h"

#include <algorithm>
#include <string>

namespace winsim {

namespace {

bool isLineBreakAt(std::u16string_view text, std::size_t position) {
    return position + 1 < text.size() && text[position] == u'\r' && text[position + 1] == u'\n';
}
// Line break units count as blanks, which lets the word moves cross from one line to another.
bool isBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

// A column carried to a shorter or longer line must not split a pair.
std::size_t keepPairsWhole(std::u16string_view text, std::size_t position) {
    if (position > 0 && position < text.size() && isHighSurrogate(text[position - 1]) &&
        isLowSurrogate(text[position])) {
        return position - 1;
    }
    return position;
}

// Returns true when the keystroke was folded into the step, false when the caller must start a new
// one. The offsets refer to the text before the edit.
bool mergeIntoUndoStep(EditUndo& undo, std::size_t from, std::size_t to, std::size_t insertedSize,
                       const std::u16string& removed, EditUndo::Run run) {
    if (!undo.available || run == EditUndo::Run::none) {
        return false;
    }
    const std::size_t stepEnd = undo.position + undo.inserted;
    if (run == EditUndo::Run::typing && undo.run == EditUndo::Run::typing && from == to &&
        from == stepEnd) {
        undo.inserted += insertedSize;
        return true;
    }
    // Typing "abc" at 5 gives position 5 and inserted 3; Backspace over 7 to 8 ends at 8, so
    // inserted drops to 2. With inserted at 0 nothing typed is left to take back, and the next
    // Backspace starts a new step.
    if (run == EditUndo::Run::backspacing && undo.run == EditUndo::Run::typing && to == stepEnd &&
        removed.size() <= undo.inserted) {
        undo.inserted -= removed.size(); // backspacing over what was just typed
        return true;
    }
    // Backspace moves leftwards, so each removed piece goes in front and the position follows it:
    // taking "c" and then "b" from "abc" leaves "bc" at 1.
    if (run == EditUndo::Run::backspacing && undo.run == EditUndo::Run::backspacing &&
        undo.inserted == 0 && to == undo.position) {
        undo.deleted.insert(0, removed);
        undo.position = from;
        return true;
    }
    // Delete keeps the caret in place while later text slides up to it, so pieces are appended and
    // the position stays.
    if (run == EditUndo::Run::deleting && undo.run == EditUndo::Run::deleting &&
        undo.inserted == 0 && from == undo.position) {
        undo.deleted += removed;
        return true;
    }
    return false;
}

} // namespace

std::size_t selectionStart(const EditState& edit) {
    return std::min(edit.anchor, edit.caret);
}

std::size_t selectionEnd(const EditState& edit) {
    return std::max(edit.anchor, edit.caret);
}

// Needs from <= to and from within the text: `to - from` is unsigned, and substr throws when it
// starts past the end.
void replaceRange(EditState& edit, std::size_t from, std::size_t to, std::u16string_view text,
                  EditUndo::Run run) {
    if (from == 0 && to == edit.text.size() && run == EditUndo::Run::none) {
        // The whole text: the old one becomes the undo step as it stands.
        edit.undo = EditUndo{true, 0, text.size(), std::move(edit.text), run};
        edit.text.assign(text);
        edit.caret = edit.anchor = text.size();
        return;
    }
    // Copied before the text changes, since the undo step needs the old units.
    const std::u16string removed = edit.text.substr(from, to - from);
    if (!mergeIntoUndoStep(edit.undo, from, to, text.size(), removed, run)) {
        edit.undo = EditUndo{true, from, text.size(), removed, run};
    }
    edit.text.replace(from, to - from, text);
    edit.caret = edit.anchor = from + text.size();
}

bool undoLastEdit(EditState& edit) {
    EditUndo& undo = edit.undo;
    if (!undo.available) {
        return false;
    }
    const std::u16string current = edit.text.substr(undo.position, undo.inserted);
    edit.text.replace(undo.position, undo.inserted, undo.deleted);
    undo.inserted = undo.deleted.size();
    undo.deleted = current;
    // Ends the run, so the next keystroke opens its own step instead of growing the swapped one.
    undo.run = EditUndo::Run::none;
    // What came back is selected, so undoing again takes exactly it away.
    edit.anchor = undo.position;
    edit.caret = undo.position + undo.inserted;
    return true;
}

std::size_t roomForReplacement(const EditState& edit) {
    const std::size_t kept = edit.text.size() - (selectionEnd(edit) - selectionStart(edit));
    // The text can already exceed the limit; with limit 10 and 11 units kept, the unsigned
    // subtraction would wrap, so the answer is 0.
    return edit.limit > kept ? edit.limit - kept : 0;
}

std::size_t previousPosition(std::u16string_view text, std::size_t position) {
    if (position == 0) {
        return 0;
    }
    if (position >= 2 &&
        (isLineBreakAt(text, position - 2) ||
         (isHighSurrogate(text[position - 2]) && isLowSurrogate(text[position - 1])))) {
        return position - 2;
    }
    return position - 1;
}

std::size_t nextPosition(std::u16string_view text, std::size_t position) {
    if (position >= text.size()) {
        return text.size();
    }
    if (isLineBreakAt(text, position) ||
        (position + 1 < text.size() && isHighSurrogate(text[position]) &&
         isLowSurrogate(text[position + 1]))) {
        return position + 2;
    }
    return position + 1;
}

std::size_t lineStart(std::u16string_view text, std::size_t position) {
    // A break takes two units, so a line after the first starts at 2 or later. In "ab\r\ncd",
    // position 5 finds the break at 2 and gives 4.
    for (std::size_t i = std::min(position, text.size()); i >= 2; --i) {
        if (isLineBreakAt(text, i - 2)) {
            return i;
        }
    }
    return 0;
}

std::size_t lineEnd(std::u16string_view text, std::size_t position) {
    for (std::size_t i = position; i < text.size(); ++i) {
        if (isLineBreakAt(text, i)) {
            return i;
        }
    }
    return text.size();
}

std::size_t lineAbove(std::u16string_view text, std::size_t position) {
    const std::size_t start = lineStart(text, position);
    if (start == 0) {
        return position; // the first line has nothing above it
    }
    // `start - 2` is the CR that ends the line above, and so also the furthest the caret may go
    // there. From 8 in "ab\r\ncdef" the column is 4, but the result is 2.
    const std::size_t aboveStart = lineStart(text, start - 2);
    return keepPairsWhole(text, std::min(aboveStart + (position - start), start - 2));
}

std::size_t lineBelow(std::u16string_view text, std::size_t position) {
    const std::size_t end = lineEnd(text, position);
    if (end == text.size()) {
        return position; // the last line has nothing below it
    }
    const std::size_t belowStart = end + 2;
    const std::size_t column = position - lineStart(text, position);
    return keepPairsWhole(text, std::min(belowStart + column, lineEnd(text, belowStart)));
}

// Skips blanks first, then the word, to land on a word's first unit: in "one two ", 8 goes to 7
// and then 4.
std::size_t wordLeft(std::u16string_view text, std::size_t position) {
    while (position > 0 && isBlank(text[position - 1])) {
        --position;
    }
    while (position > 0 && !isBlank(text[position - 1])) {
        --position;
    }
    return position;
}

// The opposite order to wordLeft, so it also stops at the start of a word: in "one two", 0 goes to
// 3 and then 4.
std::size_t wordRight(std::u16string_view text, std::size_t position) {
    while (position < text.size() && !isBlank(text[position])) {
        ++position;
    }
    while (position < text.size() && isBlank(text[position])) {
        ++position;
    }
    return position;
}

} // namespace winsim
