#!/usr/bin/env python3
"""Start-up under Wine: from process start to the main window mapped, for
VintrelNotes.exe with 10,000 notes listed and for Wine's own notepad on an
empty file, measured the same way in the same run; and both program sizes.

Prints:  startup <ours_s> <notepad_s>   and   size <ours_bytes> <notepad_bytes>
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "wine"))
from wine_desktop import Desktop, requireTools  # noqa: E402

ROUNDS = 11


def timeToWindow(desktop, launch, matches, timeout=60.0):
    """Seconds from starting the program until a window whose caption
    satisfies `matches` is mapped; the program is then closed."""
    before = {window for window, _ in desktop.windows()}
    started = time.monotonic()
    program = launch()
    while time.monotonic() - started < timeout:
        for window, name in desktop.windows():
            if window not in before and matches(name):
                elapsed = time.monotonic() - started
                desktop.keys(window, "alt+F4")
                program.waitExit(timeout=20)
                return elapsed
        time.sleep(0.005)
    program.stop()
    raise RuntimeError("the program showed no window")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--log-dir", required=True)
    parser.add_argument("--notes", type=int, default=10000)
    arguments = parser.parse_args()
    arguments.exe = os.path.abspath(arguments.exe)
    requireTools()
    desktop = Desktop(arguments.log_dir).start()
    try:
        desktop.applyFontReplacements()
        notes = os.path.join(desktop.profileDir(), "Documents", "Vintrel Notes")
        os.makedirs(notes, exist_ok=True)
        for i in range(arguments.notes):
            with open(os.path.join(notes, f"note {i}.md"), "w") as note:
                note.write("x\n")
        empty = os.path.join(desktop.run_dir, "empty.txt")
        open(empty, "w").close()
        os.chmod(empty, 0o666)

        # One start of each first: Wine loads its own libraries into the page
        # cache, which neither program should be charged for.
        ours, notepad = [], []
        for round_ in range(ROUNDS + 1):
            a = timeToWindow(desktop, lambda: desktop.launch(arguments.exe),
                             lambda name: name == "Vintrel Notes")
            b = timeToWindow(desktop, lambda: desktop.launch("notepad", "empty.txt"),
                             lambda name: "Notepad" in name)
            if round_ > 0:
                ours.append(a)
                notepad.append(b)
        print(f"startup {statistics.median(ours):.4f} {statistics.median(notepad):.4f}")
        notepad_exe = os.path.join(desktop.run_dir, "prefix", "drive_c", "windows", "system32",
                                   "notepad.exe")
        print(f"size {os.path.getsize(arguments.exe)} {os.path.getsize(notepad_exe)}")
    finally:
        desktop.stop()


if __name__ == "__main__":
    main()
