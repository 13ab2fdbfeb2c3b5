"""End-to-end stories of what a save keeps of a note besides its text: its
owner and mode, its other names (hard links), its hidden mark, and, when the
program is killed in the middle of a save, the old text whole somewhere.

Under Wine a file's access rules are its Unix mode, which Win32 sees only
lossily, so a private note (0600, 0640) cannot be matched by a new file: it is
written where it stands and keeps its mode exactly. So is a note with a second
name, which a rename would split into two files."""

import os
import re
import signal
import time

from folder_watch import FolderEvents
from notes_program import NotesProgram, caption
from wine_desktop import StepFailed

TYPED = b"x"

MODES = {"private.md": 0o600, "group-readable.md": 0o640, "plain.md": 0o644}
HIDDEN = "hidden.md"
LINKED = "linked.md"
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
    """The names the kept copy of a note's old bytes may take beside it."""
    return re.compile(re.escape(note) + r"(\.[0-9]+)?\.bak")


class KillPoint:
    """A moment of a save told by the notes folder's events: the first event
    with the word `word` on a name matching `name`, and `delay` seconds more."""

    def __init__(self, title, word, name, delay=0.0):
        self.title = title
        self.word = word
        self.name = name
        self.delay = delay

    def reached(self, events):
        return any(self.word in words and self.name.fullmatch(name)
                   for _, words, name in list(events))


KILL_POINTS = [
    KillPoint("when the kept copy is made", "create", keptCopyName(BIG)),
    KillPoint("5 ms after the kept copy is made", "create", keptCopyName(BIG), delay=0.005),
    KillPoint("when the kept copy is closed after writing", "close-write", keptCopyName(BIG)),
    KillPoint("when the note is first written", "modify", re.compile(re.escape(BIG))),
    KillPoint("5 ms after the note is first written", "modify", re.compile(re.escape(BIG)),
              delay=0.005),
    KillPoint("when the note is closed after writing", "close-write", re.compile(re.escape(BIG))),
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


def childrenOf():
    """Every process's children, by pid, read off /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The name in parentheses may hold blanks; the parent follows it.
                parent = int(stat.read().rpartition(")")[2].split()[1])
        except (OSError, IndexError, ValueError):
            continue  # gone meanwhile
        children.setdefault(parent, []).append(int(entry))
    return children


def windowsProcessOf(program, exe):
    """The Linux process running the Windows program, found below the process
    the harness started (wine-exec's shell and, as root, runuser): the one
    descendant with no children of its own. Wine starts its services and
    desktop detached, so they are not below it."""
    children = childrenOf()
    below = children.get(program.process.pid, [])
    leaves = []
    while below:
        pid = below.pop()
        if pid in children:
            below.extend(children[pid])
        else:
            leaves.append(pid)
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
        left = sorted(set(os.listdir(self.notes)) - set(NOTES))
        if left:
            raise StepFailed(f"the save left {left} in the notes folder")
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

    def killedSave(self, point):
        """Kills the program at `point` of saving the big note, which has a
        second name; the note must then hold its whole old or whole new text,
        or a kept copy beside it the whole old one, and still be one file
        with its second name. With no point the save runs to its end and
        nothing may be left beside the note."""
        self.startWith({BIG: BIG_TEXT}, [BIG])
        self.openAndType(BIG, BIG_TIMEOUT)
        process = windowsProcessOf(self.program, self.exe)
        spy = self.desktop.captionSpy(self.window)
        events = FolderEvents(self.notes).start()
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
            events.stop()
            spy.stop()
        state, faults = self.bigNoteState(complete=point is None)
        print(f"{point.title if point else 'no kill'}: {when}; {state}; the folder's events: "
              f"{eventsInBrief(events.events)}")
        if faults:
            raise StepFailed("; ".join(faults))

    # ---- steps --------------------------------------------------------------

    def secondName(self, name):
        return os.path.join(self.second_names, name)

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
        """Returns as soon as the folder's events reach the point; fails if
        the save ends first."""

        def saveEnded():
            return any(moment >= pressed and seen == caption(BIG) for moment, seen in spy.seen)

        deadline = pressed + BIG_TIMEOUT
        while not point.reached(events.events):
            ended = saveEnded()
            if ended or time.monotonic() > deadline:
                how = "the save ended" if ended else f"{BIG_TIMEOUT:g} s passed"
                raise StepFailed(f"{how} without reaching the moment {point.title!r}; the notes "
                                 f"folder's events: {eventsInBrief(events.events)}")
            time.sleep(0.0005)

    def bigNoteState(self, complete):
        """What the disk holds after the save or the kill, in words, and what
        of it is wrong."""
        note = readOrNone(self.notePath(BIG))
        beside = {name: readOrNone(self.notePath(name))
                  for name in sorted(os.listdir(self.notes)) if name != BIG}
        kept = [name for name in beside if keptCopyName(BIG).fullmatch(name)]
        words = [f"{BIG} holds {describe(note)}"]
        words += [f"beside it {name} holds {describe(data)}" for name, data in beside.items()]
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
            if beside:
                faults.append(f"the completed save left {sorted(beside)} beside {BIG}")
        elif note not in (BIG_TEXT, BIG_SAVED) and \
                not any(beside[name] == BIG_TEXT for name in kept):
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
                  "holds its whole old or new text, or a kept copy beside it the old one",
                  lambda point=point: story.killedSave(point))]
                for point in KILL_POINTS]
    stories.append([("a 3 MB note with a second name, the save left to end: the new text, one "
                     "file, nothing left beside it", lambda: story.killedSave(None))])
    return stories
