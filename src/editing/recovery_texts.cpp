/*
 * Turns what a start learned about recovered text into one message, and words the message for a
 * torn note whose old text could not be put back. restoreNoticeText joins paragraphs built by the
 * helpers; the optional ones bring their own leading blank line and give an empty string when they
 * have nothing to tell. The caller asks isEmpty first, then takes the text, and restoreNoticeWarns
 * picks the box's icon from the same notice.
 */
#include "editing/recovery_texts.h"

#include "text/paths.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

namespace {

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// The newer case is tested first: the text then comes back as untitled, yet noteName still names
// the note it came from. Both times are given so that the user can tell which text is older.
std::string restoredPart(const RestoreNotice& notice) {
    const std::string when = localTimeText(notice.writtenAt);
    if (notice.noteNow == NoteNow::newer) {
        return "Vintrel Notes kept unsaved changes to " + quoted(notice.noteName) + " at " + when +
               ", but the note was saved at " + localTimeText(notice.noteWrittenAt) +
               ", after that: what it holds now is newer. The older text is back as an untitled "
               "text, not saved yet, so that saving it does not replace the note.";
    }
    if (notice.noteName.empty()) {
        return "Vintrel Notes ended without saving your untitled text. It is back, as it was at " +
               when + ", and not saved yet.";
    }
    return "Vintrel Notes ended without saving your changes to " + quoted(notice.noteName) +
           ". They are back, as they were at " + when + ", and not saved yet.";
}

// A kept copy outranks the note's state, because putBack sets noteNow to notAsked whenever a copy
// stands: a note cut short would otherwise look newer than the text.
std::string notePart(const RestoreNotice& notice) {
    if (!notice.keptCopy.empty()) {
        return "\n\nA save of " + quoted(notice.noteName) +
               " was cut short, so the note may hold only part of this text. Its old text is "
               "kept in:\n" +
               readablePath(notice.keptCopy) + "\nThat copy is removed once the note is saved.";
    }
    switch (notice.noteNow) {
    case NoteNow::changed:
        return "\n\n" + quoted(notice.noteName) +
               " has changed on disk since. Saving asks before it replaces what it holds now.";
    case NoteNow::gone:
        return "\n\n" + quoted(notice.noteName) + " is no longer on disk. Saving writes it again.";
    case NoteNow::unreachable:
        return "\n\n" + quoted(notice.noteName) + " cannot be reached now (" +
               notice.noteWhyUnreachable +
               "). Saving writes it there once it can be reached, and replaces what it holds "
               "then with this text.";
    // These add nothing: restoredPart has already explained a newer note, and the other two leave
    // nothing to warn of.
    case NoteNow::notAsked:
    case NoteNow::newer:
    case NoteNow::unchanged: return {};
    }
    return {};
}

// Used only beside a text that came back, which is what "more" counts from; a waiting count alone
// opens no box.
std::string waitingPart(int waiting) {
    if (waiting <= 0) {
        return {};
    }
    if (waiting == 1) {
        return "\n\n1 more unsaved text waits for the next start.";
    }
    return "\n\n" + std::to_string(waiting) + " more unsaved texts wait for the next starts.";
}

// Shared by the notice at start and tornNoteKeptText, so that both describe a torn note in the
// same words.
constexpr std::string_view tornNoteLead = "A save of ";
constexpr std::string_view tornNoteWhere =
    "The note may hold only part of a newer text. Its old text is kept whole in:\n";
constexpr std::string_view tornNoteUntil =
    "\nThis is said at every start until that copy is gone or the note is saved.";

std::string tornNotesPart(const std::vector<TornNoteTold>& tornNotes) {
    std::string text;
    for (const TornNoteTold& torn : tornNotes) {
        text += "\n\n" + std::string(tornNoteLead) + quoted(torn.noteName) +
                " was cut short, and its old text was not put back. " + std::string(tornNoteWhere) +
                readablePath(torn.copy) + std::string(tornNoteUntil);
    }
    return text;
}

// Each path is where the record stands now: its new name, or its old one when the move failed.
std::string setAsidePart(const std::vector<SetAside>& setAside) {
    if (setAside.empty()) {
        return {};
    }
    std::string text = "\n\n";
    text += "Unsaved text that Vintrel Notes did not put back is kept as it was in:";
    for (const SetAside& record : setAside) {
        text +=
            "\n" + readablePath(record.path) +
            (record.endedProgram ? " (putting it back ended the program)" : " (it cannot be read)");
    }
    return text;
}

std::string notReadNowPart(const std::vector<NotReadNow>& notReadNow) {
    if (notReadNow.empty()) {
        return {};
    }
    std::string text =
        "\n\nUnsaved text that Vintrel Notes could not read now is left as it was, for the next "
        "start:";
    for (const NotReadNow& record : notReadNow) {
        text += "\n" + readablePath(record.path) + " (" + record.why + ")";
    }
    return text;
}

std::string notPutBackPart(const RestoreNotice& notice) {
    if (notice.notPutBack.empty()) {
        return {};
    }
    // The reason is empty when the failure was something other than memory running short; the
    // sentence then closes without parentheses.
    const std::string why = notice.notPutBackWhy.empty() ? "" : " (" + notice.notPutBackWhy + ")";
    return "\n\nVintrel Notes could not put back the unsaved text it kept" + why +
           ". It is kept as it was in:\n" + readablePath(notice.notPutBack) +
           "\nThe next start tries again.";
}

} // namespace

bool isEmpty(const RestoreNotice& notice) {
    return !notice.restored && notice.setAside.empty() && notice.notReadNow.empty() &&
           notice.tornNotes.empty() && notice.notPutBack.empty();
}

std::string restoreNoticeText(const RestoreNotice& notice) {
    std::string text;
    if (notice.restored) {
        text = restoredPart(notice) + notePart(notice) + waitingPart(notice.waiting);
    }
    // Every part here must start with two line breaks when it is not empty, since the return below
    // cuts two characters off whichever comes first.
    text += setAsidePart(notice.setAside) + notReadNowPart(notice.notReadNow) +
            tornNotesPart(notice.tornNotes) + notPutBackPart(notice);
    // Each part but the first is led by a blank line.
    return notice.restored ? text : text.substr(std::min<std::size_t>(2, text.size()));
}

// A plain restore informs: only notAsked and unchanged, with no copy and no other records to tell
// of, give false.
bool restoreNoticeWarns(const RestoreNotice& notice) {
    return !notice.setAside.empty() || !notice.notReadNow.empty() || !notice.tornNotes.empty() ||
           !notice.notPutBack.empty() || !notice.keptCopy.empty() ||
           notice.noteNow == NoteNow::changed || notice.noteNow == NoteNow::newer ||
           notice.noteNow == NoteNow::gone || notice.noteNow == NoteNow::unreachable;
}

std::string tornNoteKeptText(const std::string& noteName, const std::string& failure,
                             const std::string& copy) {
    return std::string(tornNoteLead) + quoted(noteName) +
           " was cut short, and its old text could not be put back:\n" + failure + "\n\n" +
           std::string(tornNoteWhere) + readablePath(copy) + std::string(tornNoteUntil);
}

std::string localTimeText(std::int64_t secondsSince1970) {
    static constexpr std::array<const char*, 12> months{
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    const auto when = static_cast<std::time_t>(secondsSince1970);
    // The result points to storage that a later localtime call may overwrite, so it is read at
    // once; it is null when the time cannot be converted.
    const std::tm* local = std::localtime(&when);
    if (local == nullptr || local->tm_mon < 0 || local->tm_mon > 11) {
        return "an unknown time";
    }
    // The remainders keep each number to two digits, so "23:58" takes 6 bytes with its end mark;
    // even two negative values, as in "-99:-99", fit in 8.
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", local->tm_hour % 100, local->tm_min % 100);
    // tm_year counts from 1900, so 126 gives 2026.
    return std::to_string(local->tm_mday) + " " + months[static_cast<std::size_t>(local->tm_mon)] +
           " " + std::to_string(local->tm_year + 1900) + ", " + clock;
}
