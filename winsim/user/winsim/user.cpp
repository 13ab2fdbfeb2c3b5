// The simulated user's story as a test writes it: steps, expectations and
// answers queued in order, and the user who decides as things come.
#include "winsim/driver.h"
#include "winsim/report.h"
#include "winsim/steps.h"
#include "winsim/user_text.h"

namespace winsim {

namespace {

// Leaves every other field at its default, so a caller sets just what its kind of answer carries.
// `run` stays empty: takeAnswer hands such a step over without running it, and runNextIdleStep
// abandons the story when one stands first.
Step answer(StepKind kind, std::string description) {
    Step step;
    step.kind = kind;
    step.description = std::move(description);
    return step;
}

} // namespace

// The user sits at the desktop from the moment a test first speaks to them.
// Seating them from a static initialiser of this library would depend on the
// linker keeping that object, which it drops when nothing else in it is used.
User& user() {
    static User theUser = [] {
        seatStoryDriver();
        return User{};
    }();
    return theUser;
}

void User::step(std::function<void()> action) {
    Step step;
    // userAction would make this an `action`, which takeAnswer does not accept before a box's
    // answer.
    step.kind = StepKind::freeAction;
    step.description = "step(...)";
    step.run = std::move(action);
    queueStep(std::move(step));
}

void User::expectCaption(std::string_view caption) {
    // The lambda holds its own string, since the caller's view may be gone by the time the step
    // runs.
    queueStep(
        userAction("expectCaption(" + quoted(caption) + ")", [expected = std::string(caption)] {
            const std::string shown = user().caption();
            if (shown != expected) {
                reportFailure("The caption is " + quoted(shown) +
                              ", but the simulated user expected " + quoted(expected) + ".");
            }
        }));
}

void User::failNextGetMessage() {
    // Qualified because the plain name would find this member function instead of the platform's.
    queueStep(userAction("failNextGetMessage()", [] { winsim::failNextGetMessage(); }));
}

void User::answerMessageBox(int button) {
    Step step = answer(StepKind::messageBoxAnswer, "answerMessageBox(" + buttonText(button) + ")");
    step.button = button;
    queueStep(std::move(step));
}

void User::expectMessageBox(std::string_view caption, std::string_view text, UINT flags,
                            int button) {
    Step step =
        answer(StepKind::messageBoxAnswer, "expectMessageBox(" + quoted(caption) + ", " +
                                               quoted(text) + ", " + buttonText(button) + ")");
    step.button = button;
    // Makes the driver compare caption, text and flags. Flags must match as a whole: MB_YESNO
    // alone does not match MB_YESNO | MB_ICONQUESTION. The button is returned even after a
    // reported mismatch.
    step.checksBox = true;
    step.caption = caption;
    step.text = text;
    step.flags = flags;
    queueStep(std::move(step));
}

void User::answerOpenDialog(std::string_view nameOrPath) {
    Step step = answer(StepKind::openAnswer, "answerOpenDialog(" + quoted(nameOrPath) + ")");
    step.name = nameOrPath;
    queueStep(std::move(step));
}

void User::answerSaveDialog(std::string_view nameOrPath, Overwrite overwrite) {
    const bool confirmOverwrite = overwrite == Overwrite::confirm;
    Step step = answer(StepKind::saveAnswer, "answerSaveDialog(" + quoted(nameOrPath) +
                                                 (confirmOverwrite ? ")" : ", no overwrite)"));
    step.name = nameOrPath;
    step.confirmOverwrite = confirmOverwrite;
    queueStep(std::move(step));
}

void User::cancelFileDialog() {
    // Fits an open or a save dialog; a message box does not accept it.
    queueStep(answer(StepKind::cancelDialog, "cancelFileDialog()"));
}

void User::respondAsThingsCome(std::function<void(Showing)> onBox, std::function<void()> onIdle) {
    // Takes effect at once, not as a queued step. An empty function switches that callback off, as
    // both are tested before the call.
    story().onBox = std::move(onBox);
    story().onIdle = std::move(onIdle);
}

std::vector<std::string> User::pendingSteps() const {
    std::vector<std::string> descriptions;
    // Steps a callback is still queueing sit in `ahead` and appear here only once decideAhead has
    // moved them.
    for (const Step& step : story().steps) {
        descriptions.push_back(step.description);
    }
    return descriptions;
}

bool User::endedBySession() const {
    return desktop().endedBySession;
}

} // namespace winsim
