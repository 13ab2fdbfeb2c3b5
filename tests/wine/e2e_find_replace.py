"""End-to-end stories of Find, Find Next and Previous, Replace All, Go To
and Time/Date, on Wine's own Find and Replace dialogs: what the user types
into them, and what the editor then selects and holds."""

import re
import time

from notes_program import NotesProgram, asInEditor, caption
from wine_desktop import StepFailed, waitFor

NOTE = "story.md"
TEXT = "alpha beta gamma\nbeta delta\nlast beta line\n".encode("utf-8")
SHOWN = asInEditor(TEXT)
BETAS = [m.start() for m in re.finditer("beta", SHOWN)]  # in the editor's units (ASCII)

# Wine's dialogs' captions and ours.
FIND = "Find"
REPLACE = "Replace"
GO_TO = "Go To Line"


class FindReplaceStory(NotesProgram):
    def waitSelection(self, expected):
        def probe():
            seen = self.editorSelection()
            return seen == expected, seen

        waitFor(f"the editor to select {expected}", probe)

    def waitEditorText(self, expected):
        def probe():
            seen = self.editorText()
            return seen == expected, seen

        waitFor(f"the editor to hold {expected!r}", probe)

    def opensTheNote(self):
        self.startOnFolder({NOTE: TEXT})
        self.chooseListed(NOTE, [NOTE])
        self.waitCaptionWithoutBox(caption(NOTE))
        self.clickEditor()
        self.desktop.keys(self.window, "ctrl+Home")

    def ctrlFTypeAndEnterSelectsTheWord(self):
        self.desktop.keys(self.window, "ctrl+f")
        dialog = self.desktop.waitWindow(FIND)
        self.desktop.type(dialog, "beta")
        self.desktop.keys(dialog, "Return")
        self.waitSelection((BETAS[0], BETAS[0] + 4))
        print(f"screenshot of the match found: {self.desktop.screenshot('find.png')}")
        self.desktop.keys(dialog, "Escape")
        self.desktop.waitNoWindow(FIND)

    def f3FindsTheNextAndShiftF3TheOneBefore(self):
        self.desktop.keys(self.window, "F3")
        self.waitSelection((BETAS[1], BETAS[1] + 4))
        self.desktop.keys(self.window, "F3")
        self.waitSelection((BETAS[2], BETAS[2] + 4))
        self.desktop.keys(self.window, "shift+F3")
        self.waitSelection((BETAS[1], BETAS[1] + 4))
        self.waitCaptionWithoutBox(caption(NOTE))

    def aWordNotThereGivesTheBox(self):
        self.desktop.keys(self.window, "ctrl+f")
        dialog = self.desktop.waitWindow(FIND)
        self.desktop.type(dialog, "zebra")
        self.desktop.keys(dialog, "Return")
        box = self.waitForBox()
        shown = self.boxText()
        self.desktop.keys(box, "Return")
        self.waitNoBox()
        if shown != 'Cannot find "zebra"':
            raise StepFailed(f"the box says {shown!r}")
        self.waitSelection((BETAS[1], BETAS[1] + 4))
        self.desktop.keys(dialog, "Escape")
        self.desktop.waitNoWindow(FIND)

    def replaceAllThenCtrlZ(self):
        self.desktop.keys(self.window, "ctrl+h")
        dialog = self.desktop.waitWindow(REPLACE)
        self.desktop.type(dialog, "beta")
        self.desktop.keys(dialog, "Tab")  # on to "Replace with"
        self.desktop.type(dialog, "BETA")
        self.desktop.keys(dialog, "alt+a")  # Replace All
        self.waitEditorText(SHOWN.replace("beta", "BETA"))
        self.waitCaption(caption(NOTE, modified=True))
        self.desktop.keys(dialog, "Escape")
        self.desktop.waitNoWindow(REPLACE)
        self.desktop.keys(self.window, "ctrl+z")
        self.waitEditorText(SHOWN)

    def ctrlGGoesToALine(self):
        self.desktop.keys(self.window, "ctrl+g")
        dialog = self.desktop.waitWindow(GO_TO)
        self.desktop.type(dialog, "3")
        self.desktop.keys(dialog, "Return")
        self.desktop.waitNoWindow(GO_TO)
        third = SHOWN.index("last")
        self.waitSelection((third, third))

    def f5InsertsTheTime(self):
        before = time.localtime()
        self.desktop.keys(self.window, "F5")
        # The user's short time and date (English (United States) in a new
        # prefix), at the start of the third line where Go To left the caret.
        pattern = re.compile(r"last beta line")

        def probe():
            text = self.editorText()
            third = text.split("\r\n")[2]
            stamp = third[: len(third) - len("last beta line")]
            return bool(pattern.search(third)) and stamp != "", stamp

        stamp = waitFor("the time and date before the third line", probe)
        after = time.localtime()
        dates = {f"{t.tm_mon}/{t.tm_mday}/{t.tm_year}" for t in (before, after)}
        match = re.fullmatch(r"(\d{1,2}):(\d{2}) ([AP]M) (\S+)", stamp)
        if not match or match.group(4) not in dates:
            raise StepFailed(f"F5 inserted {stamp!r}, not the time and {sorted(dates)}")
        self.waitCaption(caption(NOTE, modified=True))
        self.desktop.keys(self.window, "ctrl+z")
        self.waitEditorText(SHOWN)


def findReplaceStories(desktop, exe, helpers):
    story = FindReplaceStory(desktop, exe, helpers)
    return [[
        ("a note to search opens from the list", story.opensTheNote),
        ("Ctrl+F, a word typed and Enter select the word in the editor",
         story.ctrlFTypeAndEnterSelectsTheWord),
        ("F3 finds the next match and Shift+F3 the one before",
         story.f3FindsTheNextAndShiftF3TheOneBefore),
        ("a word not in the note gives the box 'Cannot find \"zebra\"' and keeps the selection",
         story.aWordNotThereGivesTheBox),
        ("Ctrl+H, Replace All replaces every match and one Ctrl+Z takes it back",
         story.replaceAllThenCtrlZ),
        ("Ctrl+G to line 3 puts the caret at its start", story.ctrlGGoesToALine),
        ("F5 inserts the time and date, and Ctrl+Z takes them out", story.f5InsertsTheTime),
    ]]
