#!/usr/bin/python3
"""End-to-end tests of VintrelNotes.exe under Wine, as a user would drive it:
a fresh profile, the mouse and keyboard, captions read off the X display and
note files read off the disk.

Usage: tests/wine/vintrel_e2e.py [--exe PATH] [--log-dir DIR] [--helpers DIR]
                                 [--only SUBSTRING]...
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from case_runner import failBeforeStart, runDesktopStories  # noqa: E402
from e2e_device_names import deviceNameStories  # noqa: E402
from e2e_find_replace import findReplaceStories  # noqa: E402
from e2e_note_nature import noteNatureStories  # noqa: E402
from e2e_recovery import recoveryStories  # noqa: E402
from e2e_shared_folder import sharedFolderStories  # noqa: E402
from e2e_whole_saves import wholeSaveStories  # noqa: E402
from notes_program import (APP, EDITOR_INK_LEFT, EDITOR_SCROLL_BAR,  # noqa: E402
                           NotesProgram, caption, crlfLines, windowsPath)
from wine_desktop import REPO, StepFailed, requireTools, waitFor  # noqa: E402


WELCOME = crlfLines(
    "# Welcome to Vintrel Notes",
    "",
    "This is your first note. Edit it, delete it, or create new ones.",
    "",
    "## Quick tips",
    "",
    "- Notes are plain text files stored in your Documents folder",
    "- Use Ctrl+N to create a new note",
    "- Use Ctrl+S to save",
    "- Click any note in the sidebar to open it",
    "- Files are saved as .md (Markdown) by default",
    "",
    "## About",
    "",
    "Vintrel Notes v2.4 \u2014 simple, private note taking.",
    "Your notes never leave your computer.",
)

IDEAS = crlfLines(
    "# Ideas",
    "",
    "- Learn a new recipe this weekend",
    "- Finish reading that book",
    "- Try the new coffee place on Tolvanstr.",
)


class NotesStory(NotesProgram):
    """The program's first run on a fresh profile and a second one on the
    folder it left, step by step."""

    def __init__(self, desktop, exe, helpers):
        super().__init__(desktop, exe, helpers)
        self.holder = self.helper("hold_file.exe")

    # ---- the cases --------------------------------------------------------

    def firstStartSeedsTheFolder(self):
        if os.path.exists(self.notes):
            raise StepFailed(f"{self.notes} exists before the first start")
        self.launch()
        self.expectNote("Welcome.md", WELCOME)
        self.expectNote("Ideas.md", IDEAS)
        self.expectFolder({"Ideas.md": IDEAS, "Welcome.md": WELCOME})

    def windowListsTheNotes(self):
        rows = waitFor("the note list to show two names", lambda: self.listRowsSeen(2))
        path = self.desktop.screenshot("vintrel-notes.png")
        print(f"screenshot of the window with {len(rows)} notes listed: {path}")

    def choosingANoteShowsItsName(self):
        rows = waitFor("the note list to show two names", lambda: self.listRowsSeen(2))
        first, last = rows[1]  # the list shows Ideas.md, then Welcome.md
        self.desktop.click(self.window, 100, (first + last) // 2)
        self.waitCaption(caption("Welcome.md"))

    def typingMarksTheCaption(self):
        self.clickEditor()
        self.desktop.keys(self.window, "ctrl+Home")
        self.desktop.type(self.window, "Hello ")
        self.waitCaption(caption("Welcome.md", modified=True))

    def ctrlSWritesLfLineEnds(self):
        self.desktop.keys(self.window, "ctrl+s")
        self.waitCaption(caption("Welcome.md"))
        self.expectNote("Welcome.md", b"Hello " + WELCOME.replace(b"\r\n", b"\n"))

    def newNoteInFolderCreatesUntitled(self):
        # Under Wine the mnemonic n runs the first File item that has it
        # (&New), so the second item is reached with the arrow key.
        self.desktop.keys(self.window, "alt+f")
        self.desktop.keys(self.window, "Down", "Return")
        self.waitCaption(caption("Untitled.md"))
        self.expectNote("Untitled.md", b"")

    def editorFontIsMonospaced(self):
        """The editor asks for Consolas; under Wine that is a stand-in face,
        which must be monospaced too: four narrow and four wide letters on
        two lines must take about the same width."""
        self.clickEditor()
        self.desktop.type(self.window, "iiii")
        self.desktop.keys(self.window, "Return")
        self.desktop.type(self.window, "MMMM")
        # On to a third line: the caret stays clear of the lines measured.
        self.desktop.keys(self.window, "Return")
        self.waitCaption(caption("Untitled.md", modified=True))
        narrow, wide = waitFor("two lines of text in the editor, drawn", self._editorLineWidths())
        print(f"iiii {narrow} pixels wide, MMMM {wide}; screenshot: "
              f"{self.desktop.screenshot('editor-font.png')}")
        # A proportional face gives about a quarter (DejaVu Sans: 13 against
        # 52 pixels); a monospaced one differs by the letters' side bearings.
        if narrow < 0.8 * wide:
            raise StepFailed(f"iiii is {narrow} pixels wide and MMMM {wide}: the editor's font "
                             "is not monospaced")
        # The next steps start from an empty editor again.
        self.desktop.keys(self.window, "ctrl+a", "Delete")

    def saveAsWritesTheTypedName(self):
        self.clickEditor()
        self.desktop.type(self.window, "plan text")
        self.waitCaption(caption("Untitled.md", modified=True))
        self.saveAs("plan")
        self.waitCaption(caption("plan.md"))
        self.expectNote("plan.md", b"plan text")
        self.expectNote("Untitled.md", b"")

    def cancelInTheClosePromptKeepsTheText(self):
        self.clickEditor()
        self.desktop.keys(self.window, "ctrl+End")
        self.desktop.type(self.window, " draft")
        self.waitCaption(caption("plan.md", modified=True))
        prompt = self.openClosePrompt()
        print(f"screenshot of the save prompt: {self.desktop.screenshot('save-prompt.png')}")
        self.desktop.keys(prompt, "Escape")
        self.desktop.waitNoWindow(APP)
        if not self.program.running():
            raise StepFailed("the program ended after Cancel in the save prompt")
        self.waitCaption(caption("plan.md", modified=True))
        # Saving now shows the editor kept the text typed before the prompt.
        self.desktop.keys(self.window, "ctrl+s")
        self.waitCaption(caption("plan.md"))
        self.expectNote("plan.md", b"plan text draft")

    def noInTheClosePromptEndsWithoutWriting(self):
        self.clickEditor()
        self.desktop.type(self.window, " more")
        self.waitCaption(caption("plan.md", modified=True))
        before = self.folderContents()
        prompt = self.openClosePrompt()
        self.desktop.keys(prompt, "n")
        status = self.program.waitExit()
        if status != 0:
            raise StepFailed(f"the program exited with status {status}, not 0")
        after = self.folderContents()
        if after != before:
            raise StepFailed(f"the notes folder changed: before {before!r}, after {after!r}")

    def legacyNoteAsksBeforeItsBytesAreReplaced(self):
        self.putNote("cafe.md", CAFE_1252)
        self.putNote(LONG_NAME, b"long")
        self.launch()
        self.openThroughDialog("cafe.md")
        self.waitCaption(caption("cafe.md"))
        self.desktop.keys(self.window, "ctrl+s")
        self.desktop.keys(self.waitForBox(), "n")
        self.waitNoBox()
        self.expectNote("cafe.md", CAFE_1252)
        self.waitCaption(caption("cafe.md"))
        self.desktop.keys(self.window, "ctrl+s")
        self.desktop.keys(self.waitForBox(), "y")
        self.waitNoBox()
        self.expectNote("cafe.md", b"caf\xef\xbf\xbd")

    def cleanNoteSavesWithoutAsking(self):
        self.openThroughDialog("Ideas.md")
        self.waitCaption(caption("Ideas.md"))
        self.clickEditor()
        self.desktop.keys(self.window, "ctrl+Home")
        self.desktop.type(self.window, "x")
        self.waitCaption(caption("Ideas.md", modified=True))
        self.desktop.keys(self.window, "ctrl+s")
        self.waitCaption(caption("Ideas.md"))
        self.expectNote("Ideas.md", b"x" + IDEAS.replace(b"\r\n", b"\n"))
        if self.boxes():
            raise StepFailed("a box appeared when saving a note that is UTF-8")

    def heldNoteFailsToSaveAndLeavesTheFolderAsItWas(self):
        self.openThroughDialog("plan.md")
        self.waitCaption(caption("plan.md"))
        self.clickEditor()
        self.desktop.keys(self.window, "ctrl+End")
        self.desktop.type(self.window, " held")
        self.waitCaption(caption("plan.md", modified=True))
        release = os.path.join(self.desktop.run_dir, "release-plan")
        # The log of an earlier run must not answer for this one.
        if os.path.exists(self.holderLog()):
            os.remove(self.holderLog())
        holder = self.desktop.launch(self.holder, windowsPath(os.path.join(self.notes, "plan.md")),
                                     windowsPath(release), name="hold_file")
        waitFor("hold_file to hold plan.md", lambda: self.holderSays("held"))
        before = self.folderContents()
        self.desktop.keys(self.window, "ctrl+s")
        box = self.waitForBox()
        shown = self.boxText()
        print(f"screenshot of the failed save: {self.desktop.screenshot('held-note.png')}")
        self.desktop.keys(box, "Return")
        self.waitNoBox()
        self.waitCaption(caption("plan.md", modified=True))
        after = self.folderContents()
        if after != before:
            raise StepFailed(f"a failed save changed the notes folder: before {before!r}, "
                             f"after {after!r}")
        open(release, "w").close()
        if holder.waitExit() != 0:
            raise StepFailed("hold_file did not end cleanly")
        self.desktop.keys(self.window, "ctrl+s")
        self.waitCaption(caption("plan.md"))
        self.expectNote("plan.md", b"plan text draft held")
        # The note cannot even be opened for the save while it is held.
        expected = (f"Could not save file:\nopen {self.windowsNotePath('plan.md')}: "
                    f"{self.systemMessage(ERROR_SHARING_VIOLATION)}")
        if shown != expected:
            raise StepFailed(f"the box says {shown!r}, expected {expected!r}")

    def noteWithALongPathSaves(self):
        # A name the notes folder lists, long enough for the whole path to
        # pass 260 characters (Wine's file dialogs take no path that long).
        windows = windowsPath(os.path.join(self.notes, LONG_NAME), self.desktop.wineUser(),
                              self.notes)
        if len(windows) < 260:
            raise StepFailed(f"the note's path has only {len(windows)} characters")
        self.chooseListed(LONG_NAME, LISTED)
        self.waitCaption(caption(LONG_NAME))
        self.clickEditor()
        self.desktop.keys(self.window, "ctrl+Home")
        self.desktop.type(self.window, "x")
        self.waitCaption(caption(LONG_NAME, modified=True))
        self.desktop.keys(self.window, "ctrl+s")
        self.waitCaption(caption(LONG_NAME))
        self.expectNote(LONG_NAME, b"xlong")
        if not self.program.running():
            raise StepFailed("the program ended while saving the note")

    def closingACleanWindowEndsWithStatus0(self):
        self.desktop.keys(self.window, "alt+F4")
        status = self.program.waitExit()
        if status != 0:
            raise StepFailed(f"the program exited with status {status}, not 0")

    # ---- steps ------------------------------------------------------------

    def holderLog(self):
        return os.path.join(self.desktop.log_dir, "hold_file.log")

    def holderSays(self, word):
        try:
            with open(self.holderLog()) as log:
                lines = log.read().split()
        except OSError as error:
            return False, str(error)
        return word in lines, lines

    def _editorLineWidths(self):
        """A probe giving the ink widths of the editor's first two lines once
        two snapshots in a row agree (typing may still be drawing)."""
        last = [None]

        def probe():
            image = self.desktop.snapshot(self.window)
            right = image.width - EDITOR_SCROLL_BAR
            top = image.firstBorderRow(EDITOR_INK_LEFT, right)
            if top is None:
                return False, "no editor border in the window"
            lines = image.inkLines(EDITOR_INK_LEFT, right, top)
            if len(lines) < 2:
                return False, f"lines of ink {lines}"
            widths = tuple(image.inkWidth(EDITOR_INK_LEFT, right, *line) for line in lines[:2])
            settled = widths == last[0]
            last[0] = widths
            return settled, widths

        return probe


ERROR_SHARING_VIOLATION = 32

# The other Windows programs the stories run, built with the exe.
HELPERS = ("hold_file.exe", "system_message.exe", "window_texts.exe")

# A note written in Windows-1252: "café" with E9 for the é.
CAFE_1252 = b"caf\xe9"

# A note whose full path under C:\\users\\<user>\\Documents is over 260 characters.
LONG_NAME = "n" * 225 + ".md"

# The list in the second run, in byte order.
LISTED = ["Ideas.md", "Untitled.md", "Welcome.md", "cafe.md", LONG_NAME, "plan.md"]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", default=os.path.join(REPO, "build", "windows", "VintrelNotes.exe"))
    parser.add_argument("--log-dir", default=os.path.join(REPO, "build", "windows", "e2e"))
    parser.add_argument("--helpers", help=f"the folder holding {', '.join(HELPERS)} (default: "
                        "tests beside the exe)")
    parser.add_argument("--only", metavar="SUBSTRING", action="append",
                        help="run only the stories with a step whose title holds SUBSTRING "
                        "(or, given again, any of them)")
    args = parser.parse_args()
    missing = requireTools()
    if missing:
        return failBeforeStart(f"missing tools: {' '.join(missing)} (scripts/install-deps "
                               "installs them)")
    if not os.path.isfile(args.exe):
        return failBeforeStart(f"no program at {args.exe}: build it with "
                               "cmake --build --preset windows")
    exe = os.path.abspath(args.exe)
    helpers = os.path.abspath(args.helpers or os.path.join(os.path.dirname(exe), "tests"))
    for helper in HELPERS:
        if not os.path.isfile(os.path.join(helpers, helper)):
            return failBeforeStart(f"no {helper} in {helpers}: build it with "
                                   "cmake --build --preset windows")

    def stories(desktop):
        story = NotesStory(desktop, exe, helpers)
        return [[
            ("first start seeds Welcome.md and Ideas.md and shows the caption Vintrel Notes",
             story.firstStartSeedsTheFolder),
            ("the window lists the notes (screenshot)", story.windowListsTheNotes),
            ("choosing Welcome.md in the list shows it in the caption",
             story.choosingANoteShowsItsName),
            ("typing puts the unsaved mark in front of the caption", story.typingMarksTheCaption),
            ("Ctrl+S writes LF line ends and clears the mark", story.ctrlSWritesLfLineEnds),
            ("File > New Note in Folder creates an empty Untitled.md",
             story.newNoteInFolderCreatesUntitled),
            ("the editor's font is monospaced: iiii as wide as MMMM (screenshot)",
             story.editorFontIsMonospaced),
            ("Save As with the name plan writes plan.md", story.saveAsWritesTheTypedName),
            ("closing with unsaved changes: Cancel keeps the window and the text",
             story.cancelInTheClosePromptKeepsTheText),
            ("closing with unsaved changes: No ends with status 0 and writes nothing",
             story.noInTheClosePromptEndsWithoutWriting),
            ("a Windows-1252 note: Ctrl+S asks first, No leaves its bytes, Yes writes EF BF BD",
             story.legacyNoteAsksBeforeItsBytesAreReplaced),
            ("a UTF-8 note saves without a question", story.cleanNoteSavesWithoutAsking),
            ("a note another program holds: the save fails with a box 'open <path>: ...', keeps "
             "the mark and leaves the folder as it was; once released Ctrl+S saves",
             story.heldNoteFailsToSaveAndLeavesTheFolderAsItWas),
            ("a note whose path is 260 characters or more opens from the list and saves",
             story.noteWithALongPathSaves),
            ("closing a window with nothing unsaved ends with status 0",
             story.closingACleanWindowEndsWithStatus0),
        ], *wholeSaveStories(desktop, exe, helpers), *deviceNameStories(desktop, exe, helpers),
            *noteNatureStories(desktop, exe, helpers), *recoveryStories(desktop, exe, helpers),
            *sharedFolderStories(desktop, exe, helpers),
            *findReplaceStories(desktop, exe, helpers)]

    return runDesktopStories(args.log_dir, stories, only=args.only)


if __name__ == "__main__":
    sys.exit(main())
