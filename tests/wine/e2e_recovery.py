"""End-to-end stories of unsaved text after the program was killed (SIGKILL,
as Task Manager or a crash ends it): the next start gives it back, marked
unsaved, and nothing is left in the private recovery folder once it is saved
or let go of. Records are read here with a reader of their own, apart from
the program's."""

import os
import signal
import stat
import time

from e2e_note_nature import BIG, BIG_SAVED, BIG_TEXT, BIG_TIMEOUT, NoteNatureStory, \
    keptCopyName, windowsProcessOf
from folder_watch import FolderEvents
from notes_program import APP, asInEditor, caption, windowsPath
from wine_desktop import StepFailed, waitFor

PLAN = "plan.md"
PLAN_TEXT = b"# Plan\n\nThe first line of the plan.\n"
TYPED = "Written before the crash. "
RESTORED_START = "Vintrel Notes ended without saving your "
# About a second after typing pauses, plus the time Wine takes to write.
RECORD_TIMEOUT = 10.0


def readRecord(path):
    """A record's fields by name (bytes), or None when it is not one whole:
    a header, fields of a name, a length and the value, and a closing line."""
    try:
        with open(path, "rb") as file:
            data = file.read()
    except OSError:
        return None
    header = b"Vintrel Notes recovery record\nversion 1\n"
    if not data.startswith(header):
        return None
    fields = {}
    at = len(header)
    while not data.startswith(b"end ", at):
        line_end = data.find(b"\n", at)
        if line_end < 0:
            return None
        name, _, length = data[at:line_end].partition(b" ")
        start = line_end + 1
        end = start + int(length)
        if data[end:end + 1] != b"\n":
            return None
        fields[name.decode("ascii")] = data[start:end]
        at = end + 1
    return fields if data.endswith(b"\n") and len(data) - at == len(b"end ") + 17 else None


class RecoveryStory(NoteNatureStory):
    def __init__(self, desktop, exe, helpers):
        super().__init__(desktop, exe, helpers)
        self.recovery = os.path.join(desktop.profileDir(), "AppData", "Local", "Vintrel Notes",
                                     "Recovery")

    # ---- starting and ending ----------------------------------------------

    def startClean(self, files):
        """The notes folder holds exactly these files and the recovery folder
        nothing; the program starts."""
        self.desktop.stopPrograms()
        if os.path.isdir(self.recovery):
            for name in os.listdir(self.recovery):
                os.remove(os.path.join(self.recovery, name))
        self.startOnFolder(files)

    def typeIntoPlan(self):
        """A start on plan.md alone, its note chosen and TYPED typed at its
        start; gives when the last key went."""
        self.startClean({PLAN: PLAN_TEXT})
        self.chooseListed(PLAN, [PLAN])
        self.waitCaptionWithoutBox(caption(PLAN))
        self.clickEditor()
        self.desktop.keys(self.window, "ctrl+Home")
        self.desktop.type(self.window, TYPED)
        return time.monotonic()

    def kill(self, program=None):
        program = program or self.program
        os.kill(windowsProcessOf(program, self.exe), signal.SIGKILL)
        program.waitExit()

    def killWhen(self, reached, events, act, timeout=BIG_TIMEOUT):
        """Does act() (a key press, say) and kills the program the moment the
        folder's events say `reached`. The kill is armed on the events'
        reading thread before the act: a save can end within the milliseconds
        a key press takes to return, and the process is found first, so
        nothing stands between the event and the kill."""
        process = windowsProcessOf(self.program, self.exe)
        killed = events.whenSeen(reached, lambda: os.kill(process, signal.SIGKILL))
        act()
        if not killed.wait(timeout):
            raise StepFailed(f"the moment never came; events: {events.events[-8:]}")
        self.program.waitExit()

    def launchRestoring(self, mainCaption, saying, timeout=BIG_TIMEOUT):
        """Starts the program, which must put back unsaved text: its window
        shows `mainCaption` (marked unsaved) and a box says `saying`, which
        is answered; gives the box's text."""
        # The caption is set before the box shows, so the box is the window
        # captioned with the program's bare name.
        self.program, self.window = self.desktop.launchShowing(
            self.exe, mainCaption, timeout=timeout, name="VintrelNotes")
        return self.expectRestoreBox(saying)

    def closeWithNo(self):
        prompt = self.openClosePrompt()
        self.desktop.keys(prompt, "n")
        if self.program.waitExit() != 0:
            raise StepFailed("the program did not end with status 0")

    def closeClean(self):
        self.desktop.keys(self.window, "alt+F4")
        if self.program.waitExit() != 0:
            raise StepFailed("the program did not end with status 0")

    # ---- the recovery folder ----------------------------------------------

    def records(self, suffix=".vnrec"):
        if not os.path.isdir(self.recovery):
            return []
        return sorted(name for name in os.listdir(self.recovery) if name.endswith(suffix))

    def waitRecordHolding(self, wanted, count=1):
        """Waits for the records to be `count` whole ones, one holding text
        that starts with `wanted`; gives that record's fields."""

        def probe():
            found = [readRecord(os.path.join(self.recovery, name)) for name in self.records()]
            holding = [fields for fields in found
                       if fields and fields["text"].startswith(wanted)]
            return len(found) == count and bool(holding), (holding[0] if holding else found)

        return waitFor(f"a record holding {wanted[:40]!r}", probe, RECORD_TIMEOUT)

    def expectRecoveryFolderEmpty(self):
        left = self.records("")
        if left:
            raise StepFailed(f"the recovery folder still holds {left}")

    def expectRestoreBox(self, saying):
        box = self.waitForBox()
        shown = self.boxText() or ""
        if not shown.startswith(RESTORED_START) or saying not in shown:
            raise StepFailed(f"the box says {shown!r}, expected it to say {saying!r}")
        self.desktop.keys(box, "Return")
        self.waitNoBox()
        return shown

    def expectNoBoxFor(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.boxes():
                raise StepFailed(f"a box appeared, saying {self.boxText()!r}")
            time.sleep(0.2)

    # ---- the cases --------------------------------------------------------

    def typedTextComesBackAfterAKill(self):
        typed = self.typeIntoPlan()
        self.waitCaption(caption(PLAN, modified=True))
        record = self.waitRecordHolding(TYPED.encode("ascii"))
        kept = time.monotonic() - typed
        modes = {name: stat.S_IMODE(os.stat(path).st_mode) for name, path in
                 [("Vintrel Notes", os.path.dirname(self.recovery)), ("Recovery", self.recovery),
                  ("the record", os.path.join(self.recovery, self.records()[0]))]}
        print(f"kept {kept:.2f} s after the last key; modes under Wine: "
              + ", ".join(f"{name} {mode:04o}" for name, mode in modes.items()))
        # Under Wine a folder's rules are its mode: the user's full access,
        # as the program gives it, is rwx for the owner and the group, less
        # the umask. Others must not be able to reach into it.
        if modes["Recovery"] & 0o007:
            raise StepFailed("others may reach into the recovery folder")
        # Others may not read the record itself, whatever its folder lets in.
        if modes["the record"] & 0o007:
            raise StepFailed("others may read the record")
        expected = TYPED.encode("ascii") + PLAN_TEXT
        if record["text"] != expected:
            raise StepFailed(f"the record holds {record['text']!r}, expected {expected!r}")
        self.kill()
        self.launchRestoring(caption(PLAN, modified=True), f"your changes to \"{PLAN}\"")
        if self.editorText() != asInEditor(expected):
            raise StepFailed(f"the editor holds {self.editorText()!r}")
        self.desktop.keys(self.window, "ctrl+s")
        self.waitCaptionWithoutBox(caption(PLAN))
        self.expectNote(PLAN, expected)
        if self.records():
            raise StepFailed(f"after the save the recovery folder holds {self.records()}")
        self.closeClean()
        self.expectRecoveryFolderEmpty()

    def restoredAfterAKill(self, words):
        """Types `words` into a new untitled text, waits for its record,
        kills the program and starts it again, which must put them back."""
        self.startClean({PLAN: PLAN_TEXT})
        self.clickEditor()
        self.desktop.type(self.window, words)
        self.waitCaption(caption("", modified=True))
        self.waitRecordHolding(words.encode("ascii"))
        self.kill()
        self.launchRestoring(caption("", modified=True), "your untitled text")

    def untitledTextComesBackUntitled(self):
        self.restoredAfterAKill("An idea")
        self.saveAs("idea")
        self.waitCaptionWithoutBox(caption("idea.md"))
        self.expectNote("idea.md", b"An idea")
        self.closeClean()
        self.expectRecoveryFolderEmpty()

    def noAtTheClosePromptAfterARestoreLeavesNothing(self):
        self.restoredAfterAKill("dropped")
        self.closeWithNo()
        self.expectRecoveryFolderEmpty()
        self.launch()
        self.expectNoBoxFor(3.0)
        self.waitCaption(caption(""))
        self.closeClean()

    def aKillWhileARecordIsWrittenLeavesTheOneBefore(self):
        """A 3 MB note, so that writing its record takes a while: the kill
        comes as the next record is being written beside the last one."""
        self.startClean({BIG: BIG_TEXT})
        self.openAndType(BIG, BIG_TIMEOUT)  # types "x" in front
        self.waitRecordHolding(b"x" + BIG_TEXT[:20])
        events = FolderEvents(self.recovery).start()
        try:
            self.killWhen(lambda seen: any("create" in words and name.endswith(".tmp")
                                           for _, words, name in seen), events,
                          lambda: self.desktop.type(self.window, "y"))
        finally:
            events.stop()
        renamed = any("moved-to" in words and name.endswith(".vnrec")
                      for _, words, name in events.events)
        if renamed:
            raise StepFailed("the kill came only after the new record took the old one's place; "
                             f"the recovery folder's events: {events.events}")
        self.launchRestoring(caption(BIG, modified=True), f"your changes to \"{BIG}\"")
        self.desktop.keys(self.window, "ctrl+s")
        self.waitCaptionWithoutBox(caption(BIG), BIG_TIMEOUT)
        self.expectNote(BIG, b"x" + BIG_TEXT)
        self.closeClean()
        self.expectRecoveryFolderEmpty()

    def twoWindowsKeepTheirOwnAndAThirdTakesNeither(self):
        self.startClean({PLAN: PLAN_TEXT})
        first = self.program
        self.clickEditor()
        self.desktop.type(self.window, "one")
        self.waitRecordHolding(b"one")
        self.launch()  # the new window is the one captioned plainly
        second = self.program
        self.clickEditor()
        self.desktop.type(self.window, "two")
        self.waitRecordHolding(b"two", count=2)
        self.launch()
        self.expectNoBoxFor(3.0)
        self.waitCaption(caption(""))
        self.closeClean()
        if len(self.records()) != 2:
            raise StepFailed(f"the third window changed the records: {self.records()}")
        self.kill(first)
        self.kill(second)
        self.launchRestoring(caption("", modified=True),
                             "1 more unsaved text waits for the next start.")
        if self.editorText() != "two":
            raise StepFailed(f"the newest record was not the one put back: {self.editorText()!r}")
        self.closeWithNo()
        shown = self.launchRestoring(caption("", modified=True), "your untitled text")
        if "more unsaved" in shown:
            raise StepFailed(f"the box still counts records that wait: {shown!r}")
        if self.editorText() != "one":
            raise StepFailed(f"the other record was not put back: {self.editorText()!r}")
        self.closeWithNo()
        self.expectRecoveryFolderEmpty()

    def killMidSaveInPlace(self):
        """Types into the big note, which has a second name, so it is written
        in place, and kills the program as its first bytes change, its old
        text whole in a kept copy."""
        self.startWith({BIG: BIG_TEXT}, [BIG])
        for name in self.records(""):
            os.remove(os.path.join(self.recovery, name))
        self.openAndType(BIG, BIG_TIMEOUT)
        events = FolderEvents(self.notes).start()
        try:
            self.killWhen(lambda seen: any("modify" in words and name == BIG
                                           for _, words, name in seen), events,
                          lambda: self.desktop.keys(self.window, "ctrl+s"))
        finally:
            events.stop()

    def expectOneFileWithItsSecondName(self):
        second = os.stat(self.secondName(BIG))
        if (second.st_ino, second.st_nlink) != (os.stat(self.notePath(BIG)).st_ino, 2):
            raise StepFailed(f"{BIG} and its second name are no longer one file")

    def aSaveCutShortInPlaceGivesBackTheNewText(self):
        """The note has a second name, so it is written in place; the kill
        comes as its first bytes change, the old text whole in a kept copy."""
        self.killMidSaveInPlace()
        # The copy lies beside the note when it can be given the note's
        # access, else in the private folder, as under Wine.
        copies = [os.path.join(folder, name) for folder in (self.notes, self.recovery)
                  for name in os.listdir(folder) if keptCopyName(BIG).fullmatch(name)]
        if len(copies) != 1:
            raise StepFailed(f"the kill left the kept copies {copies}")
        copy = os.path.basename(copies[0])
        shown = self.launchRestoring(caption(BIG, modified=True), "was cut short")
        if f"\\{copy}\n" not in shown or "\\\\?\\" in shown:
            raise StepFailed(f"the box does not name the kept copy {copies[0]}: {shown!r}")
        self.desktop.keys(self.window, "ctrl+s")
        self.waitCaptionWithoutBox(caption(BIG), BIG_TIMEOUT)
        self.expectNote(BIG, BIG_SAVED)
        left = sorted(set(os.listdir(self.notes)) - {BIG})
        if left:
            raise StepFailed(f"after the save {left} is left beside {BIG}")
        self.expectOneFileWithItsSecondName()
        self.closeClean()
        self.expectRecoveryFolderEmpty()


    def aRecordHeldWhenTheNoteIsSavedIsNotOfferedAgain(self):
        """Another program holds the kept text when the user types more and
        saves, so that its record cannot be removed; after a normal close the
        next starts offer nothing, and the record goes once it is let go of."""
        self.typeIntoPlan()
        self.waitRecordHolding(TYPED.encode("ascii"))
        record = os.path.join(self.recovery, self.records()[0])
        # As a virus scanner or a backup agent holds it: sharing reading and
        # writing, not its deletion.
        with self.heldSharingReadAndWriteAt(windowsPath(record)) as held:
            self.desktop.type(self.window, "and saved ")
            self.desktop.keys(self.window, "ctrl+s")
            self.waitCaptionWithoutBox(caption(PLAN))
            self.expectNote(PLAN, TYPED.encode("ascii") + b"and saved " + PLAN_TEXT)
            self.closeClean()
            if not os.path.exists(record):
                raise StepFailed("the held record went, though another program holds it")
            self.launch()
            self.expectNoBoxFor(3.0)
            self.waitCaption(caption(""))
            self.closeClean()
            held.letGo()
        self.launch()
        self.expectNoBoxFor(3.0)
        self.waitCaption(caption(""))
        self.closeClean()
        self.expectRecoveryFolderEmpty()

    def aSaveCutShortThenNoLeavesTheNoteWhole(self):
        """A kill in the middle of an in-place save, a restart that gives the
        new text back, and No at the close: the note holds its whole old text
        again, still one file with its second name, and nothing is left."""
        self.killMidSaveInPlace()
        self.launchRestoring(caption(BIG, modified=True), "was cut short")
        self.closeWithNo()
        self.expectNote(BIG, BIG_TEXT)
        left = sorted(set(os.listdir(self.notes)) - {BIG})
        if left:
            raise StepFailed(f"after No {left} is left beside {BIG}")
        self.expectOneFileWithItsSecondName()
        self.expectRecoveryFolderEmpty()


def recoveryStories(desktop, exe, helpers):
    story = RecoveryStory(desktop, exe, helpers)
    return [
        [("unsaved text: typed into a note, kept within seconds in a folder others cannot "
          "reach, the program killed: the next start gives it back marked unsaved, Ctrl+S "
          "stores it and nothing is left", story.typedTextComesBackAfterAKill)],
        [("unsaved text: an untitled text comes back untitled after a kill and Save As "
          "stores it", story.untitledTextComesBackUntitled)],
        [("unsaved text: No at the close prompt after a restore leaves no record, and the "
          "next start is plain", story.noAtTheClosePromptAfterARestoreLeavesNothing)],
        [("unsaved text: a kill while a record is being written gives back the one before",
          story.aKillWhileARecordIsWrittenLeavesTheOneBefore)],
        [("unsaved text: two windows keep a record each, a third start takes neither, and "
          "after both are killed the next starts give back one each, newest first",
          story.twoWindowsKeepTheirOwnAndAThirdTakesNeither)],
        [("unsaved text: a kill in the middle of an in-place save of a note with a second "
          "name gives back the new text, and after the save no kept copy remains",
          story.aSaveCutShortInPlaceGivesBackTheNewText)],
        [("unsaved text: a kill in the middle of an in-place save, a restart and No at the "
          "close leave the note whole with its old text and no kept copy",
          story.aSaveCutShortThenNoLeavesTheNoteWhole)],
        [("unsaved text: a record another program holds when the note is saved is not "
          "offered as unsaved changes after a normal close, and goes once let go of",
          story.aRecordHeldWhenTheNoteIsSavedIsNotOfferedAgain)],
    ]
