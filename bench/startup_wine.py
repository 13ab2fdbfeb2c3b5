#!/usr/bin/python3
"""Start-up under Wine: from process start to the main window mapped, for
VintrelNotes.exe with 10,000 notes listed and for Wine's own notepad on an
empty file, measured the same way in the same run; and both program sizes.
Ours also starts with a folder of two notes in the same rounds, which shows
what the 10,000 cost, and in fewer rounds (--large-rounds) with 100,000
notes. --before-exe names an earlier build, timed in the same rounds on the
same folders. With --parts-exe, startup_parts_bench.exe times the program's
own start-up routines on the full folder (medians of five runs).

Prints:  startup <ours_s> <notepad_s>
         startup_two_notes <ours_s> <notepad_s>
         startup_large_notes <ours_s> <ours_two_notes_s>
         size <ours_bytes> <notepad_bytes>
         before_two_notes <ours_s> <before_s>     (these three with --before-exe)
         before_notes <ours_s> <before_s>
         before_large_notes <ours_s> <before_s>
         parts <name> <ns or count>      (a line for each of its lines)
"""
import argparse
import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "wine"))
from wine_desktop import benchDesktop  # noqa: E402

ROUNDS = 11
PARTS_RUNS = 5
# A start with 100,000 notes takes seconds under Wine: fewer rounds of it.
LARGE_ROUNDS = 3
LARGE_TIMEOUT = 600.0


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
    parser.add_argument("--large-notes", type=int, default=100000)
    parser.add_argument("--large-rounds", type=int, default=LARGE_ROUNDS)
    parser.add_argument("--before-exe")
    parser.add_argument("--parts-exe")
    arguments = parser.parse_args()
    arguments.exe = os.path.abspath(arguments.exe)
    exes = {"ours": arguments.exe}
    if arguments.before_exe:
        exes["before"] = os.path.abspath(arguments.before_exe)
    desktop = benchDesktop(arguments.log_dir)
    notes = os.path.join(desktop.profileDir(), "Documents", "Vintrel Notes")
    # The folders take turns under the one name the program reads.
    many, large, two = notes + ".many", notes + ".large", notes + ".two"
    try:
        for folder, count in ((many, arguments.notes), (large, arguments.large_notes), (two, 2)):
            os.makedirs(folder)
            for i in range(count):
                with open(os.path.join(folder, f"note {i}.md"), "w") as note:
                    note.write("x\n")

        def start(exe, folder, timeout=60.0):
            os.rename(folder, notes)
            try:
                return timeToWindow(desktop, lambda: desktop.launch(exe),
                                    lambda name: name == "Vintrel Notes", timeout)
            finally:
                os.rename(notes, folder)

        empty = os.path.join(desktop.run_dir, "empty.txt")
        open(empty, "w").close()
        os.chmod(empty, 0o666)

        # One start of each first: Wine loads its own libraries into the page
        # cache, which neither program should be charged for.
        times = {(name, folder): [] for name in exes for folder in (many, large, two)}
        notepad = []
        for round_ in range(ROUNDS + 1):
            b = timeToWindow(desktop, lambda: desktop.launch("notepad", "empty.txt"),
                             lambda name: "Notepad" in name)
            starts = [(name, folder) for name in exes for folder in (many, two)]
            if round_ <= arguments.large_rounds:
                starts += [(name, large) for name in exes]
            for name, folder in starts:
                seconds = start(exes[name], folder, LARGE_TIMEOUT if folder == large else 60.0)
                if round_ > 0:
                    times[(name, folder)].append(seconds)
            if round_ > 0:
                notepad.append(b)

        def median(name, folder):
            return statistics.median(times[(name, folder)])

        print(f"startup {median('ours', many):.4f} {statistics.median(notepad):.4f}")
        print(f"startup_two_notes {median('ours', two):.4f} {statistics.median(notepad):.4f}")
        print(f"startup_large_notes {median('ours', large):.4f} {median('ours', two):.4f}")
        notepad_exe = os.path.join(desktop.run_dir, "prefix", "drive_c", "windows", "system32",
                                   "notepad.exe")
        print(f"size {os.path.getsize(arguments.exe)} {os.path.getsize(notepad_exe)}")
        if "before" in exes:
            for label, folder in (("two_notes", two), ("notes", many), ("large_notes", large)):
                print(f"before_{label} {median('ours', folder):.4f} {median('before', folder):.4f}")
        if arguments.parts_exe:
            os.rename(many, notes)
            # A start is timed once a process: the median of a few processes.
            runs = [dict(line.split("\t") for line in
                         desktop.output(os.path.abspath(arguments.parts_exe)).splitlines())
                    for _ in range(PARTS_RUNS)]
            for name in runs[0]:
                print(f"parts {name} {int(statistics.median(int(run[name]) for run in runs))}")
    finally:
        # Removing 110,000 notes takes longer than the prefix's teardown waits.
        for folder in (notes, many, large, two):
            shutil.rmtree(folder, ignore_errors=True)
        desktop.stop()


if __name__ == "__main__":
    main()
