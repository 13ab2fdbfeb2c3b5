"""Runs end-to-end cases in order, timing each, and closes with the one line
the test logs are read for: "e2e: N passed, N failed"."""

import time
import traceback

from wine_desktop import StepFailed


class CaseRunner:
    def __init__(self, out=print):
        self.out = out
        self.passed = 0
        self.failed = 0
        self.skipped = 0

    def run(self, title, case, *args):
        """Runs one case; gives whether it passed."""
        started = time.monotonic()
        try:
            case(*args)
        except StepFailed as failure:
            return self._fail(title, started, str(failure))
        except Exception:  # a fault in the harness itself still fails the case
            return self._fail(title, started, traceback.format_exc().rstrip())
        self.passed += 1
        self.out(f"PASS {title} ({time.monotonic() - started:.1f} s)")
        return True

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

    def _fail(self, title, started, message):
        self.failed += 1
        self.out(f"FAIL {title} ({time.monotonic() - started:.1f} s): {message}")
        return False

    def finish(self):
        """Prints the closing line; gives the exit status."""
        line = f"e2e: {self.passed} passed, {self.failed} failed"
        if self.skipped:
            line += f", {self.skipped} skipped"
        self.out(line)
        return 0 if self.failed == 0 and self.skipped == 0 and self.passed > 0 else 1
