#!/usr/bin/python3
"""Typing into a large note under Wine, the keeping of unsaved text off and
on in turns: runs typing_bench.exe (bench/typing_windows.cpp) on a virtual
display of its own, in a fresh prefix, on a note of the given size, and
prints its lines.

Usage: bench/typing_wine.py --exe typing_bench.exe --log-dir DIR [--megabytes 5] [--memory]
(--memory: what the process holds with the note shown clean and after one
keystroke, instead of the typing)
"""
import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "wine"))
from wine_desktop import benchDesktop  # noqa: E402

LINE = "The quick brown fox jumps over the lazy dog, line {:06d}\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--log-dir", required=True)
    parser.add_argument("--megabytes", type=int, default=5)
    parser.add_argument("--memory", action="store_true")
    arguments = parser.parse_args()
    desktop = benchDesktop(arguments.log_dir)
    try:
        folder = os.path.join(desktop.profileDir(), "Documents", "Vintrel Notes")
        os.makedirs(folder, exist_ok=True)
        name = f"large {arguments.megabytes} MB.md"
        lines = arguments.megabytes * 2**20 // len(LINE.format(0))
        with open(os.path.join(folder, name), "w", encoding="ascii") as note:
            note.write("".join(LINE.format(i) for i in range(lines)))
        for path in (folder, os.path.join(folder, name)):
            shutil.chown(path, user=desktop.wineUser())
        windows = f"C:\\users\\{desktop.wineUser()}\\Documents\\Vintrel Notes\\{name}"
        extra = ["--memory"] if arguments.memory else []
        sys.stdout.write(desktop.output(os.path.abspath(arguments.exe), windows, *extra,
                                        timeout=900))
    finally:
        desktop.stop()


if __name__ == "__main__":
    main()
