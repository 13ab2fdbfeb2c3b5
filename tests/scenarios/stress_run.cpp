/*
 * Runs the program over and over on a simulated desktop, gives it weighted random actions and
 * compares what it shows and writes with a model. runUntilDone registers two callbacks: whenIdle
 * checks the action just finished and queues the next, and whenShowing answers a box or dialog
 * that comes up meanwhile. Both report to shadow_, which follows the user's own text, and to
 * theirs_, which follows texts from other programs; what these find wrong becomes a test failure
 * with the latest log lines. A kill leaves an expectation in afterKill_ for the next run's first
 * idle moment. Adding, removing or reordering a dice draw changes what a seed replays.
 */
#include "stress_run.h"

#include "app.h"
#include "editing/document.h"
#include "editing/recovery.h"
#include "recovery_support.h"
#include "scenario.h"
#include "shell/globals.h"
#include "store/failure_texts.h"
#include "store/notes_folder.h"
#include "winsim/desktop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sys/stat.h>

namespace scenario {

namespace {

constexpr std::size_t recentShown = 16;
constexpr int changeWhileABoxIsUp = 6; // percent

} // namespace

// One turn of the loop is one run of the program, and the callbacks do their work inside
// runVintrelNotes. The world's files, the dice and the counts carry over from run to run. Even a
// total of 0 actions gives one run, which whenIdle closes at once.
void StressRun::runUntilDone() {
    while (!testing::Test::HasFailure()) {
        winsim::resetDesktop();
        user_.respondAsThingsCome([this](winsim::Showing showing) { whenShowing(showing); },
                                  [this] { whenIdle(); });
        shadow_.programStarted();
        actionRunning_ = false;
        // These describe a single run. Left over from the last one, they would make the first
        // observe() compare the new editor with an old document and could pass it off as a reload.
        setTextCallsSeen_ = 0;
        dialogsSeen_ = 0;
        observedFile_.clear();
        observedSignature_ = {};
        observedText_.clear();
        ++runs_;
        bool killed = false;
        // A simulated kill arrives as an exception out of the program, so the exit code is
        // compared only for a run that returned.
        try {
            EXPECT_EQ(runVintrelNotes(), 0);
        } catch (const winsim::ProgramKilled&) {
            killed = true;
        }
        // Takes in dialogs closed since the last callback, before the next turn sets dialogsSeen_
        // back to 0.
        checkTheirTexts();
        if (killed) {
            log("-- the program was killed");
            waitForRecoveryWrites(); // what a writer had begun lands, as it would before the kill
            // Read before the program starts again on the same profile. The shadow then forgets
            // the editor's text without calling it lost, because the next start is held to this
            // record instead.
            afterKill_ = expectedAfterKill();
            shadow_.programKilled();
        } else {
            log("-- the program ended");
            shadow_.checkAfterProgramEnded();
            checkNoRecordsLeft();
        }
        reportProblems();
        checkNoStrayFiles();
        if (done_ >= total_) {
            break;
        }
    }
}

bool StressRun::winding() const {
    return done_ >= total_ || testing::Test::HasFailure();
}

// The first call of a run has no action to check, since runUntilDone cleared actionRunning_. Each
// later call judges the action queued by the call before it.
void StressRun::whenIdle() {
    if (afterKill_) {
        checkRestored();
    }
    if (actionRunning_) {
        // Observed once and shared, because observe() overwrites the state it compares with: a
        // second call would no longer see the load.
        const Observed now = observe();
        shadow_.checkAfterAction(now);
        checkTheClickedNoteLoaded(now);
        checkTheirTexts();
        reportProblems();
    }
    actionRunning_ = true;
    if (winding()) {
        // With Editing::none a changed editor text is not taken for the user's typing. The close
        // does not raise done_, so it is logged under the last action's number.
        begin("close the window to finish", Editing::none);
        user_.close();
        return;
    }
    pickAction();
}

// A weighted draw. With weights 5, 3 and 2 the roll is 0 to 9; a roll of 6 becomes 1 after the
// first action and -2 after the second, so the second is picked. A weight of 0 is never picked,
// and the weights must add up to more than 0 because below() divides by the sum.
void StressRun::pickAction() {
    int totalWeight = 0;
    for (const Action& action : actions()) {
        totalWeight += action.weight;
    }
    int roll = static_cast<int>(dice_.below(static_cast<std::size_t>(totalWeight)));
    for (const Action& action : actions()) {
        roll -= action.weight;
        if (roll < 0) {
            // Raised before the action is queued, so that begin() logs the action under its own
            // number.
            ++done_;
            ++counts_[action.name];
            action.queue(*this);
            return;
        }
    }
}

void StressRun::whenShowing(winsim::Showing showing) {
    // What the box tells about a save in progress is taken first: a file
    // changed behind the program afterwards must not count against it.
    const std::vector<winsim::MessageBoxRecord>& boxes = user_.messageBoxes();
    switch (showing) {
    case winsim::Showing::messageBox:
        // An unrecognised box is treated like one that settles the save. A kind marked as waiting
        // matches no branch: nothing is written yet, so the pending save stays open until the
        // answer is known.
        if (const BoxKind* kind = kindOf(boxes.back()); kind == nullptr) {
            shadow_.settleSave();
        } else if (kind->save == SaveNews::failed) {
            shadow_.saveFailed();
        } else if (kind->save == SaveNews::settled) {
            shadow_.settleSave();
        }
        break;
    case winsim::Showing::saveDialog:
        // The dialog now showing is the newest record. The shadow keeps its index rather than a
        // name, since the result is filled in only when the dialog closes.
        shadow_.saveDialogShown(user_.fileDialogs().size() - 1);
        break;
    case winsim::Showing::openDialog: shadow_.settleSave(); break;
    }
    checkTheirTexts();
    if (!winding() && dice_.percent(changeWhileABoxIsUp)) {
        changeFilesNow();
    }
    switch (showing) {
    case winsim::Showing::messageBox: answerBox(boxes.back()); break;
    case winsim::Showing::saveDialog: answerSaveDialog(); break;
    case winsim::Showing::openDialog: answerOpenDialog(); break;
    }
    reportProblems();
}

// The first match wins, so the order of boxKinds() decides when two kinds recognise the same box.
// No match gives nullptr.
const StressRun::BoxKind* StressRun::kindOf(const winsim::MessageBoxRecord& box) {
    for (const BoxKind& kind : boxKinds()) {
        if (kind.recognises(box)) {
            return &kind;
        }
    }
    return nullptr;
}

void StressRun::answerBox(const winsim::MessageBoxRecord& box) {
    const BoxKind* kind = kindOf(box);
    const std::string name = "box: " + (kind != nullptr ? kind->name : std::string("unknown"));
    ++counts_[name];
    if (kind == nullptr) {
        // The box is still answered below, so the program can go on. The failure makes winding()
        // true, and the next idle moment closes the window.
        ADD_FAILURE() << "seed " << seed_ << ": an unexpected box \"" << box.caption << "\": \""
                      << box.text << "\" with flags " << box.flags;
    } else if (kind->answer != nullptr) {
        // A kind with its own answer function must do the logging and answering itself; the OK
        // below is skipped.
        kind->answer(*this, box);
        return;
    }
    log("  " + name + ": OK");
    user_.answerMessageBox(IDOK);
}

void StressRun::answerSaveDialog() {
    ++counts_["dialog: Save As"];
    // Two refused names are enough to give up, so a dialog that keeps refusing cannot hold the run
    // forever. percent(15) is true for draws 0 to 14 out of 0 to 99.
    if (winding() || user_.fileDialogs().back().refused.size() >= 2 || dice_.percent(15)) {
        log("  Save As dialog: cancelled");
        user_.cancelFileDialog();
        return;
    }
    const std::string name = world_.saveAnswer();
    const bool confirmOverwrite = dice_.percent(85);
    log("  Save As dialog: \"" + name + "\"" + (confirmOverwrite ? "" : ", no to replacing"));
    user_.answerSaveDialog(name, confirmOverwrite ? winsim::Overwrite::confirm
                                                  : winsim::Overwrite::decline);
}

void StressRun::answerOpenDialog() {
    ++counts_["dialog: Open"];
    if (winding() || user_.fileDialogs().back().refused.size() >= 2 || dice_.percent(20)) {
        log("  Open dialog: cancelled");
        user_.cancelFileDialog();
        return;
    }
    const std::string name = world_.openAnswer();
    log("  Open dialog: \"" + name + "\"");
    user_.answerOpenDialog(name);
}

// A save as Ctrl+S makes it: to the current file, or through Save As while
// there is none.
void StressRun::startSave() {
    if (::currentFile.empty()) {
        startSaveAs();
    } else {
        // Must come before the program handles the command: the shadow reads the file's present
        // bytes here, to tell later whether a failed or declined save left them alone.
        shadow_.saveStarts(user_.editorText(), ::currentFile);
    }
}

void StressRun::startSaveAs() {
    // No file is known yet; the shadow learns it from the dialog's result when the save settles.
    shadow_.saveAsStarts(user_.editorText());
}

void StressRun::changeFilesNow() {
    ++counts_["behind the program"];
    log("  behind the program: " + world_.changeSomething());
    takeTheirChanges();
}

void StressRun::takeTheirChanges() {
    theirs_.take(world_.takeChanges());
    // The same bytes the open document was read as: that text was read.
    theirs_.programHolds(::currentFile, ::fileSignature);
    // Makes the shadow read a pending save's file again and drop a saved text whose copy has just
    // changed. Without this the change would be blamed on the program.
    shadow_.filesChangedBehindTheProgram();
}

void StressRun::checkTheirTexts() {
    const std::vector<winsim::FileDialogRecord>& dialogs = user_.fileDialogs();
    for (; dialogsSeen_ < dialogs.size(); ++dialogsSeen_) {
        const winsim::FileDialogRecord& dialog = dialogs[dialogsSeen_];
        // An empty result means cancelled or still open, and only the newest dialog can be open.
        // With results "a", "" and "", the second is passed over as cancelled and the third is
        // looked at again next time.
        if (dialog.result.empty() && dialogsSeen_ + 1 == dialogs.size()) {
            break; // still showing: its choice is not made yet
        }
        if (dialog.save && !dialog.result.empty()) {
            theirs_.userAgreed(dialog.result); // it asked before replacing a file
        }
    }
    theirs_.programHolds(::currentFile, ::fileSignature);
    // Comes after the user's agreements and the text the program holds are passed on, so that
    // replacements they allow are not reported as losses.
    theirs_.check();
    for (const std::string& problem : theirs_.takeProblems()) {
        reportProblem(problem);
    }
}

void StressRun::begin(const std::string& description, Editing editing) {
    log("#" + std::to_string(done_) + " " + description);
    // Also clears how the previous action let a text go, so an action must call begin() before it
    // tells the shadow of its own way.
    shadow_.actionStarts(editing);
}

void StressRun::log(const std::string& line) {
    recent_.push_back(line);
    if (recent_.size() > recentShown) {
        recent_.pop_front();
    }
}

void StressRun::reportProblems() {
    // Taking the problems empties the shadow's list, so none is reported twice.
    for (const std::string& problem : shadow_.takeProblems()) {
        reportProblem(problem);
    }
}

void StressRun::reportProblem(const std::string& problem) {
    std::string story;
    for (const std::string& line : recent_) {
        story += "\n  " + line;
    }
    // A non-fatal failure: the current run goes on, but winding() now holds, so the user closes
    // the window and runUntilDone starts no further run.
    ADD_FAILURE() << "seed " << seed_ << " (VINTREL_STRESS_SEED=" << seed_
                  << " replays it), after action #" << done_ << ": " << problem
                  << "\nWhat happened last:" << story;
}

void StressRun::checkNoStrayFiles() {
    for (const std::string& stray : world_.strayTemporaryFiles()) {
        if (theirs_.keptCopies().count(stray) != 0) {
            continue; // another program's text, kept at the user's word
        }
        ADD_FAILURE() << "seed " << seed_ << ": saving left a temporary file behind: " << stray;
    }
}

namespace {

// A text kept before its note was written again (files change behind the
// program) comes back untitled: the note, written in a later second than
// the record, holds something else. A save cut short, its copy still
// there, wrote the note after its record.
bool noteNewerThan(const RecoveryRecord& record) {
    // In these cases the text keeps the record's path, which is empty for an untitled note.
    if (record.notePath.empty() || !record.loaded.known ||
        (!record.keptCopy.empty() && bytesAt(record.keptCopy))) {
        return false;
    }
    const std::optional<std::string> now = bytesAt(record.notePath);
    struct stat info {};
    std::string posixPath = record.notePath;
    std::replace(posixPath.begin(), posixPath.end(), '\\', '/');
    // Compared in whole seconds: for a record written at second 100, a note changed later within
    // second 100 does not count as newer, one changed at 101 does. A note that cannot be read does
    // not count either.
    return now && signatureOf(*now) != record.loaded && ::stat(posixPath.c_str(), &info) == 0 &&
           info.st_mtim.tv_sec > record.writtenAt;
}

} // namespace

StressRun::AfterKill StressRun::expectedAfterKill() const {
    AfterKill after;
    const std::filesystem::path folder = recoveryFolderIn(world_.profile());
    // A record still marked as being put back counts as one whose restore
    // ended the program: it is set aside, and the start is plain.
    // A torn note's record says only where an old text is; it brings back no text.
    std::vector<DecodedRecord> records;
    for (const std::string& name : namesIn(folder, ".vnrec")) {
        DecodedRecord decoded = decodeRecord(readBytes(folder / name));
        EXPECT_EQ(decoded.reading, RecordReading::whole) << "seed " << seed_ << ": " << name;
        if (decoded.record.kind == RecordKind::unsavedText) {
            records.push_back(std::move(decoded));
        }
    }
    if (records.size() > 1) {
        // With several records no restore is predicted; the failure keeps the loop from starting
        // the program again.
        ADD_FAILURE() << "seed " << seed_ << ": one window left " << records.size() << " records";
    }
    if (records.size() == 1) {
        const DecodedRecord& decoded = records.front();
        after.restores = true;
        // Turned into the form the editor holds, so that checkRestored can compare it directly
        // with the observed text.
        after.editorText = editorFormOf(decoded.record.text);
        // An empty file stands for an untitled document.
        after.file = noteNewerThan(decoded.record) ? "" : decoded.record.notePath;
    }
    return after;
}

// The first idle moment after a kill: the editor holds the last record's
// text, unsaved, for its note; or, without one, nothing.
void StressRun::checkRestored() {
    const AfterKill expected = *afterKill_;
    // Cleared at once, so the check runs a single time per kill and later idle moments follow the
    // normal path.
    afterKill_.reset();
    ++counts_[expected.restores ? "after a kill: the last record put back"
                                : "after a kill: nothing kept, a plain start"];
    // Also sets the starting point for the first action, so that the text put in at the start is
    // not counted as a load by that action.
    const Observed now = observe();
    if (expected.restores && shadow_.wasLetGo(now.editorText)) {
        reportProblem("after the kill the start put back \"" + now.editorText.substr(0, 60) +
                      "\", a text the user let go of");
    }
    if (!expected.restores) {
        if (!now.editorText.empty() || !now.currentFile.empty() || now.modified) {
            reportProblem("no record was left, yet the start did not begin empty and untitled");
        }
        return;
    }
    if (now.editorText != expected.editorText || now.currentFile != expected.file ||
        !now.modified || now.caption != captionForState(expected.file, true)) {
        reportProblem("after the kill the start put back \"" + now.editorText.substr(0, 60) +
                      "\" for \"" + now.currentFile + "\" (caption \"" + now.caption +
                      "\"); the last record holds \"" + expected.editorText.substr(0, 60) +
                      "\" for \"" + expected.file + "\"");
    }
    // From here on the restored text is guarded like typed text: it must be saved or let go of
    // before it leaves the editor.
    shadow_.textRestored(now.editorText);
}

// A window that closed, or whose session ended, leaves no record and no mark.
void StressRun::checkNoRecordsLeft() {
    const std::filesystem::path folder = recoveryFolderIn(world_.profile());
    for (const char* suffix : {".vnrec", ".restoring", ".lock", ".tmp", ".dropped"}) {
        for (const std::string& left : namesIn(folder, suffix)) {
            ADD_FAILURE() << "seed " << seed_ << ": the program ended normally and left " << left;
        }
    }
}

Observed StressRun::observe() {
    const std::size_t calls = winsim::setWindowTextCount(::hwndEdit);
    const std::string text = user_.editorText();
    // A file put into the editor again after another program changed it:
    // the same file, read anew, its new text, nothing unsaved.
    const bool reloaded = ::currentFile == observedFile_ && ::fileSignature != observedSignature_ &&
                          !::modified && text != observedText_;
    // Judged by the number of calls, not by the text, so a note loaded over an equal text still
    // counts: 3 calls seen and 4 now is a load.
    const bool loaded = calls != setTextCallsSeen_;
    if (reloaded) {
        ++counts_["the open note read again"];
    }
    setTextCallsSeen_ = calls;
    observedFile_ = ::currentFile;
    observedSignature_ = ::fileSignature;
    observedText_ = text;
    return Observed{text, loaded || reloaded, loaded, user_.caption(), ::currentFile, ::modified};
}

// A save during the save prompt refills the list, and a note it adds in
// front of the clicked one must not make another note load.
void StressRun::checkTheClickedNoteLoaded(const Observed& now) {
    // An action that loaded nothing passes. The click is forgotten either way, so it cannot be
    // held against a later action.
    if (clickedNote_ && now.fileLoaded && now.currentFile != ::notesDir + "\\" + *clickedNote_) {
        reportProblem("the user clicked \"" + *clickedNote_ + "\" but the editor now holds " +
                      now.currentFile);
    }
    clickedNote_.reset();
}

void StressRun::printSummary(double seconds) const {
    // The cast fits %llu on platforms where std::uint64_t is unsigned long.
    std::printf("stress: seed %llu, %ld actions in %d runs of the program, %.2f s\n",
                static_cast<unsigned long long>(seed_), done_, runs_, seconds);
    const Shadow::Tally& tally = shadow_.tally();
    std::printf("stress: checked %d saved files, %d files after failed saves, %d texts that left "
                "the editor saved, %d saves declined over bytes that are not UTF-8\n",
                tally.savesVerified, tally.failedSavesChecked, tally.textsLeftSaved,
                tally.savesDeclined);
    const TheirTexts::Tally& theirs = theirs_.tally();
    std::printf("stress: other programs wrote %d texts: %d read by the program before it replaced "
                "them, %d replaced at the user's Yes and found whole in their copies, %d replaced "
                "through a Save As dialog or deleted\n",
                theirs.written, theirs.readByProgram, theirs.keptInCopies, theirs.letGoByUser);
    for (const WayToLetGo& way : waysToLetGo) {
        // The way's enumerator value is the index into the shadow's array, the same one
        // checkAfterAction counts under.
        std::printf("stress: %d texts the user let go by %s\n",
                    tally.textsLetGo[static_cast<std::size_t>(way.way)], way.words);
    }
    for (const auto& [name, count] : counts_) {
        std::printf("stress: %7d  %s\n", count, name.c_str());
    }
}

} // namespace scenario
