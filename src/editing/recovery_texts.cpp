#include "editing/recovery_texts.h"

#include "text/paths.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace {

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

std::string restoredPart(const RestoreNotice& notice) {
    const std::string when = localTimeText(notice.writtenAt);
    if (notice.noteName.empty()) {
        return "Vintrel Notes ended without saving your untitled text. It is back, as it was at " +
               when + ", and not saved yet.";
    }
    return "Vintrel Notes ended without saving your changes to " + quoted(notice.noteName) +
           ". They are back, as they were at " + when + ", and not saved yet.";
}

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
    case NoteNow::notAsked:
    case NoteNow::unchanged: return {};
    }
    return {};
}

std::string waitingPart(int waiting) {
    if (waiting <= 0) {
        return {};
    }
    if (waiting == 1) {
        return "\n\n1 more unsaved text waits for the next start.";
    }
    return "\n\n" + std::to_string(waiting) + " more unsaved texts wait for the next starts.";
}

std::string setAsidePart(const std::vector<SetAside>& setAside, bool first) {
    if (setAside.empty()) {
        return {};
    }
    std::string text = first ? "" : "\n\n";
    text += "Unsaved text that Vintrel Notes did not put back is kept as it was in:";
    for (const SetAside& record : setAside) {
        text +=
            "\n" + readablePath(record.path) +
            (record.endedProgram ? " (putting it back ended the program)" : " (it cannot be read)");
    }
    return text;
}

} // namespace

bool isEmpty(const RestoreNotice& notice) {
    return !notice.restored && notice.setAside.empty();
}

std::string restoreNoticeText(const RestoreNotice& notice) {
    if (!notice.restored) {
        return setAsidePart(notice.setAside, true);
    }
    return restoredPart(notice) + notePart(notice) + waitingPart(notice.waiting) +
           setAsidePart(notice.setAside, false);
}

bool restoreNoticeWarns(const RestoreNotice& notice) {
    return !notice.setAside.empty() || !notice.keptCopy.empty() ||
           notice.noteNow == NoteNow::changed || notice.noteNow == NoteNow::gone;
}

std::string localTimeText(std::int64_t secondsSince1970) {
    static constexpr std::array<const char*, 12> months{
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    const auto when = static_cast<std::time_t>(secondsSince1970);
    const std::tm* local = std::localtime(&when);
    if (local == nullptr || local->tm_mon < 0 || local->tm_mon > 11) {
        return "an unknown time";
    }
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", local->tm_hour % 100, local->tm_min % 100);
    return std::to_string(local->tm_mday) + " " + months[static_cast<std::size_t>(local->tm_mon)] +
           " " + std::to_string(local->tm_year + 1900) + ", " + clock;
}
