#!/usr/bin/python3
"""Proves the end-to-end harness on Wine's own notepad: prefix, user, display,
keys, waiting, files on disk, the save prompt, exit status and screenshot.

Usage: tests/wine/notepad_selftest.py [--log-dir DIR]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from case_runner import failBeforeStart, runDesktopStory  # noqa: E402
from wine_desktop import StepFailed, requireTools, waitFor  # noqa: E402

UNTITLED = "Untitled - Notepad"
SAVED = "np.txt - Notepad"
PROMPT = "Notepad"


class NotepadStory:
    def __init__(self, desktop):
        self.desktop = desktop
        self.notepad = None
        self.window = None
        self.file = os.path.join(desktop.profileDir(), "Documents", "np.txt")

    def startShowsUntitled(self):
        self.notepad = self.desktop.launch("notepad")
        self.window = self.desktop.waitWindow(UNTITLED, timeout=60)

    def saveAsWritesTheTypedText(self):
        d = self.desktop
        d.type(self.window, "hello wine")
        d.keys(self.window, "ctrl+s")
        dialog = d.waitWindow("Save As")
        d.type(dialog, f"C:\\users\\{d.wineUser()}\\Documents\\np.txt")
        d.keys(dialog, "Return")
        self.window = d.waitWindow(SAVED)
        expectBytes(self.file, b"hello wine")

    def screenshotIsPng(self):
        path = self.desktop.screenshot("notepad.png")
        with open(path, "rb") as shot:
            signature = shot.read(8)
        if signature != b"\x89PNG\r\n\x1a\n":
            raise StepFailed(f"{path} is no PNG: starts {signature!r}")
        print(f"screenshot: {path}")

    def cancelInThePromptKeepsTheWindow(self):
        d = self.desktop
        d.type(self.window, " more")
        d.keys(self.window, "alt+F4")
        prompt = d.waitWindow(PROMPT)
        d.keys(prompt, "Escape")
        d.waitNoWindow(PROMPT)
        if not self.notepad.running():
            raise StepFailed("notepad ended after Cancel")
        d.waitWindow(SAVED)

    def noInThePromptEndsWithStatusZeroAndWritesNothing(self):
        d = self.desktop
        d.keys(self.window, "alt+F4")
        prompt = d.waitWindow(PROMPT)
        d.keys(prompt, "n")
        status = self.notepad.waitExit()
        if status != 0:
            raise StepFailed(f"notepad exited with status {status}")
        expectBytes(self.file, b"hello wine")


def expectBytes(path, expected):
    def probe():
        try:
            with open(path, "rb") as file:
                data = file.read()
        except OSError as error:
            return False, str(error)
        return data == expected, data

    waitFor(f"{path} to hold {expected!r}", probe, timeout=10)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--log-dir", default=os.path.join(os.getcwd(), "e2e-notepad"))
    args = parser.parse_args()
    missing = requireTools()
    if missing:
        return failBeforeStart(f"missing tools: {' '.join(missing)} (scripts/install-deps "
                               "installs them)")

    def steps(desktop):
        story = NotepadStory(desktop)
        return [
            ("notepad starts and shows its untitled caption", story.startShowsUntitled),
            ("Save As writes the typed text", story.saveAsWritesTheTypedText),
            ("a screenshot is saved as PNG", story.screenshotIsPng),
            ("Cancel in the save prompt keeps the window", story.cancelInThePromptKeepsTheWindow),
            ("No in the save prompt ends with status 0 and writes nothing",
             story.noInThePromptEndsWithStatusZeroAndWritesNothing),
        ]

    return runDesktopStory(args.log_dir, steps)


if __name__ == "__main__":
    sys.exit(main())
