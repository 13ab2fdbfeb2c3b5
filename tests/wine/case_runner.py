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

    def _fail(self, title, started, message):
        self.failed += 1
        self.out(f"FAIL {title} ({time.monotonic() - started:.1f} s): {message}")
        return False

    def finish(self):
        """Prints the closing line; gives the exit status."""
        self.out(f"e2e: {self.passed} passed, {self.failed} failed")
        return 0 if self.failed == 0 and self.passed > 0 else 1
