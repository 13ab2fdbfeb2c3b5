"""End-to-end stories of a shared notes folder: other programs (another
window of this program, a sync client, an editor) add, remove and write
notes while the window shows them. The list and the open note follow the
folder within about a second, and a save asks before it replaces text it did
not read, keeping the other text beside the note."""

import os
import time

from e2e_recovery import RecoveryStory
from notes_program import asInEditor, caption
from wine_desktop import StepFailed, waitFor

NOTE = "a.md"
NOTE_TEXT = b"The note as it was opened.\n"
# The folder's news settles a tenth of a second, and Wine's server passes it
# on: a change shows well within this.
FOLLOWS_WITHIN = 2.0


def replaceQuestion(name, copy):
    return (f"\"{name}\" was changed by another program after you opened it.\n\n"
            f"Yes: replace it with your text. What the other program wrote is kept in "
            f"\"{copy}\" beside it.\n"
            f"No: save your text under another name, and \"{name}\" stays as it is.\n"
            "Cancel: save nothing.")


def changedWhileEditing(name):
    return (f"\"{name}\" was changed by another program.\n\n"
            "Your text here stays as you typed it, not saved. When you save it, you will be "
            "asked whether to replace what the other program wrote.")


class SharedFolderStory(RecoveryStory):
    """Its start and close are the recovery stories': no unsaved text an
    earlier story left may come back into these."""

    def bringForward(self, window):
        """Without a window manager two windows of the program lie one over
        the other: the one to act in is raised first."""
        self.desktop.xdotool("windowraise", window)
        self.window = window

    # ---- what another program does -------------------------------------------

    def theyWrite(self, name, data):
        """As a sync client brings a note: a hidden temporary file renamed
        over it."""
        temporary = self.notePath(f".{name}.tmp")
        self.putFile(temporary, data)
        os.rename(temporary, self.notePath(name))

    # ---- what the window shows -----------------------------------------------

    def waitEditorHolding(self, expected, timeout=FOLLOWS_WITHIN):
        """Waits for the editor to hold `expected` (as the editor keeps it);
        gives the seconds it took."""
        start = time.monotonic()
        waitFor(f"the editor to hold {expected[:40]!r}",
                lambda: ((seen := self.editorText()) == expected, seen), timeout)
        return time.monotonic() - start

    def waitListed(self, count, timeout=FOLLOWS_WITHIN):
        start = time.monotonic()
        waitFor(f"the list to show {count} notes", lambda: self.listRowsSeen(count), timeout)
        return time.monotonic() - start

    def expectBoxSaying(self, text, key):
        box = self.waitForBox()
        shown = self.boxText()
        if shown != text:
            raise StepFailed(f"the box says {shown!r}, expected {text!r}")
        self.desktop.keys(box, key)
        self.waitNoBox()

    def openNote(self, listed):
        self.chooseListed(NOTE, listed)
        self.waitCaptionWithoutBox(caption(NOTE))

    # ---- the cases -----------------------------------------------------------

    def twoWindowsTheSecondsSaveAsks(self, answer):
        """Two windows on one note; the second holds unsaved text when the
        first saves. The second is told, its save asks, and whatever the
        answer both texts are somewhere."""
        self.startClean({NOTE: NOTE_TEXT})
        self.openNote([NOTE])
        first, firstProgram = self.window, self.program
        self.launch()
        second = self.window
        self.openNote([NOTE])
        self.clickEditor()
        self.desktop.keys(second, "ctrl+Home")
        self.desktop.type(second, "Second. ")
        self.waitCaption(caption(NOTE, modified=True))
        self.bringForward(first)
        self.clickEditor()
        self.desktop.keys(first, "ctrl+Home")
        self.desktop.type(first, "First. ")
        self.desktop.keys(first, "ctrl+s")
        self.waitCaption(caption(NOTE))
        firsts = b"First. " + NOTE_TEXT
        self.expectNote(NOTE, firsts)
        self.bringForward(second)
        self.expectBoxSaying(changedWhileEditing(NOTE), "Return")
        self.desktop.keys(second, "ctrl+s")
        box = self.waitForBox()
        shown = self.boxText()
        if shown != replaceQuestion(NOTE, NOTE + ".bak"):
            raise StepFailed(f"the save asked {shown!r}")
        self.expectNote(NOTE, firsts)  # nothing is written before the answer
        seconds = b"Second. " + NOTE_TEXT
        if answer == "yes":
            self.desktop.keys(box, "y")
            self.waitNoBox()
            self.waitCaptionWithoutBox(caption(NOTE))
            self.expectNote(NOTE, seconds)
            self.expectNote(NOTE + ".bak", firsts)
        else:
            self.desktop.keys(box, "n")
            self.waitNoBox()
            dialog = self.desktop.waitWindow("Save As")
            self.desktop.type(dialog, "second")
            self.desktop.keys(dialog, "Return")
            self.desktop.waitNoWindow("Save As")
            self.waitCaptionWithoutBox(caption("second.md"))
            self.expectNote(NOTE, firsts)
            self.expectNote("second.md", seconds)
        self.closeClean()
        self.bringForward(first)
        self.program = firstProgram
        self.closeClean()

    def twoWindowsYesKeepsTheFirstsTextBeside(self):
        self.twoWindowsTheSecondsSaveAsks("yes")

    def twoWindowsNoSavesTheSecondsUnderAnotherName(self):
        self.twoWindowsTheSecondsSaveAsks("no")

    def aChangeBehindACleanEditorShowsAndCtrlZTakesItBack(self):
        self.startClean({NOTE: NOTE_TEXT})
        self.openNote([NOTE])
        theirs = b"Written by another program.\n"
        self.theyWrite(NOTE, theirs)
        took = self.waitEditorHolding(asInEditor(theirs))
        print(f"the new text showed {took:.2f} s after the other program wrote it")
        self.waitCaptionWithoutBox(caption(NOTE))
        self.desktop.keys(self.window, "ctrl+z")
        self.waitCaption(caption(NOTE, modified=True))
        self.waitEditorHolding(asInEditor(NOTE_TEXT))
        self.closeWithNo()

    def aChangeBehindUnsavedTextKeepsItAndTheSaveAsks(self):
        self.startClean({NOTE: NOTE_TEXT})
        self.openNote([NOTE])
        self.clickEditor()
        self.desktop.keys(self.window, "ctrl+Home")
        self.desktop.type(self.window, "Mine. ")
        self.waitCaption(caption(NOTE, modified=True))
        theirs = b"Written by another program.\n"
        self.theyWrite(NOTE, theirs)
        self.expectBoxSaying(changedWhileEditing(NOTE), "Return")
        mine = b"Mine. " + NOTE_TEXT
        if self.editorText() != asInEditor(mine):
            raise StepFailed(f"the editor holds {self.editorText()!r}")
        self.desktop.keys(self.window, "ctrl+s")
        self.expectBoxSaying(replaceQuestion(NOTE, NOTE + ".bak"), "Escape")  # Cancel
        self.waitCaption(caption(NOTE, modified=True))
        self.expectNote(NOTE, theirs)
        self.desktop.keys(self.window, "ctrl+s")
        self.expectBoxSaying(replaceQuestion(NOTE, NOTE + ".bak"), "y")
        self.waitCaptionWithoutBox(caption(NOTE))
        self.expectNote(NOTE, mine)
        self.expectNote(NOTE + ".bak", theirs)
        self.closeClean()

    def notesWrittenAndRemovedElsewhereFollowInTheList(self):
        self.startClean({NOTE: NOTE_TEXT, "b.md": b"B"})
        self.waitListed(2, timeout=20)
        self.theyWrite("c.md", b"C")
        shown = self.waitListed(3)
        os.remove(self.notePath("b.md"))
        gone = self.waitListed(2)
        print(f"a new note listed after {shown:.2f} s, a removed one gone after {gone:.2f} s")
        self.expectNoBoxFor(1.0)
        self.closeClean()

    def anOpenNoteRemovedKeepsItsTextMarkedUnsaved(self):
        self.startClean({NOTE: NOTE_TEXT, "b.md": b"B"})
        self.openNote([NOTE, "b.md"])
        self.clickEditor()  # the list's focus frame would count as a row
        os.remove(self.notePath(NOTE))
        self.waitCaption(caption(NOTE, modified=True), timeout=FOLLOWS_WITHIN)
        self.waitListed(1)
        if self.editorText() != asInEditor(NOTE_TEXT):
            raise StepFailed(f"the editor holds {self.editorText()!r}")
        self.desktop.keys(self.window, "ctrl+s")
        self.waitCaptionWithoutBox(caption(NOTE))
        self.expectNote(NOTE, NOTE_TEXT)
        self.closeClean()

    def theSameBytesWithANewTimeRaiseNothing(self):
        self.startClean({NOTE: NOTE_TEXT})
        self.openNote([NOTE])
        self.clickEditor()
        self.desktop.keys(self.window, "ctrl+Home")
        self.desktop.type(self.window, "x")
        self.desktop.keys(self.window, "ctrl+s")
        self.waitCaption(caption(NOTE))
        saved = b"x" + NOTE_TEXT
        self.expectNote(NOTE, saved)
        self.theyWrite(NOTE, saved)
        later = time.time() + 3600
        os.utime(self.notePath(NOTE), (later, later))
        self.expectNoBoxFor(FOLLOWS_WITHIN)
        self.waitCaption(caption(NOTE))
        # Undo still takes back the typing: the text was never put in again.
        self.desktop.keys(self.window, "ctrl+z")
        self.waitCaption(caption(NOTE, modified=True))
        self.waitEditorHolding(asInEditor(NOTE_TEXT))
        self.closeWithNo()


    def aChangeWhileABoxShowsWaitsForItToClose(self):
        """What the folder did while a box shows is taken up once the flow
        that showed the box has ended: the watch is waited for by the
        window's own loop alone, and news already due waits (the scenario
        NewsDueWhileABoxShowsWaitsForTheFlowToEnd puts that apart)."""
        self.startClean({NOTE: NOTE_TEXT})
        self.openNote([NOTE])
        self.clickEditor()
        self.desktop.type(self.window, "Mine. ")
        self.waitCaption(caption(NOTE, modified=True))
        prompt = self.openClosePrompt()
        self.theyWrite(NOTE, b"Written by another program.\n")
        time.sleep(FOLLOWS_WITHIN)
        if len(self.boxes()) != 1:
            raise StepFailed(f"{len(self.boxes())} boxes show over the window while the save "
                             f"prompt waits: {self.desktop.windowNames()}")
        self.desktop.keys(prompt, "Escape")  # Cancel: the window stays
        self.waitNoBox()
        self.expectBoxSaying(changedWhileEditing(NOTE), "Return")
        self.closeWithNo()


def sharedFolderStories(desktop, exe, helpers):
    story = SharedFolderStory(desktop, exe, helpers)
    return [
        [("shared folder: two windows on one note, the second holding unsaved text: the first's "
          "save tells the second, whose save asks; Yes keeps the first's text in a.md.bak",
          story.twoWindowsYesKeepsTheFirstsTextBeside)],
        [("shared folder: two windows on one note: No at the second's question saves it under "
          "another name and leaves the first's text in the note",
          story.twoWindowsNoSavesTheSecondsUnderAnotherName)],
        [("shared folder: a note changed behind an unmodified editor shows the new text within "
          "2 s, and Ctrl+Z brings back the old, marked unsaved",
          story.aChangeBehindACleanEditorShowsAndCtrlZTakesItBack)],
        [("shared folder: a note changed behind unsaved text keeps the text, says so once, and "
          "the save asks (Cancel writes nothing, Yes keeps their text beside)",
          story.aChangeBehindUnsavedTextKeepsItAndTheSaveAsks)],
        [("shared folder: a note written by another program is listed within 2 s, and a "
          "removed one leaves the list", story.notesWrittenAndRemovedElsewhereFollowInTheList)],
        [("shared folder: the open note removed keeps its text marked unsaved, and Ctrl+S "
          "writes it back", story.anOpenNoteRemovedKeepsItsTextMarkedUnsaved)],
        [("shared folder: the same bytes written again with a new time raise nothing",
          story.theSameBytesWithANewTimeRaiseNothing)],
        [("shared folder: a note changed while the save prompt shows is told of only once the "
          "prompt has closed", story.aChangeWhileABoxShowsWaitsForItToClose)],
    ]
