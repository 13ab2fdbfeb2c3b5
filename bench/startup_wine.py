#!/usr/bin/env python3
"""Start-up under Wine: from process start to the main window mapped, for
VintrelNotes.exe with 10,000 notes listed and for Wine's own notepad on an
empty file, measured the same way in the same run; and both program sizes.
Ours also starts with a folder of two notes in the same rounds, which shows
what the 10,000 cost; and with --parts-exe, startup_parts_bench.exe times the
program's own start-up routines on the full folder (medians of five runs).

Prints:  startup <ours_s> <notepad_s>
         startup_two_notes <ours_s> <notepad_s>
         size <ours_bytes> <notepad_bytes>
         parts <name> <ns or count>      (a line for each of its lines)
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "wine"))
from wine_desktop import Desktop, requireTools  # noqa: E402

ROUNDS = 11
PARTS_RUNS = 5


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
    parser.add_argument("--parts-exe")
    arguments = parser.parse_args()
    arguments.exe = os.path.abspath(arguments.exe)
    requireTools()
    desktop = Desktop(arguments.log_dir).start()
    try:
        notes = os.path.join(desktop.profileDir(), "Documents", "Vintrel Notes")
        # The two folders take turns under the one name the program reads.
        many, two = notes + ".many", notes + ".two"
        for folder, count in ((many, arguments.notes), (two, 2)):
            os.makedirs(folder)
            for i in range(count):
                with open(os.path.join(folder, f"note {i}.md"), "w") as note:
                    note.write("x\n")

        def ours(folder):
            os.rename(folder, notes)
            try:
                return timeToWindow(desktop, lambda: desktop.launch(arguments.exe),
                                    lambda name: name == "Vintrel Notes")
            finally:
                os.rename(notes, folder)

        empty = os.path.join(desktop.run_dir, "empty.txt")
        open(empty, "w").close()
        os.chmod(empty, 0o666)

        # One start of each first: Wine loads its own libraries into the page
        # cache, which neither program should be charged for.
        full, few, notepad = [], [], []
        for round_ in range(ROUNDS + 1):
            a = ours(many)
            b = timeToWindow(desktop, lambda: desktop.launch("notepad", "empty.txt"),
                             lambda name: "Notepad" in name)
            c = ours(two)
            if round_ > 0:
                full.append(a)
                notepad.append(b)
                few.append(c)
        print(f"startup {statistics.median(full):.4f} {statistics.median(notepad):.4f}")
        print(f"startup_two_notes {statistics.median(few):.4f} {statistics.median(notepad):.4f}")
        notepad_exe = os.path.join(desktop.run_dir, "prefix", "drive_c", "windows", "system32",
                                   "notepad.exe")
        print(f"size {os.path.getsize(arguments.exe)} {os.path.getsize(notepad_exe)}")
        if arguments.parts_exe:
            os.rename(many, notes)
            # A start is timed once a process: the median of a few processes.
            runs = [dict(line.split("\t") for line in
                         desktop.output(os.path.abspath(arguments.parts_exe)).splitlines())
                    for _ in range(PARTS_RUNS)]
            for name in runs[0]:
                print(f"parts {name} {int(statistics.median(int(run[name]) for run in runs))}")
    finally:
        desktop.stop()


if __name__ == "__main__":
    main()
