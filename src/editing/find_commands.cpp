#include "editing/find_commands.h"

#include "shell/clock.h"
#include "shell/editor.h"
#include "shell/editor_search.h"
#include "shell/find_dialog.h"
#include "shell/globals.h"
#include "shell/go_to_dialog.h"

#include <string>

namespace {

// The longest selection that fills the Find dialog's field when it opens.
constexpr std::size_t longestPrefill = 1023;

// What was searched for last: Find Next and Find Previous repeat it, and the
// dialogs start with it. Empty until the first search.
SearchRequest lastSearch;

std::string notFoundText(const std::string& text) {
    return "Cannot find \"" + text + "\"";
}

// A box about a search belongs to the dialog it came from, when one is open.
void tellNotFound(HWND owner, const std::string& text) {
    HWND dialog = findDialogWindow();
    messageBox(dialog != nullptr ? dialog : owner, notFoundText(text), appName, MB_ICONINFORMATION);
}

// A text that could not be had (memory ran out) says nothing either way.
void search(HWND owner, const SearchRequest& request, SearchDirection direction) {
    if (findInEditor(request, direction) == SearchOutcome::noMatch) {
        tellNotFound(owner, request.text);
    }
}

void openDialog(HWND owner, FindDialogKind kind) {
    FindDialogStart start;
    start.findWhat = selectedLine(longestPrefill).value_or(lastSearch.text);
    start.caseRule = lastSearch.caseRule;
    start.wordRule = lastSearch.wordRule;
    openFindDialog(owner, kind, start);
}

void repeatSearch(HWND owner, SearchDirection direction) {
    if (lastSearch.text.empty()) {
        doFind(owner);
        return;
    }
    search(owner, lastSearch, direction);
}

// A line number as typed: blanks around it are allowed, nothing else.
// Numbers too long to count are past any note's last line.
struct TypedLine {
    bool isNumber = false;
    std::size_t line = 0;
    bool tooLong = false;
};

TypedLine parseLine(std::string_view typed) {
    const std::size_t first = typed.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    typed = typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
    TypedLine parsed;
    parsed.isNumber = true;
    for (const char digit : typed) {
        if (digit < '0' || digit > '9') {
            return {};
        }
        if (parsed.line > 100'000'000) {
            parsed.tooLong = true;
        } else {
            parsed.line = parsed.line * 10 + static_cast<std::size_t>(digit - '0');
        }
    }
    return parsed;
}

std::optional<std::string> lineRefusal(std::string_view typed, std::size_t lines) {
    const TypedLine parsed = parseLine(typed);
    if (!parsed.isNumber || (parsed.line == 0 && !parsed.tooLong)) {
        return "Type a line number from 1 to " + std::to_string(lines) + ".";
    }
    if (parsed.tooLong || parsed.line > lines) {
        return "The line number is beyond the total number of lines (" + std::to_string(lines) +
               ").";
    }
    return std::nullopt;
}

} // namespace

void doFind(HWND owner) {
    openDialog(owner, FindDialogKind::find);
}

void doFindNext(HWND owner) {
    repeatSearch(owner, SearchDirection::down);
}

void doFindPrevious(HWND owner) {
    repeatSearch(owner, SearchDirection::up);
}

void doReplace(HWND owner) {
    openDialog(owner, FindDialogKind::replace);
}

void doGoTo(HWND owner) {
    const std::size_t lines = editorLineCount();
    const auto typed =
        askForLineNumber(owner, std::to_string(editorCaretLine()),
                         [lines](std::string_view text) { return lineRefusal(text, lines); });
    if (typed) {
        moveEditorCaretToLine(parseLine(*typed).line);
    }
}

void doTimeDate() {
    replaceEditorSelection(localTimeAndDate());
}

void onFindDialogRequest(HWND owner) {
    const FindDialogRequest request = readFindDialogRequest();
    if (request.action == FindDialogRequest::Action::closing) {
        return;
    }
    lastSearch = SearchRequest{request.findWhat, request.caseRule, request.wordRule};
    switch (request.action) {
    case FindDialogRequest::Action::findNext: search(owner, lastSearch, request.direction); break;
    case FindDialogRequest::Action::replace:
        replaceSelectedMatch(lastSearch, request.replaceWith);
        search(owner, lastSearch, SearchDirection::down);
        break;
    case FindDialogRequest::Action::replaceAll: {
        const ReplaceAllOutcome outcome = replaceAllInEditor(lastSearch, request.replaceWith);
        if (outcome.readable && outcome.replacements == 0) {
            tellNotFound(owner, lastSearch.text);
        }
        break;
    }
    case FindDialogRequest::Action::closing: break;
    }
}

void resetFindCommands() {
    lastSearch = SearchRequest{};
}
