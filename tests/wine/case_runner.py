"""Runs end-to-end cases in order, timing each, and closes with the one line
the test logs are read for: "e2e: N passed, N failed"."""

import sys
import time
import traceback

from wine_desktop import Desktop, StepFailed


class CaseRunner:
    def __init__(self, out=print):
        self.out = out
        self.passed = 0
        self.failed = 0
        self.skipped = 0

    def run(self, title, case):
        """Runs one case; gives whether it passed."""
        started = time.monotonic()
        try:
            case()
        except StepFailed as failure:
            message = str(failure)
        except Exception:  # a fault in the harness itself still fails the case
            message = traceback.format_exc().rstrip()
        else:
            self.passed += 1
            self.out(f"PASS {title} ({time.monotonic() - started:.1f} s)")
            return True
        self.recordFailure(f"{title} ({time.monotonic() - started:.1f} s)", message)
        return False

    def runStory(self, steps):
        """Runs (title, step) pairs in order, each carrying on from the last;
        once one fails the rest are skipped, as they would only report its
        fallout."""
        for index, (title, step) in enumerate(steps):
            if not self.run(title, step):
                for skipped_title, _ in steps[index + 1:]:
                    self.skipped += 1
                    self.out(f"SKIP {skipped_title}: an earlier step failed")
                return

    def recordFailure(self, title, message):
        self.failed += 1
        self.out(f"FAIL {title}: {message}")

    def finish(self):
        """Prints the closing line; gives the exit status."""
        line = f"e2e: {self.passed} passed, {self.failed} failed"
        if self.skipped:
            line += f", {self.skipped} skipped"
        self.out(line)
        return 0 if self.failed == 0 and self.skipped == 0 and self.passed > 0 else 1


def runDesktopStory(log_dir, makeSteps):
    """Makes a fresh Wine desktop, runs the (title, step) pairs that
    makeSteps(desktop) gives on it, and takes it down again; gives the exit
    status."""
    return runDesktopStories(log_dir, lambda desktop: [makeSteps(desktop)])


def runDesktopStories(log_dir, makeStories, only=None):
    """Like runDesktopStory for several stories, lists of (title, step)
    pairs, one after another on the same desktop: a failed step skips the
    rest of its own story only, so each later story starts on its own.
    With `only`, a list of strings, just the stories with a step whose
    title holds one of them run."""
    # Lines appear as they happen even when the output is a pipe or a log.
    sys.stdout.reconfigure(line_buffering=True)
    runner = CaseRunner()
    desktop = Desktop(log_dir)
    started = time.monotonic()
    try:
        desktop.start()
    except StepFailed as failure:
        runner.recordFailure("making a fresh Wine prefix and a virtual display", str(failure))
        return runner.finish()
    try:
        print(f"Wine prefix made in {desktop.timings['prefix']:.1f} s; display {desktop.display}; "
              f"logs in {desktop.log_dir}")
        chosen = [steps for steps in makeStories(desktop)
                  if not only or any(part in title for part in only for title, _ in steps)]
        if not chosen:
            runner.recordFailure("choosing the stories", f"no step's title holds {only!r}")
        for steps in chosen:
            runner.runStory(steps)
    finally:
        desktop.stop()
    print(f"total {time.monotonic() - started:.1f} s")
    if desktop.warnings:
        print(f"{len(desktop.warnings)} start(s) showed no window and were made again "
              "(the WARN lines above)")
    return runner.finish()


def failBeforeStart(message):
    """Reports a run that could not begin; gives the exit status."""
    runner = CaseRunner()
    runner.recordFailure("preparing the end-to-end run", message)
    return runner.finish()
