// The simulated user as the platform's driver: steps run when the program is
// idle, answers are handed to boxes and dialogs, and whatever is left when the
// program ends fails the test.
#include "winsim/driver.h"
#include "winsim/report.h"
#include "winsim/steps.h"
#include "winsim/units.h"
#include "winsim/user_text.h"

#include <optional>

namespace winsim {

namespace {

std::optional<ControlIds>& controlIds() {
    static std::optional<ControlIds> ids;
    return ids;
}

Window* controlOfMainWindow(UINT_PTR id) {
    Window* main = mainWindow();
    return main != nullptr ? childWithId(main, id) : nullptr;
}

// Lets the deciding user queue steps that run before those already queued.
void decideAhead(const std::function<void()>& decide) {
    Story& s = story();
    s.queueingAhead = true;
    decide();
    s.queueingAhead = false;
    s.steps.insert(s.steps.begin(), std::make_move_iterator(s.ahead.begin()),
                   std::make_move_iterator(s.ahead.end()));
    s.ahead.clear();
}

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
    if (focused == editorWindow()) {
        return "the editor";
    }
    if (focused == listWindow()) {
        return "the list";
    }
    return focused->systemWindow ? "a box of the system" : "another window";
}

// Runs the user's next step while the program waits for input; false when the
// story is over.
bool runNextIdleStep() {
    Story& s = story();
    if (runEnded()) {
        return false;
    }
    if (s.steps.empty() && s.onIdle) {
        decideAhead(s.onIdle);
    }
    if (runEnded()) {
        return false; // the deciding user broke the story
    }
    if (s.steps.empty()) {
        abandonStory(
            "The program waits for input, but the simulated user has nothing left to do (" +
            describeScreen() + "). End the story with a step that ends the program.");
        return false;
    }
    if (isAnswer(s.steps.front().kind)) {
        abandonStory("The simulated user meant to " + s.steps.front().description +
                     ", but the program shows no box or dialog; it waits for input (" +
                     describeScreen() + ").");
        return false;
    }
    Step next = std::move(s.steps.front());
    s.steps.pop_front();
    next.run();
    return true;
}

// The next answer for what the program is showing (`kind`, described by
// `showing`), running the step() actions that stand before it. `accepts` tells
// whether a kind of answer fits. When none stands next, a user who decides as
// things come is asked once. A missing or unfitting answer fails the test
// (naming `showing` and what the user meant to do instead), abandons the story
// and yields nothing.
std::optional<Step> takeAnswer(Showing kind, std::string_view showing, bool (*accepts)(StepKind)) {
    Story& s = story();
    bool asked = false;
    for (;;) {
        if (runEnded()) {
            return std::nullopt;
        }
        const bool answerNext = !s.steps.empty() && (s.steps.front().kind == StepKind::freeAction ||
                                                     accepts(s.steps.front().kind));
        if (!answerNext && s.onBox && !asked) {
            asked = true;
            decideAhead([&] { s.onBox(kind); });
            continue;
        }
        if (s.steps.empty()) {
            abandonStory("The program showed " + std::string(showing) +
                         ", but the simulated user has no steps left.");
            return std::nullopt;
        }
        Step next = std::move(s.steps.front());
        s.steps.pop_front();
        if (next.kind == StepKind::freeAction) {
            next.run();
            continue;
        }
        if (!accepts(next.kind)) {
            s.steps.push_front(std::move(next));
            abandonStory("The program showed " + std::string(showing) +
                         ", but the simulated user's next step is " + s.steps.front().description +
                         ".");
            return std::nullopt;
        }
        return next;
    }
}

// The program has ended (how: "the program ended"): steps still queued fail the test.
void finishStory(std::string_view how) {
    Story& s = story();
    if (s.steps.empty()) {
        return;
    }
    std::string left;
    for (const Step& step : s.steps) {
        left += (left.empty() ? "" : ", ") + step.description;
    }
    s.steps.clear();
    reportFailure(std::string(how) + ", but the simulated user still meant to: " + left + ".");
}

bool acceptsBoxAnswer(StepKind kind) {
    return kind == StepKind::messageBoxAnswer;
}
bool acceptsOpenAnswer(StepKind kind) {
    return kind == StepKind::openAnswer || kind == StepKind::cancelDialog;
}
bool acceptsSaveAnswer(StepKind kind) {
    return kind == StepKind::saveAnswer || kind == StepKind::cancelDialog;
}

void checkExpectation(const Step& answer, const MessageBoxRecord& box) {
    if (answer.caption != box.caption || answer.text != box.text || answer.flags != box.flags) {
        reportFailure("The program showed " + describe(box) + ", but the simulated user expected " +
                      "caption \"" + answer.caption + "\", text \"" + answer.text +
                      "\" and flags " + flagsText(answer.flags) + ".");
    }
}

class StoryDriver final : public Driver {
public:
    void desktopReset() override { story() = Story{}; }

    bool actWhileIdle() override { return runNextIdleStep(); }

    std::optional<int> answerMessageBox(MessageBoxRecord box) override {
        auto answer = takeAnswer(Showing::messageBox, describe(box), &acceptsBoxAnswer);
        if (!answer) {
            return std::nullopt;
        }
        if (answer->checksBox) {
            checkExpectation(*answer, box);
        }
        return answer->button;
    }

    std::optional<FileDialogAnswer> answerFileDialog(FileDialogRecord dialog) override {
        auto answer =
            takeAnswer(dialog.save ? Showing::saveDialog : Showing::openDialog, describe(dialog),
                       dialog.save ? &acceptsSaveAnswer : &acceptsOpenAnswer);
        if (!answer || answer->kind == StepKind::cancelDialog) {
            return std::nullopt;
        }
        return FileDialogAnswer{answer->name, answer->confirmOverwrite};
    }

    void programEnded(std::string_view how) override { finishStory(how); }
};

StoryDriver storyDriver;

} // namespace

void seatStoryDriver() {
    setDriver(&storyDriver);
}

Story& story() {
    static Story current;
    return current;
}

Step userAction(std::string description, std::function<void()> run) {
    Step step;
    step.kind = StepKind::action;
    step.description = std::move(description);
    step.run = std::move(run);
    return step;
}

void queueStep(Step step) {
    Story& s = story();
    (s.queueingAhead ? s.ahead : s.steps).push_back(std::move(step));
}

void abandonStory(const std::string& message) {
    reportFailure(message);
    story().steps.clear();
    endRun();
}

std::string describeScreen() {
    const Window* main = mainWindow();
    const std::string window =
        main != nullptr ? "main window " + quoted(toUtf8(main->text)) : "no main window";
    return window + ", focus on " + focusName(desktop().focus);
}

Window* listWindow() {
    Window* list = controlIds() ? controlOfMainWindow(controlIds()->list) : nullptr;
    return list != nullptr && list->list ? list : nullptr;
}

Window* editorWindow() {
    Window* editor = controlIds() ? controlOfMainWindow(controlIds()->editor) : nullptr;
    return editor != nullptr && editor->edit ? editor : nullptr;
}

void User::findControlsByIds(ControlIds ids) {
    controlIds() = ids;
}

} // namespace winsim
