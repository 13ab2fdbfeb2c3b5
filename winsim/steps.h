// The simulated user's side of the queue, as the platform reaches it: idle
// steps for GetMessageW, answers for boxes and dialogs.
#pragma once

#include "winsim/desktop.h"

#include <optional>
#include <string>
#include <string_view>

namespace winsim {

enum class IdleOutcome { ranStep, nothingLeft, storyOver };

// Runs the user's next step while the program waits for input.
IdleOutcome runNextIdleStep();

// The program has ended (how: "the program ended"): steps still queued fail the test.
void finishStory(std::string_view how);

// The next answer for what the program is showing (`kind`, described by
// `showing`), running the step() actions that stand before it. `accepts` tells
// whether a kind of answer fits. When none stands next, a user who decides as
// things come is asked once. A missing or unfitting answer fails the test
// (naming `showing` and what the user meant to do instead), abandons the story
// and yields nothing.
std::optional<Step> takeAnswer(Showing kind, std::string_view showing, bool (*accepts)(StepKind));

// A line for failure messages: the main window's caption and where the focus is.
std::string describeScreen();

} // namespace winsim
