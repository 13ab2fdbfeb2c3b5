// The simulated user's queue: how steps and answers are queued, run when the
// program is idle, handed to boxes and dialogs, and checked at the end.
#include "winsim/report.h"
#include "winsim/steps.h"
#include "winsim/units.h"
#include "winsim/user_text.h"
#include "winsim/window.h"

namespace winsim {

namespace {

// While a deciding user is being asked, steps collect in d.ahead; decideAhead then moves them in
// front of d.steps.
void queue(Step step) {
    auto& d = desktop();
    (d.queueingAhead ? d.ahead : d.steps).push_back(std::move(step));
}

// Lets the deciding user queue steps that run before those already queued.
void decideAhead(const std::function<void()>& decide) {
    auto& d = desktop();
    d.queueingAhead = true;
    decide();
    d.queueingAhead = false;
    // Inserted as one block, so their order holds: with C queued, a user who adds A and B leaves
    // A, B, C.
    d.steps.insert(d.steps.begin(), std::make_move_iterator(d.ahead.begin()),
                   std::make_move_iterator(d.ahead.end()));
    d.ahead.clear();
}

Step answer(StepKind kind, std::string description) {
    Step step;
    step.kind = kind;
    step.description = std::move(description);
    return step;
}

// The two action kinds carry code to run; the other kinds wait for a box or dialog.
bool isAnswer(StepKind kind) {
    return kind != StepKind::action && kind != StepKind::freeAction;
}

std::string focusName(const Window* focused) {
    if (focused == nullptr) {
        return "nothing";
    }
    if (focused == mainWindow()) {
        return "the main window";
    }
    if (focused->edit) {
        return "the editor";
    }
    if (focused->list) {
        return "the list";
    }
    return focused->systemWindow ? "a box of the system" : "another window";
}

} // namespace

// The methods below keep the queue and the callbacks in desktop(), not in this object.
User& user() {
    static User theUser;
    return theUser;
}

// takeAnswer runs a freeAction that stands before an answer, which it does not do for a plain
// action.
void User::step(std::function<void()> action) {
    Step step;
    step.kind = StepKind::freeAction;
    step.description = "step(...)";
    step.run = std::move(action);
    queue(std::move(step));
}

void User::expectCaption(std::string_view caption) {
    // The caption is copied into the lambda, because the view may be gone when the step runs.
    queue(userAction("expectCaption(" + quoted(caption) + ")", [expected = std::string(caption)] {
        const std::string shown = user().caption();
        if (shown != expected) {
            reportFailure("The caption is " + quoted(shown) + ", but the simulated user expected " +
                          quoted(expected) + ".");
        }
    }));
}

void User::failNextGetMessage() {
    // The flag is set when the step's turn comes, not when it is queued.
    queue(userAction("failNextGetMessage()", [] { desktop().failNextGetMessage = true; }));
}

void User::answerMessageBox(int button) {
    Step step = answer(StepKind::messageBoxAnswer, "answerMessageBox(" + buttonText(button) + ")");
    step.button = button;
    queue(std::move(step));
}

void User::expectMessageBox(std::string_view caption, std::string_view text, UINT flags,
                            int button) {
    Step step =
        answer(StepKind::messageBoxAnswer, "expectMessageBox(" + quoted(caption) + ", " +
                                               quoted(text) + ", " + buttonText(button) + ")");
    step.button = button;
    // answerMessageBox leaves this and the three fields below at their defaults and gives only the
    // button.
    step.checksBox = true;
    step.caption = caption;
    step.text = text;
    step.flags = flags;
    queue(std::move(step));
}

void User::answerOpenDialog(std::string_view nameOrPath) {
    Step step = answer(StepKind::openAnswer, "answerOpenDialog(" + quoted(nameOrPath) + ")");
    step.name = nameOrPath;
    queue(std::move(step));
}

void User::answerSaveDialog(std::string_view nameOrPath, bool confirmOverwrite) {
    Step step = answer(StepKind::saveAnswer, "answerSaveDialog(" + quoted(nameOrPath) +
                                                 (confirmOverwrite ? ")" : ", no overwrite)"));
    step.name = nameOrPath;
    step.confirmOverwrite = confirmOverwrite;
    queue(std::move(step));
}

void User::cancelFileDialog() {
    queue(answer(StepKind::cancelDialog, "cancelFileDialog()"));
}

void User::respondAsThingsCome(std::function<void(Showing)> onBox, std::function<void()> onIdle) {
    // Either function may be empty: runNextIdleStep and takeAnswer test for that before they ask.
    desktop().onBox = std::move(onBox);
    desktop().onIdle = std::move(onIdle);
}

std::vector<std::string> User::pendingSteps() const {
    std::vector<std::string> descriptions;
    for (const Step& step : desktop().steps) {
        descriptions.push_back(step.description);
    }
    return descriptions;
}

bool User::endedBySession() const {
    return desktop().endedBySession;
}

Step userAction(std::string description, std::function<void()> run) {
    Step step;
    step.kind = StepKind::action;
    step.description = std::move(description);
    step.run = std::move(run);
    return step;
}

// Gives code outside this file the same routing between d.steps and d.ahead as the User methods
// have.
void queueStep(Step step) {
    queue(std::move(step));
}

IdleOutcome runNextIdleStep() {
    auto& d = desktop();
    if (d.ended) {
        return IdleOutcome::storyOver;
    }
    // The deciding user is asked only when the queue is empty, so steps queued earlier come first.
    if (d.steps.empty() && d.onIdle) {
        decideAhead(d.onIdle);
    }
    if (d.ended) {
        return IdleOutcome::storyOver; // the deciding user broke the story
    }
    if (d.steps.empty()) {
        return IdleOutcome::nothingLeft;
    }
    if (isAnswer(d.steps.front().kind)) {
        abandonStory("The simulated user meant to " + d.steps.front().description +
                     ", but the program shows no box or dialog; it waits for input (" +
                     describeScreen() + ").");
        return IdleOutcome::storyOver;
    }
    // Taken off the queue before it runs, because the step may abandon the story, which clears the
    // queue and would destroy the function being run.
    Step next = std::move(d.steps.front());
    d.steps.pop_front();
    next.run();
    return IdleOutcome::ranStep;
}

std::optional<Step> takeAnswer(Showing kind, std::string_view showing, bool (*accepts)(StepKind)) {
    auto& d = desktop();
    // Limits onBox to one call per answer, so a user who queues nothing fitting leads to a failure
    // and not an endless loop.
    bool asked = false;
    for (;;) {
        // Checked on every turn, since a free action or onBox may have abandoned the story.
        if (d.ended) {
            return std::nullopt;
        }
        const bool answerNext = !d.steps.empty() && (d.steps.front().kind == StepKind::freeAction ||
                                                     accepts(d.steps.front().kind));
        // onBox is asked even with steps queued if the front one does not fit: with a plain action
        // in front, an answer it queues goes ahead of that action and is taken, and the action
        // stays for later.
        if (!answerNext && d.onBox && !asked) {
            asked = true;
            decideAhead([&] { d.onBox(kind); });
            continue;
        }
        if (d.steps.empty()) {
            abandonStory("The program showed " + std::string(showing) +
                         ", but the simulated user has no steps left.");
            return std::nullopt;
        }
        Step next = std::move(d.steps.front());
        d.steps.pop_front();
        if (next.kind == StepKind::freeAction) {
            next.run();
            continue;
        }
        if (!accepts(next.kind)) {
            // Put back so that the message can quote it: the text is built first, and only then
            // does abandonStory clear the queue.
            d.steps.push_front(std::move(next));
            abandonStory("The program showed " + std::string(showing) +
                         ", but the simulated user's next step is " + d.steps.front().description +
                         ".");
            return std::nullopt;
        }
        return next;
    }
}

void finishStory(std::string_view how) {
    auto& d = desktop();
    if (d.steps.empty()) {
        return;
    }
    std::string left;
    for (const Step& step : d.steps) {
        left += (left.empty() ? "" : ", ") + step.description;
    }
    // The descriptions are already in `left`; with the queue empty, a second call reports nothing.
    d.steps.clear();
    reportFailure(std::string(how) + ", but the simulated user still meant to: " + left + ".");
}

std::string describeScreen() {
    const Window* main = mainWindow();
    const std::string window =
        main != nullptr ? "main window " + quoted(toUtf8(main->text)) : "no main window";
    return window + ", focus on " + focusName(desktop().focus);
}

} // namespace winsim
