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
    return utf8ToUtf16(toEditorLineEnds(text)).value_or(std::u16string());
}

TextSearch prepared(const SearchRequest& request) {
    return prepareSearch(editorUnitsOf(request.text), request.caseRule, request.wordRule);
}

} // namespace

SearchOutcome findInEditor(const SearchRequest& request, SearchDirection direction) {
    std::u16string text;
    if (!editorUnits(text)) {
        return SearchOutcome::unreadable;
    }
    const EditorSelection selection = editorSelection();
    const auto found =
        findAround(prepared(request), text, selection.start, selection.end, direction);
    if (!found) {
        return SearchOutcome::noMatch;
    }
    showInEditor(found->start, found->end);
    giveEditorTheFocus();
    return SearchOutcome::found;
}

void replaceSelectedMatch(const SearchRequest& request, std::string_view replacement) {
    std::u16string text;
    if (!editorUnits(text)) {
        return;
    }
    const EditorSelection selection = editorSelection();
    const TextSearch search = prepared(request);
    if (selection.end - selection.start != search.needle.size() ||
        !matchesAt(search, text, selection.start)) {
        return;
    }
    const std::u16string units = editorUnitsOf(replacement);
    if (std::u16string_view(text).substr(selection.start, search.needle.size()) != units) {
        replaceEditorSelection(units);
    }
}

ReplaceAllOutcome replaceAllInEditor(const SearchRequest& request, std::string_view replacement) {
    std::u16string text;
    if (!editorUnits(text)) {
        return ReplaceAllOutcome{0, false};
    }
    const EditorSelection selection = editorSelection();
    ReplacedText replaced;
    try {
        replaced = replaceEveryMatch(prepared(request), text, editorUnitsOf(replacement));
    } catch (const std::bad_alloc&) {
        return ReplaceAllOutcome{0, false};
    }
    if (!replaced.changed) {
        return ReplaceAllOutcome{replaced.replacements, true};
    }
    std::u16string().swap(text); // the editor is about to hold the old text for undo
    selectAllInEditor();
    replaceEditorSelection(replaced.text);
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
    std::u16string text;
    if (!editorUnits(text) || selection.end > text.size()) {
        return std::nullopt;
    }
    const std::u16string_view selected = std::u16string_view(text).substr(selection.start, length);
    if (selected.find_first_of(u"\r\n") != std::u16string_view::npos) {
        return std::nullopt;
    }
    return utf16ToUtf8(selected);
}
