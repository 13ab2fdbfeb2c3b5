// Find and Replace in the editor's text: what to look for comes in UTF-8, the
// search runs on the editor's own UTF-16 units (text/text_search.h), and a
// match is selected and scrolled into view there.
#pragma once

#include "text/text_search.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A search as the user asked for it. Its line breaks, and a replacement's,
// stand for the editor's CR LF, whichever the user typed.
struct SearchRequest {
    std::string text;
    SearchCase caseRule = SearchCase::ignore;
    SearchWords wordRule = SearchWords::anywhere;
};

enum class SearchOutcome {
    found,      // the match is selected and in view
    noMatch,    // the text holds none; the selection is as it was
    unreadable, // the editor's text could not be had (memory ran out)
};

// From the selection down or up, round the text.
SearchOutcome findInEditor(const SearchRequest& request, SearchDirection direction);

// When the selection is a match, puts `replacement` in its place as typing
// would, unless it is that very text already.
void replaceSelectedMatch(const SearchRequest& request, std::string_view replacement);

// Replaces every match in one step, which one undo takes back, and leaves
// the selection at the start of what was selected. How many were replaced;
// with none, or when every replacement is the text it replaces, the text is
// not touched and the document stays as it was.
struct ReplaceAllOutcome {
    std::size_t replacements = 0;
    bool readable = true;
};
ReplaceAllOutcome replaceAllInEditor(const SearchRequest& request, std::string_view replacement);

// The selected text when it is on one line and at most `longest` units long;
// nothing otherwise (no selection, a line break in it, a long one).
std::optional<std::string> selectedLine(std::size_t longest);
