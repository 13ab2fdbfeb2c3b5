"""End-to-end stories of what a save keeps of a note besides its text: its
owner and mode, its other names (hard links), its hidden mark, and, when the
program is killed in the middle of a save, the old text whole somewhere; and
notes that cannot be renamed over (a folder that takes no new files, another
program holding the note) saved all the same, leaving nothing behind.

Under Wine a file's access rules are its Unix mode, which Win32 sees only
lossily, so a private note (0600, 0640) cannot be matched by a new file: it is
written where it stands and keeps its mode exactly. So is a note with a second
name, which a rename would split into two files. A copy of the old text beside
the note could not be given its mode either, so the old text is kept in the
user's private folder (AppData\\Local\\Vintrel Notes\\Recovery) while the
note is written."""

import os
import re
import shutil
import signal
import time

from folder_watch import FolderEvents
from notes_program import NotesProgram, caption, windowsPath
from wine_desktop import StepFailed

TYPED = b"x"

MODES = {"private.md": 0o600, "group-readable.md": 0o640, "plain.md": 0o644}
HIDDEN = "hidden.md"
LINKED = "linked.md"
PLAIN = "plain.md"
HELD = "held.md"
NOTES = {name: f"the note {name}\nwith a second line\n".encode("ascii")
         for name in [*MODES, HIDDEN, LINKED]}

# Other names of notes live here, outside the notes folder.
SECOND_NAMES = "second names"

BIG = "big.md"
# A 3 MB note of ASCII lines with LF ends: long enough that its save takes a
# while to write, in every step.
BIG_TEXT = b"".join(f"line {n:06} of a long note kept for years\n".encode("ascii")
                    for n in range(75000))
BIG_SAVED = TYPED + BIG_TEXT
# Wine's edit control takes about 0.8 s a megabyte to take a text.
BIG_TIMEOUT = 120.0


def keptCopyName(note):
    """The names the kept copy of a note's old bytes may take."""
    return re.compile(re.escape(note) + r"(\.[0-9]+)?\.bak")


# What the save may make: kept copies and temporary files. The private folder
# also holds the recovery records of unsaved text, which are not the save's.
SAVE_MADE = re.compile(r".*\.bak|\.~vn[0-9a-f]+\.tmp")


class KillPoint:
    """A moment of a save told by a folder's events (`where`: "notes" or
    "private"): the first event with the word `word` on a name matching
    `name`, and `delay` seconds more."""

    def __init__(self, title, where, word, name, delay=0.0):
        self.title = title
        self.where = where
        self.word = word
        self.name = name
        self.delay = delay

    def reached(self, events):
        return any(self.word in words and self.name.fullmatch(name)
                   for _, words, name in list(events[self.where].events))


KILL_POINTS = [
    KillPoint("when the kept copy is made", "private", "create", keptCopyName(BIG)),
    KillPoint("5 ms after the kept copy is made", "private", "create", keptCopyName(BIG),
              delay=0.005),
    KillPoint("when the kept copy is closed after writing", "private", "close-write",
              keptCopyName(BIG)),
    KillPoint("when the note is first written", "notes", "modify", re.compile(re.escape(BIG))),
    KillPoint("5 ms after the note is first written", "notes", "modify",
              re.compile(re.escape(BIG)), delay=0.005),
    KillPoint("when the note is closed after writing", "notes", "close-write",
              re.compile(re.escape(BIG))),
]


def describe(data):
    if data is None:
        return "missing"
    if data == BIG_TEXT:
        return "the whole old text"
    if data == BIG_SAVED:
        return "the whole new text"
    return f"{len(data)} bytes, neither text whole"


def eventsInBrief(events):
    """The events' words and names in order, a run of the same one counted
    once (a big write is many modify events)."""
    runs = []
    for _, words, name in events:
        said = f"{'+'.join(words)} {name}"
        if runs and runs[-1][0] == said:
            runs[-1][1] += 1
        else:
            runs.append([said, 1])
    return ", ".join(said if count == 1 else f"{said} x{count}" for said, count in runs)


def readOrNone(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def windowsProcessOf(program, exe):
    """The Linux process running the Windows program (Program.windowsProcesses),
    checked to be the one and to run `exe`."""
    leaves = program.windowsProcesses()
    if len(leaves) != 1:
        raise StepFailed(f"{len(leaves)} processes at the end of the program's chain: {leaves}")
    with open(f"/proc/{leaves[0]}/cmdline", "rb") as cmdline:
        shown = cmdline.read().split(b"\0")[0].decode("utf-8", "replace")
    # Wine shows the program's own path as the process's first argument.
    if not shown.replace("\\", "/").endswith("/" + os.path.basename(exe)):
        raise StepFailed(f"process {leaves[0]} below the program runs {shown!r}")
    return leaves[0]


class NoteNatureStory(NotesProgram):
    def __init__(self, desktop, exe, helpers):
        super().__init__(desktop, exe, helpers)
        self.second_names = os.path.join(desktop.run_dir, SECOND_NAMES)
        self.onNotesFolder = False

    # ---- starting -----------------------------------------------------------

    def startWith(self, files, secondNames):
        """Starts the program on a notes folder of exactly these files, each
        of `secondNames` also linked under its own name in SECOND_NAMES."""
        self.desktop.stopPrograms()
        self.onNotesFolder = False
        # A program killed by an earlier story left its unsaved text in the
        # private folder, which a start would put back: each story starts
        # without.
        shutil.rmtree(self.privateFolder(), ignore_errors=True)
        self.fillFolder(self.notes, files)
        self.fillFolder(self.second_names, {})
        for name in secondNames:
            os.link(self.notePath(name), self.secondName(name))
        self.launch()

    def startOnNotesOnce(self):
        """One start serves the stories of the small notes, so long as each
        leaves the program as it found it."""
        if self.onNotesFolder and self.program.running():
            return
        self.startWith(NOTES, [LINKED])
        for name, mode in MODES.items():
            os.chmod(self.notePath(name), mode)
        self.markHidden(HIDDEN)
        self.onNotesFolder = True

    def openAndType(self, name, timeout=20.0):
        """Opens the note and types a letter in front of its text."""
        self.openThroughDialog(name)
        self.waitCaptionWithoutBox(caption(name), timeout)
        self.clickEditor()
        self.desktop.keys(self.window, "ctrl+Home")
        self.desktop.type(self.window, TYPED.decode("ascii"))
        self.waitCaption(caption(name, modified=True), timeout)

    def saveTypedLetter(self, name, text, timeout=20.0):
        self.openAndType(name, timeout)
        self.desktop.keys(self.window, "ctrl+s")
        self.waitCaptionWithoutBox(caption(name), timeout)
        self.expectNote(name, TYPED + text)

    def savedSmallNote(self, name):
        """Saves one small note; a failure makes the next story start afresh."""
        self.startOnNotesOnce()
        self.onNotesFolder = False
        before = os.stat(self.notePath(name))
        self.saveTypedLetter(name, NOTES[name])
        left = sorted(set(os.listdir(self.notes)) - set(NOTES)) + self.madeInPrivateFolder()
        if left:
            raise StepFailed(f"the save left {left}")
        self.onNotesFolder = True
        return before, os.stat(self.notePath(name))

    # ---- the cases ------------------------------------------------------------

    def saveKeepsModeAndOwner(self, name):
        before, after = self.savedSmallNote(name)
        faults = []
        if after.st_mode != before.st_mode:
            how = "written in place" if after.st_ino == before.st_ino else "a new file now"
            faults.append(f"mode {before.st_mode & 0o7777:04o} became "
                          f"{after.st_mode & 0o7777:04o} ({how})")
        if (after.st_uid, after.st_gid) != (before.st_uid, before.st_gid):
            faults.append(f"owner {before.st_uid}:{before.st_gid} became "
                          f"{after.st_uid}:{after.st_gid}")
        if faults:
            raise StepFailed(f"{name}: {'; '.join(faults)}")

    def saveKeepsTheSecondName(self):
        _, after = self.savedSmallNote(LINKED)
        second = os.stat(self.secondName(LINKED))
        faults = []
        data = readOrNone(self.secondName(LINKED))
        if data != TYPED + NOTES[LINKED]:
            faults.append(f"the second name holds {data!r}")
        if (second.st_dev, second.st_ino) != (after.st_dev, after.st_ino):
            faults.append(f"the names are two files now (inodes {after.st_ino} and "
                          f"{second.st_ino})")
        if after.st_nlink != 2:
            faults.append(f"the note has {after.st_nlink} names")
        if faults:
            raise StepFailed("; ".join(faults))

    def saveKeepsTheHiddenMark(self):
        self.startOnNotesOnce()
        # The mark must have taken before the save can be said to keep it.
        if "H" not in self.marksOf(HIDDEN):
            raise StepFailed(f"attrib +h left {HIDDEN} with the marks {self.marksOf(HIDDEN)}")
        self.savedSmallNote(HIDDEN)
        marks = self.marksOf(HIDDEN)
        if "H" not in marks:
            raise StepFailed(f"after the save {HIDDEN} has the marks {marks}, without H")

    def savedWhereItStands(self, name, mode, hold):
        """Saves a note of `mode` the program cannot rename over, as `hold`
        arranges around Ctrl+S; the note must keep its mode and inode and hold
        the new text, and no file the save made may be left in the notes
        folder, the temporary folder or the private folder."""
        self.startWith({name: NOTES[PLAIN]}, [])
        os.chmod(self.notePath(name), mode)
        before = os.stat(self.notePath(name))
        temporaryBefore = set(self.namesIn(self.temporaryFolder()))
        self.openAndType(name)
        with hold(name):
            self.desktop.keys(self.window, "ctrl+s")
            self.waitCaptionWithoutBox(caption(name))
        self.expectNote(name, TYPED + NOTES[PLAIN])
        after = os.stat(self.notePath(name))
        faults = []
        if after.st_ino != before.st_ino:
            faults.append("the note is a new file, not written where it stands")
        if after.st_mode != before.st_mode:
            faults.append(f"mode {before.st_mode & 0o7777:04o} became {after.st_mode & 0o7777:04o}")
        left = [f"{made} in the notes folder" for made in sorted(os.listdir(self.notes))
                 if made != name]
        left += [f"{made} in the temporary folder"
                 for made in sorted(set(self.namesIn(self.temporaryFolder())) - temporaryBefore)]
        left += [f"{made} in the private folder" for made in self.madeInPrivateFolder()]
        if left:
            faults.append(f"the save left {', '.join(left)}")
        if faults:
            raise StepFailed("; ".join(faults))

    def folderTakingNoNewFiles(self, name):
        """While the notes folder takes no new files (mode 0555)."""
        story = self

        class Refusing:
            def __enter__(self):
                os.chmod(story.notes, 0o555)

            def __exit__(self, *failure):
                os.chmod(story.notes, 0o755)

        return Refusing()

    def heldSharingReadAndWrite(self, name):
        """While another program holds the note open, sharing reading and
        writing but not its deletion, which a rename over it needs."""
        return self.heldSharingReadAndWriteAt(self.windowsNotePath(name))

    def heldSharingReadAndWriteAt(self, target):
        """The same for any file, by its Windows path; letGo() ends the hold
        before the end of the block."""
        story = self

        class Held:
            def __enter__(self):
                self.release = os.path.join(story.desktop.run_dir, "release-held")
                for stale in (self.release, story.holderLog()):
                    if os.path.exists(stale):
                        os.remove(stale)
                self.holder = story.desktop.launch(
                    story.helper("hold_file.exe"), target, windowsPath(self.release), "rw",
                    name="hold_file")
                deadline = time.monotonic() + 60
                while "held" not in story.holderSaid():
                    if time.monotonic() > deadline:
                        raise StepFailed(f"hold_file said {story.holderSaid()} in 60 s")
                    time.sleep(0.1)
                return self

            def letGo(self):
                if self.holder:
                    open(self.release, "w").close()
                    if self.holder.waitExit() != 0:
                        raise StepFailed("hold_file did not end cleanly")
                    self.holder = None

            def __exit__(self, *failure):
                self.letGo()

        return Held()

    def killedSave(self, point):
        """Kills the program at `point` of saving the big note, which has a
        second name; the note must then hold its whole old or whole new text,
        or a kept copy the whole old one, and still be one file with its
        second name. With no point the save runs to its end and nothing may be
        left beside the note or in the private folder."""
        self.startWith({BIG: BIG_TEXT}, [BIG])
        self.openAndType(BIG, BIG_TIMEOUT)
        process = windowsProcessOf(self.program, self.exe)
        spy = self.desktop.captionSpy(self.window)
        # The program has made the private folder by now, for its records.
        events = {"notes": FolderEvents(self.notes).start(),
                  "private": FolderEvents(self.privateFolder()).start()}
        try:
            pressed = self.desktop.pressTimed(self.window, "ctrl+s")
            if point is None:
                spy.waitCaption(caption(BIG), since=pressed, timeout=BIG_TIMEOUT)
                when = f"the save ended {time.monotonic() - pressed:.2f} s after Ctrl+S"
            else:
                self.waitForPoint(point, events, spy, pressed)
                time.sleep(point.delay)
                os.kill(process, signal.SIGKILL)
                when = f"killed {time.monotonic() - pressed:.3f} s after Ctrl+S"
                self.program.waitExit()
        finally:
            for watch in events.values():
                watch.stop()
            spy.stop()
        state, faults = self.bigNoteState(complete=point is None)
        print(f"{point.title if point else 'no kill'}: {when}; {state}; the notes folder's "
              f"events: {eventsInBrief(events['notes'].events)}; the private folder's: "
              f"{eventsInBrief(events['private'].events)}")
        if faults:
            raise StepFailed("; ".join(faults))

    # ---- steps --------------------------------------------------------------

    def secondName(self, name):
        return os.path.join(self.second_names, name)

    def privateFolder(self):
        return os.path.join(self.desktop.profileDir(), "AppData", "Local", "Vintrel Notes",
                            "Recovery")

    def temporaryFolder(self):
        return os.path.join(self.desktop.profileDir(), "AppData", "Local", "Temp")

    @staticmethod
    def namesIn(folder):
        return os.listdir(folder) if os.path.isdir(folder) else []

    def madeInPrivateFolder(self):
        """The files a save made that are in the private folder."""
        return sorted(name for name in self.namesIn(self.privateFolder())
                      if SAVE_MADE.fullmatch(name))

    def holderLog(self):
        return os.path.join(self.desktop.log_dir, "hold_file.log")

    def holderSaid(self):
        try:
            with open(self.holderLog()) as log:
                return log.read().split()
        except OSError:
            return []

    def markHidden(self, name):
        self.desktop.output("cmd", "/c", "attrib", "+h", self.windowsNotePath(name), timeout=60)

    def marksOf(self, name):
        """The note's attribute letters as Windows' attrib shows them."""
        path = self.windowsNotePath(name)
        shown = self.desktop.output("cmd", "/c", "attrib", path, timeout=60).strip()
        marks, found, _ = shown.rpartition(path)
        if not found:
            raise StepFailed(f"attrib {path} printed {shown!r}")
        return marks.split()

    def waitForPoint(self, point, events, spy, pressed):
        """Returns as soon as the folders' events reach the point; fails if
        the save ends first."""

        def saveEnded():
            return any(moment >= pressed and seen == caption(BIG) for moment, seen in spy.seen)

        deadline = pressed + BIG_TIMEOUT
        while not point.reached(events):
            ended = saveEnded()
            if ended or time.monotonic() > deadline:
                how = "the save ended" if ended else f"{BIG_TIMEOUT:g} s passed"
                raise StepFailed(f"{how} without reaching the moment {point.title!r}; the "
                                 f"{point.where} folder's events: "
                                 f"{eventsInBrief(events[point.where].events)}")
            time.sleep(0.0005)

    def bigNoteState(self, complete):
        """What the disk holds after the save or the kill, in words, and what
        of it is wrong."""
        note = readOrNone(self.notePath(BIG))
        beside = {name: readOrNone(self.notePath(name))
                  for name in sorted(os.listdir(self.notes)) if name != BIG}
        private = {name: readOrNone(os.path.join(self.privateFolder(), name))
                   for name in self.madeInPrivateFolder()}
        copies = [data for name, data in [*beside.items(), *private.items()]
                  if keptCopyName(BIG).fullmatch(name)]
        words = [f"{BIG} holds {describe(note)}"]
        words += [f"beside it {name} holds {describe(data)}" for name, data in beside.items()]
        words += [f"in the private folder {name} holds {describe(data)}"
                  for name, data in private.items()]
        faults = []
        try:
            stat = os.stat(self.notePath(BIG))
            second = os.stat(self.secondName(BIG))
        except FileNotFoundError as missing:
            faults.append(f"{missing.filename} is missing")
        else:
            oneFile = (stat.st_dev, stat.st_ino) == (second.st_dev, second.st_ino)
            words.append("still one file with its second name" if oneFile
                         else "no longer one file with its second name")
            if not oneFile or stat.st_nlink != 2:
                faults.append(f"{BIG} and its second name are not one file of two names "
                              f"(inodes {stat.st_ino} and {second.st_ino}, "
                              f"{stat.st_nlink} names)")
        state = "; ".join(words)
        if complete:
            if note != BIG_SAVED:
                faults.append(f"the completed save left {BIG} holding {describe(note)}")
            if beside or private:
                faults.append(f"the completed save left {sorted(beside)} beside {BIG} and "
                              f"{sorted(private)} in the private folder")
        elif note not in (BIG_TEXT, BIG_SAVED) and BIG_TEXT not in copies:
            faults.append(f"the old text is whole nowhere: {state}")
        return state, faults


def noteNatureStories(desktop, exe, helpers):
    story = NoteNatureStory(desktop, exe, helpers)
    stories = [[(f"a note of mode {mode:04o}: Ctrl+S writes the typed text, the mode and the "
                 "owner stay, nothing is left beside it",
                 lambda name=name: story.saveKeepsModeAndOwner(name))]
               for name, mode in MODES.items()]
    stories.append([("a note with a second name in another folder: after Ctrl+S both names "
                     "show the new text and are still one file",
                     story.saveKeepsTheSecondName)])
    stories.append([("a hidden note stays hidden after Ctrl+S", story.saveKeepsTheHiddenMark)])
    stories += [[(f"a 3 MB note with a second name, the program killed {point.title}: the note "
                  "holds its whole old or new text, or a kept copy the old one",
                  lambda point=point: story.killedSave(point))]
                for point in KILL_POINTS]
    stories.append([("a 3 MB note with a second name, the save left to end: the new text, one "
                     "file, nothing left beside it", lambda: story.killedSave(None))])
    stories.append([("a private note in a folder that takes no new files: Ctrl+S writes it where "
                     "it stands, keeping its mode, and leaves nothing in the notes, temporary or "
                     "private folder",
                     lambda: story.savedWhereItStands(HELD, 0o600, story.folderTakingNoNewFiles))])
    stories.append([("a note another program holds open sharing read and write: Ctrl+S writes it "
                     "where it stands, keeping its mode, and leaves nothing in the notes, "
                     "temporary or private folder",
                     lambda: story.savedWhereItStands(HELD, 0o644, story.heldSharingReadAndWrite))])
    return stories
