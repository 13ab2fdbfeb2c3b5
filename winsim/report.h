// How the simulated platform and user report an unmet expectation.
#pragma once

#include <string>

namespace winsim {

// Fails the running GoogleTest with the message (outside a test it goes to
// standard error).
void reportFailure(const std::string& message);

// Reports the failure and abandons the story: the remaining steps are dropped
// and the program's next GetMessageW answers 0, so the run ends at once.
void abandonStory(const std::string& message);

} // namespace winsim
