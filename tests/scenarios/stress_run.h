// The stress run's user: picks each next action by chance when the program is
// idle, answers whatever box or dialog the program shows as it comes, and
// changes files behind the program's back, also while a box is up. The shadow
// (stress_shadow.h) is checked after every action.
#pragma once

#include "store/note_signature.h"
#include "stress_dice.h"
#include "stress_shadow.h"
#include "stress_theirs.h"
#include "stress_world.h"
#include "winsim/user.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace scenario {

class StressRun {
public:
    StressRun(World& world, Dice& dice, std::uint64_t seed, long actions)
        : world_(world), dice_(dice), seed_(seed), total_(actions) {}

    // Runs the program again and again (a close or a session end stops one
    // run) until the actions are done or a check failed.
    void runUntilDone();
    void printSummary(double seconds) const;

private:
    // What a box says of a save in progress: it has ended (written, or
    // nothing to write), it failed ("Could not save file:"), or it waits for
    // this box's answer.
    enum class SaveNews { settled, failed, waits };
    // A kind of box the program may show: one entry of boxKinds()
    // (stress_boxes.cpp), counted in the summary as "box: <name>".
    struct BoxKind {
        std::string name;
        std::function<bool(const winsim::MessageBoxRecord&)> recognises;
        SaveNews save;
        // The user's answer, with the checks of the box's text; nullptr: OK.
        void (*answer)(StressRun&, const winsim::MessageBoxRecord&);
    };
    static const std::vector<BoxKind>& boxKinds();
    static const BoxKind* kindOf(const winsim::MessageBoxRecord& box);
    static const char* buttonName(int button);

    // A thing the user may do when the program is idle: one entry of
    // actions() (stress_actions.cpp), picked by its weight.
    struct Action {
        const char* name;
        int weight;
        void (*queue)(StressRun&);
    };
    static const std::vector<Action>& actions();

    void whenIdle();
    void pickAction();
    void whenShowing(winsim::Showing showing);
    void answerBox(const winsim::MessageBoxRecord& box);
    void answerSaveDialog();
    void answerOpenDialog();
    void startSave();
    void startSaveAs();
    Editing editingByFocus() const;
    std::optional<std::string> pickListItem(const std::string& verb);
    void changeFilesNow();
    // What the world just did, told to the shadows.
    void takeTheirChanges();
    // What other programs wrote is checked: Save As dialogs closed since the
    // last look count as the user's word for the files they chose, and the
    // text the program holds counts as read.
    void checkTheirTexts();
    void begin(const std::string& description, Editing editing);
    void log(const std::string& line);
    void reportProblems();
    void reportProblem(const std::string& problem);
    void checkNoStrayFiles();
    // What the next start must put back after a kill: read from the record
    // the program left, once its writer is done.
    struct AfterKill {
        bool restores = false;
        std::string editorText;
        std::string file;
    };
    AfterKill expectedAfterKill() const;
    void checkRestored();
    void checkNoRecordsLeft();
    Observed observe();
    void checkTheClickedNoteLoaded(const Observed& now);
    bool winding() const; // done, or failed: the user only wants to close

    World& world_;
    Dice& dice_;
    std::uint64_t seed_;
    long total_;
    long done_ = 0;
    bool actionRunning_ = false;
    int runs_ = 0;
    std::size_t setTextCallsSeen_ = 0;
    std::optional<std::string> clickedNote_; // the list item the current action clicks
    std::optional<AfterKill> afterKill_;     // set by a kill until the next start is checked
    Shadow shadow_;
    TheirTexts theirs_;
    std::size_t dialogsSeen_ = 0; // file dialogs whose choice is taken into account
    // The document as last observed, to tell a file put into the editor
    // again (a reload) from the user's own edit.
    std::string observedFile_;
    NoteSignature observedSignature_;
    std::string observedText_;
    std::deque<std::string> recent_;
    std::map<std::string, int> counts_;
    winsim::User& user_ = winsim::user();
};

} // namespace scenario
