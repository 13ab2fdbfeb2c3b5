// How long one save waits for programs that hold a file a moment (virus
// scanners, indexers, sync clients): a little longer at each attempt, and
// never longer in all than this, so that the window never stops answering
// for long.
#pragma once

#include <chrono>

inline constexpr std::chrono::milliseconds longestWaitOfASave{750};

// The save's sleep while it waits: the thread's own, unless a test adds the
// waits up instead of sleeping them.
extern void (*sleepWhileFileBusy)(std::chrono::milliseconds);
