#include "editing/save_check.h"

#include "editing/changed_elsewhere_texts.h"
#include "editing/document.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "store/failure_texts.h"
#include "store/note_on_disk.h"
#include "store/replaced_text.h"
#include "text/paths.h"

namespace {

enum class Kept { yes, changedMeanwhile, failed };

// The user's Yes: what the file holds is kept first, stored on the device,
// and only then may the save replace it. Should it have been changed again
// while the question showed, nothing is kept and the user is asked again.
Kept keepTheirText(const std::string& path, const NoteSignature& agreed,
                   const std::string& planned) {
    const KeptText kept = keepReplacedText(path, planned, agreed);
    if (kept.changedMeanwhile) {
        return Kept::changedMeanwhile;
    }
    if (!kept.status.ok) {
        showWarning(writeFailureText(kept.status, path));
        return Kept::failed;
    }
    if (kept.path != planned) {
        // Another program took the name meanwhile, or the copy could not be
        // given the note's access beside it: the user is told where it is.
        messageBox(hwndMain, theirTextKeptText(baseName(path), readablePath(kept.path)), appName,
                   MB_ICONINFORMATION);
        // The box shows as long as the user lets it: what the file holds
        // after it was kept only if it is still what was agreed to.
        if (!replacesOnlyWhatWasRead(lookAtNoteOnDisk(path), agreed)) {
            return Kept::changedMeanwhile;
        }
    }
    agreeToReplace(agreed);
    return Kept::yes;
}

} // namespace

NoteOnDisk lookedAt(LookUnderWay& look) {
    if (look.thread.joinable()) {
        look.thread.join();
        return *look.seen;
    }
    return lookAtNoteOnDisk(look.path);
}

bool mayReplaceUnasked(const NoteOnDisk& now, const NoteSignature& expected,
                       const std::string& ourKeptCopy) {
    if (replacesOnlyWhatWasRead(now, expected)) {
        return true;
    }
    return now.state == NoteOnDisk::State::holds && !ourKeptCopy.empty() && expected.known &&
           lookAtNoteOnDisk(ourKeptCopy).signature == expected;
}

LookUnderWay startLookingAt(const std::string& path) {
    LookUnderWay look;
    look.path = path;
    try {
        look.seen = std::make_shared<NoteOnDisk>();
        look.thread = std::thread([path, seen = look.seen] { *seen = lookAtNoteOnDisk(path); });
    } catch (const std::exception&) {
        // No thread (or no memory for one): looked at on this one instead.
    }
    return look;
}

ReplaceChoice confirmReplacing(const std::string& path, const NoteSignature& expected,
                               NoteOnDisk now) {
    for (bool first = true;; first = false) {
        if (!first) {
            now = lookAtNoteOnDisk(path);
        }
        if (now.state == NoteOnDisk::State::unreadable) {
            showWarning(writeFailureText(now.failure, path));
            return ReplaceChoice::failed;
        }
        if (replacesOnlyWhatWasRead(now, expected)) {
            return ReplaceChoice::write;
        }
        const std::string planned = plannedReplacedTextCopy(path);
        switch (messageBox(hwndMain, changedElsewhereQuestion(baseName(path), baseName(planned)),
                           appName, MB_YESNOCANCEL | MB_ICONWARNING)) {
        case IDYES: break;
        case IDNO: return ReplaceChoice::anotherName;
        default: return ReplaceChoice::cancelled; // Cancel, or the box closed with Esc
        }
        switch (keepTheirText(path, now.signature, planned)) {
        case Kept::yes: return ReplaceChoice::write;
        case Kept::failed: return ReplaceChoice::failed;
        case Kept::changedMeanwhile: break; // asked again about what it holds now
        }
    }
}
