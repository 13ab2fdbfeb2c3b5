#include "stress_shadow.h"

#include "captions.h"
#include "line_end_rules.h"
#include "winsim/user.h"

#include <fstream>
#include <sstream>

namespace scenario {

namespace {

// A text short enough for a failure line, with its line ends visible.
std::string excerpt(std::string_view text) {
    // The limit counts bytes before escaping, so the result can be longer than 60 characters. A
    // text of 75 bytes shows its first 60 followed by "(75 bytes)".
    constexpr std::size_t shown = 60;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
        switch (text[i]) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += text[i];
        }
    }
    out += text.size() > shown ? "\"... (" + std::to_string(text.size()) + " bytes)" : "\"";
    return out;
}

// A missing file and an empty one read differently: "no readable file" against a pair of quotes.
std::string describeBytes(const std::optional<std::string>& bytes) {
    return bytes ? excerpt(*bytes) : "no readable file";
}

std::string waysToLetGoInWords() {
    std::string words;
    for (const WayToLetGo& way : waysToLetGo) {
        words += (words.empty() ? "" : ", ") + std::string(way.words);
    }
    return words;
}

} // namespace

std::string captionForState(std::string_view currentFile, bool modified) {
    const std::size_t cut = currentFile.find_last_of("\\/");
    const std::string_view name =
        cut == std::string_view::npos ? currentFile : currentFile.substr(cut + 1);
    return captionOf(name, modified ? Mark::unsaved : Mark::none);
}

std::string posixFormOf(std::string_view windowsPath) {
    std::string path(windowsPath);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

std::optional<std::string> bytesAt(std::string_view windowsPath) {
    std::ifstream in(posixFormOf(windowsPath), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        return std::nullopt; // a folder opens but cannot be read
    }
    return bytes.str();
}

void Shadow::programStarted() {
    stake_.reset();
    savedAt_.reset();
    pending_.reset();
    editorBefore_.clear();
    userMayEdit_ = false;
    letGo_.reset();
}

// A save in progress is dropped without being settled, because the kill may have struck before it
// was finished.
void Shadow::programKilled() {
    programStarted();
}

void Shadow::heldAgain(const std::string& editorText) {
    const std::string bytes = fileByTheRules(editorText);
    letGoTexts_.erase(std::remove(letGoTexts_.begin(), letGoTexts_.end(), bytes),
                      letGoTexts_.end());
}

bool Shadow::wasLetGo(const std::string& editorText) const {
    const std::string bytes = fileByTheRules(editorText);
    return std::find(letGoTexts_.begin(), letGoTexts_.end(), bytes) != letGoTexts_.end();
}

void Shadow::textRestored(const std::string& editorText) {
    stake_ = editorText;
    savedAt_.reset();
    // With the restored text as the baseline, the first action does not mistake it for an edit of
    // its own.
    editorBefore_ = editorText;
}

void Shadow::actionStarts(Editing editing) {
    userMayEdit_ = editing == Editing::byUser;
    letGo_.reset();
}

void Shadow::saveStarts(std::string editorText, std::string file) {
    PendingSave save;
    save.text = std::move(editorText);
    // Read before the path is moved away in the next step. A file that does not exist yet is
    // remembered as nothing, and a failed save must then leave nothing.
    save.bytesBefore = bytesAt(file);
    save.file = std::move(file);
    pending_ = std::move(save);
}

void Shadow::saveAsStarts(std::string editorText) {
    PendingSave save;
    save.text = std::move(editorText);
    save.throughDialog = true;
    pending_ = std::move(save);
}

void Shadow::saveDialogShown(std::size_t index) {
    if (pending_ && pending_->throughDialog && !pending_->dialog) {
        pending_->dialog = index;
    } else if (!pending_ || !pending_->throughDialog) {
        problem("a Save As dialog appeared although no save was asked for");
    }
}

// Only a straight save has old bytes to compare with. A failed Save As is simply dropped, as its
// target was not known when it began.
void Shadow::saveFailed() {
    if (!pending_) {
        problem("\"Could not save file:\" appeared although no save was asked for");
        return;
    }
    if (pending_->file) {
        ++tally_.failedSavesChecked;
    }
    if (pending_->file && bytesAt(*pending_->file) != pending_->bytesBefore) {
        problem("a failed save changed " + *pending_->file + ": it held " +
                describeBytes(pending_->bytesBefore) + ", now " +
                describeBytes(bytesAt(*pending_->file)));
    }
    pending_.reset();
}

std::string Shadow::pendingSaveFile() const {
    if (!pending_) {
        return {};
    }
    if (pending_->file) {
        return *pending_->file;
    }
    // Looked up at each call, because the dialog's result is filled in after its index was stored.
    return pending_->dialog ? winsim::user().fileDialogs()[*pending_->dialog].result : "";
}

void Shadow::saveDeclined() {
    if (!pending_) {
        problem("a question before a save came although no save was asked for");
        return;
    }
    // A straight save knows the bytes before it; Save As onto the loaded
    // file does not, but wrote nothing all the same, which settling would miss.
    if (pending_->file) {
        ++tally_.savesDeclined;
        if (bytesAt(*pending_->file) != pending_->bytesBefore) {
            problem("a declined save changed " + *pending_->file + ": it held " +
                    describeBytes(pending_->bytesBefore) + ", now " +
                    describeBytes(bytesAt(*pending_->file)));
        }
    }
    pending_.reset();
}

void Shadow::saveGoesThroughDialog() {
    if (!pending_) {
        problem("a question about another program's text came although no save was asked for");
        return;
    }
    pending_->file.reset();
    pending_->bytesBefore.reset();
    pending_->dialog.reset();
    pending_->throughDialog = true;
}

// Can be called at any point: the first call takes the pending save and later ones return at once.
// A missing file counts as a mismatch, since an empty optional never equals the expected bytes.
void Shadow::settleSave() {
    if (!pending_) {
        return;
    }
    const PendingSave save = std::move(*pending_);
    pending_.reset();
    std::string file;
    if (save.file) {
        file = *save.file;
    } else if (save.dialog) {
        file = winsim::user().fileDialogs()[*save.dialog].result; // "" when cancelled
    }
    if (file.empty()) {
        return; // the Save As dialog was cancelled: nothing was written
    }
    const std::optional<std::string> onDisk = bytesAt(file);
    if (onDisk != fileByTheRules(save.text)) {
        problem("a save without a failure box left " + file + " holding " + describeBytes(onDisk) +
                " instead of " + excerpt(fileByTheRules(save.text)));
        return;
    }
    ++tally_.savesVerified;
    // The file counts as a copy only if it holds the text now at stake. If that text has changed
    // since the save began, it stays unsaved.
    if (stake_ && *stake_ == save.text) {
        savedAt_ = file;
    }
}

void Shadow::userLetsGo(LetGo way) {
    letGo_ = way;
}

// Reads the disk each time instead of trusting an earlier save, as the file may have been changed
// or removed since.
bool Shadow::stillSafeOnDisk() const {
    return stake_ && savedAt_ && bytesAt(*savedAt_) == fileByTheRules(*stake_);
}

void Shadow::filesChangedBehindTheProgram() {
    // A straight save still pending has written nothing yet (it waits for an
    // answer about bytes that are not UTF-8): what it must leave alone should
    // it be declined or fail is the file as it stands after this change.
    if (pending_ && pending_->file) {
        pending_->bytesBefore = bytesAt(*pending_->file);
    }
    // The saved copy was the only one besides a clean editor, which the
    // program rightly gives up without asking: the loss is not the program's.
    if (savedAt_ && !stillSafeOnDisk()) {
        stake_.reset();
        savedAt_.reset();
    }
}

void Shadow::checkAfterAction(const Observed& now) {
    settleSave();
    if (userMayEdit_ && !now.editorTextReplaced && now.editorText != editorBefore_) {
        stake_ = now.editorText;
        savedAt_.reset();
    } else if (stake_ && (now.editorTextReplaced || now.editorText != *stake_)) {
        // Replaced by an equal text (an empty one after New, say) is gone all the same.
        if (stillSafeOnDisk()) {
            ++tally_.textsLeftSaved;
        } else if (letGo_) {
            ++tally_.textsLetGo[static_cast<std::size_t>(*letGo_)];
            letGoTexts_.push_back(fileByTheRules(*stake_));
        } else {
            problem("the user's text " + excerpt(*stake_) + " is gone: the editor holds " +
                    excerpt(now.editorText) +
                    (savedAt_ ? ", and " + *savedAt_ + " holds " + describeBytes(bytesAt(*savedAt_))
                              : std::string(", and it was never saved")) +
                    ", and the user let it go in none of the ways: " + waysToLetGoInWords());
        }
        stake_.reset();
        savedAt_.reset();
    }
    // A text the editor shows again, however it got there (typed again, a
    // note that holds it, a failed save that left its note torn), may be
    // kept again: its file may go behind the program, a save may fail.
    heldAgain(now.editorText);
    if (hasUnsavedText() && !now.modified) {
        problem("the editor holds unsaved text " + excerpt(*stake_) +
                " but the program counts it as unmodified, so nothing would guard it");
    }

    const std::string expected = captionForState(now.currentFile, now.modified);
    if (now.caption != expected) {
        problem("the caption is \"" + now.caption + "\" but currentFile \"" + now.currentFile +
                "\" and modified " + (now.modified ? "true" : "false") + " say \"" + expected +
                "\"");
    }
    editorBefore_ = now.editorText;
    userMayEdit_ = false;
}

void Shadow::checkAfterProgramEnded() {
    settleSave();
    if (stake_ && !stillSafeOnDisk() && letGo_) {
        letGoTexts_.push_back(fileByTheRules(*stake_));
    }
    if (stake_ && !stillSafeOnDisk() && !letGo_) {
        problem("the program ended and the user's text " + excerpt(*stake_) + " is lost" +
                (savedAt_ ? ": " + *savedAt_ + " holds " + describeBytes(bytesAt(*savedAt_))
                          : std::string(": it was never saved")));
    }
    programStarted();
}

std::vector<std::string> Shadow::takeProblems() {
    std::vector<std::string> taken = std::move(problems_);
    // A moved-from vector is valid but its contents are unspecified, so it is cleared to keep a
    // problem from being reported twice.
    problems_.clear();
    return taken;
}

} // namespace scenario
