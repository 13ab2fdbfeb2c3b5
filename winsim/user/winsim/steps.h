// The simulated user's story: the steps and answers queued, in order, and the
// user who decides as things come. The user's files share it; the platform
// reaches the story only as its driver (winsim/driver.h).
#pragma once

#include "winsim/user.h"
#include "winsim/window.h"

#include <deque>
#include <functional>
#include <string>

namespace winsim {

enum class StepKind {
    action,     // runs when the program's queue is idle
    freeAction, // step(): runs idle, or inside a box that it stands before
    messageBoxAnswer,
    openAnswer,
    saveAnswer,
    cancelDialog,
};

struct Step {
    StepKind kind;
    std::string description;
    std::function<void()> run;
    int button = 0;
    bool checksBox = false;
    std::string caption, text;
    UINT flags = 0;
    std::string name;
    bool confirmOverwrite = true;
};

// Everything the story holds for one desktop; resetDesktop starts a new one.
struct Story {
    std::deque<Step> steps;
    std::function<void(Showing)> onBox; // the user deciding as things come
    std::function<void()> onIdle;
    bool queueingAhead = false; // what onBox or onIdle queues goes to `ahead` first
    std::deque<Step> ahead;
};

Story& story();
// Makes the story's user the one the simulated desktop asks when the program
// is idle or shows a box or dialog.
void seatStoryDriver();

Step userAction(std::string description, std::function<void()> run);
void queueStep(Step step);

// Reports the failure and abandons the story: the remaining steps are dropped
// and the run ends, so one broken story gives one failure.
void abandonStory(const std::string& message);

// A line for failure messages: the main window's caption and where the focus is.
std::string describeScreen();

// The main window's note list and editor, found by the control ids the test
// named (User::findControlsByIds); null when there is no such control.
Window* listWindow();
Window* editorWindow();

} // namespace winsim
