/*
 * Carries out find, replace and replace-all on the editor's text. Requests and replacements are
 * first turned into UTF-16 with CR LF breaks, so their lengths and offsets count the same units as
 * the selection and the text view. The find and replace functions hold the EditorTextView in an
 * inner block that ends before the editor's selection or text is changed; only a match, a flag or
 * the finished new text is carried out of it.
 */
#include "shell/editor_search.h"

#include "shell/editor.h"
#include "shell/main_window.h"
#include "text/line_ends.h"
#include "text/utf.h"

#include <algorithm>
#include <new>

namespace {

// The user's line breaks, LF or CR LF, as the editor's CR LF.
std::u16string editorUnitsOf(std::string_view text) {
    // Text with no UTF-16 form becomes an empty string here, not an error.
    return utf8ToUtf16(toEditorLineEnds(text)).value_or(std::u16string());
}

TextSearch prepared(const SearchRequest& request) {
    return prepareSearch(editorUnitsOf(request.text), request.caseRule, request.wordRule);
}

} // namespace

SearchOutcome findInEditor(const SearchRequest& request, SearchDirection direction) {
    const TextSearch search = prepared(request);
    const EditorSelection selection = editorSelection();
    std::optional<TextMatch> found;
    {
        const EditorTextView text;
        if (!text.readable) {
            return SearchOutcome::unreadable;
        }
        found = findAround(search, text.units, selection.start, selection.end, direction);
    }
    if (!found) {
        return SearchOutcome::noMatch;
    }
    showInEditor(found->start, found->end);
    giveEditorTheFocus();
    return SearchOutcome::found;
}

void replaceSelectedMatch(const SearchRequest& request, std::string_view replacement) {
    const TextSearch search = prepared(request);
    const std::u16string units = editorUnitsOf(replacement);
    const EditorSelection selection = editorSelection();
    bool replace = false;
    {
        const EditorTextView text;
        // The cheap length test comes first, and substr, which throws for a start past the end, is
        // reached only once matchesAt has accepted the position. With case ignored, "Cat" selected
        // and "cat" as both needle and replacement, the units differ, so the replacement still
        // happens.
        replace = selection.end - selection.start == search.needle.size() &&
                  matchesAt(search, text.units, selection.start) &&
                  text.units.substr(selection.start, search.needle.size()) != units;
    }
    if (replace) {
        replaceEditorSelection(units);
    }
}

ReplaceAllOutcome replaceAllInEditor(const SearchRequest& request, std::string_view replacement) {
    const TextSearch search = prepared(request);
    const std::u16string units = editorUnitsOf(replacement);
    const EditorSelection selection = editorSelection();
    ReplacedText replaced;
    {
        const EditorTextView text;
        if (!text.readable) {
            return ReplaceAllOutcome{0, false};
        }
        // The whole new text is built before the editor is touched, so running out of memory here
        // leaves the document as it was.
        try {
            replaced = replaceEveryMatch(search, text.units, units);
        } catch (const std::bad_alloc&) {
            return ReplaceAllOutcome{0, false};
        }
    }
    if (!replaced.changed) {
        return ReplaceAllOutcome{replaced.replacements, true};
    }
    // Selecting everything makes the replacement a single edit.
    selectAllInEditor();
    replaceEditorSelection(replaced.text);
    // The new text may be shorter than the old: a selection that began at 120 ends up at 80 when
    // only 80 units remain.
    const std::size_t caret = std::min(selection.start, replaced.text.size());
    showInEditor(caret, caret);
    return ReplaceAllOutcome{replaced.replacements, true};
}

std::optional<std::string> selectedLine(std::size_t longest) {
    const EditorSelection selection = editorSelection();
    const std::size_t length = selection.end - selection.start;
    if (length == 0 || length > longest) {
        return std::nullopt;
    }
    const EditorTextView text;
    // This check keeps substr from throwing when the selection reaches past the text that was
    // fetched.
    if (selection.end > text.units.size()) {
        return std::nullopt;
    }
    const std::u16string_view selected = text.units.substr(selection.start, length);
    if (selected.find_first_of(u"\r\n") != std::u16string_view::npos) {
        return std::nullopt;
    }
    return utf16ToUtf8(selected);
}
