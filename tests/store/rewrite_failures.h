// The ways a note's rewrite in place can fail, staged alike on both
// backends: whatever happens, the old text is in the note or whole in the
// kept copy the failure names.
#pragma once

namespace store_test {

// How the rewrite of the note goes after its first bytes: a device error
// once or to the end, an exception, a write that takes nothing.
enum class Rewrite { failsOnce, failsToTheEnd, throws, writesNothing };

struct FailureCase {
    const char* label;
    Rewrite rewrite;
    bool oldTextBack; // the old text could be put back
};

inline constexpr FailureCase failureCases[] = {
    {"FailsOnceAndTheOldTextGoesBack", Rewrite::failsOnce, true},
    {"FailsAndPuttingBackFailsToo", Rewrite::failsToTheEnd, false},
    // Memory runs out inside the rewrite: the copy outlives the exception.
    {"ThrowsMidway", Rewrite::throws, false},
    // The failure names the note, though the system named no error.
    {"WritesNothing", Rewrite::writesNothing, true},
};

} // namespace store_test
