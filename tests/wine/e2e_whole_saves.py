"""End-to-end stories of where a save lands: a note's name holds its whole
old or its whole new text at every instant of a save, and a note that is a
symbolic link is saved into the file it names."""

import os
import string
import time

from folder_watch import FileReader, FolderEvents
from notes_program import NotesProgram, asInEditor, caption
from wine_desktop import StepFailed

JOURNAL = "journal.md"
# Long enough that writing it takes a while; LF line ends, which a save keeps.
JOURNAL_TEXT = "".join(f"line {n:03} of a note saved again and again\n"
                       for n in range(400)).encode("ascii")
SAVES = 100
# One letter typed in front of the text before each save.
TYPED = (string.ascii_lowercase * (SAVES // 26 + 1))[:SAVES]

# Events on the note's own name that mean it did not hold a whole text for a
# while: moved away or deleted (missing), made anew (missing before), written
# where it stands (partly written).
BROKEN_NAME_EVENTS = ("moved-from", "delete", "create", "modify")
# Names coming and going in the folder are made, moved or deleted.
NAME_EVENTS = ("create", "moved-from", "moved-to", "delete")

LINKED = "linked.md"
PLAIN = "plain.md"
PLAIN_TEXT = b"a note of the notes folder itself\n"
ELSEWHERE = "kept-elsewhere.md"
ELSEWHERE_TEXT = b"a note kept in another folder\nand linked into the notes folder\n"


def namesInBrief(names):
    """How many names, with one example of each start (the random parts of
    temporary names come after it)."""
    examples = {}
    for name in names:
        examples.setdefault(name[:2], name)
    return f"{len(names)}, e.g. {sorted(examples.values())}" if names else "none"


class WholeSaveStory(NotesProgram):
    # ---- a hundred saves of one note ---------------------------------------

    def journalOpensFromTheList(self):
        self.startOnFolder({JOURNAL: JOURNAL_TEXT})
        self.chooseListed(JOURNAL, [JOURNAL])
        self.waitCaptionWithoutBox(caption(JOURNAL))

    def hundredSavesKeepTheNameWhole(self):
        """Before each Ctrl+S a letter goes in front of the text, so every
        text the note may hold is a run of the letters and the whole first
        text; a note cut short or empty is none of them."""
        texts = {TYPED[:count].encode("ascii") + JOURNAL_TEXT for count in range(SAVES + 1)}
        path = self.notePath(JOURNAL)
        self.clickEditor()
        self.desktop.keys(self.window, "ctrl+Home")
        spy = self.desktop.captionSpy(self.window)
        events = FolderEvents(self.notes).start()
        reader = FileReader(path, lambda data: data in texts).start()
        started = time.monotonic()
        try:
            for count, letter in enumerate(TYPED, start=1):
                # The pointer rests in the window since Ctrl+Home: one call a save.
                pressed = time.monotonic()
                self.desktop.xdotool("key", "--delay", "20", letter, "ctrl+s")
                try:
                    spy.waitCaption(caption(JOURNAL), since=pressed, timeout=10)
                except StepFailed as failure:
                    raise StepFailed(f"save {count}: {failure}; windows: "
                                     f"{self.desktop.windowNames()}") from None
                self.expectFile(path, TYPED[:count].encode("ascii") + JOURNAL_TEXT)
        finally:
            elapsed = time.monotonic() - started
            reader.stop()
            events.stop()
            spy.stop()
        others = [name for _, words, name in events.events
                  if name != JOURNAL and "create" in words]
        print(f"{SAVES} saves in {elapsed:.1f} s; the note read {reader.reads} times meanwhile; "
              f"names made and gone: {namesInBrief(others)}")
        faults = []
        if events.overflowed:
            faults.append("the folder's events overflowed, some are lost")
        broken = events.touching(JOURNAL, BROKEN_NAME_EVENTS)
        if broken:
            counts = {}
            for _, words, _ in broken:
                for word in set(words) & set(BROKEN_NAME_EVENTS):
                    counts[word] = counts.get(word, 0) + 1
            faults.append(f"{len(broken)} events left {JOURNAL} without its whole text for a "
                          f"while: {counts}")
        if reader.missing:
            faults.append(f"{reader.missing} of {reader.reads} reads found no {JOURNAL}")
        if reader.refusedCount:
            seen = [(f"read {number}", f"{len(data)} bytes", data[:40])
                    for number, data in reader.refused]
            faults.append(f"{reader.refusedCount} reads found {JOURNAL} holding neither its old "
                          f"nor its new text: {seen}")
        left = sorted(set(os.listdir(self.notes)) - {JOURNAL})
        if left:
            faults.append(f"the saves left {left} in the notes folder")
        if faults:
            raise StepFailed("; ".join(faults))

    # ---- a note that is a symbolic link ------------------------------------

    def linkedNoteOpensShowingTheFileItNames(self):
        self.elsewhere = os.path.join(self.desktop.run_dir, "elsewhere")
        self.fillFolder(self.elsewhere, {ELSEWHERE: ELSEWHERE_TEXT})
        self.target = os.path.join(self.elsewhere, ELSEWHERE)
        self.startOnFolder({PLAIN: PLAIN_TEXT}, links={LINKED: self.target})
        self.chooseListed(LINKED, [LINKED, PLAIN])
        self.waitCaptionWithoutBox(caption(LINKED))
        shown = self.editorText()
        if shown != asInEditor(ELSEWHERE_TEXT):
            raise StepFailed(f"the editor shows {shown!r}, not the linked file's text")

    def linkedNoteSavesIntoTheFileItNames(self):
        self.clickEditor()
        self.desktop.keys(self.window, "ctrl+Home")
        self.desktop.type(self.window, "x")
        self.waitCaption(caption(LINKED, modified=True))
        notes = FolderEvents(self.notes).start()
        elsewhere = FolderEvents(self.elsewhere).start()
        try:
            self.desktop.keys(self.window, "ctrl+s")
            self.waitCaptionWithoutBox(caption(LINKED))
        finally:
            notes.stop()
            elsewhere.stop()
        faults = []
        if not os.path.islink(self.notePath(LINKED)):
            faults.append(f"{LINKED} is no longer a link")
        elif os.readlink(self.notePath(LINKED)) != self.target:
            faults.append(f"{LINKED} links to {os.readlink(self.notePath(LINKED))}")
        elsewhere_now = self.folderContents(self.elsewhere)
        if elsewhere_now != {ELSEWHERE: b"x" + ELSEWHERE_TEXT}:
            faults.append(f"the linked file's folder holds {elsewhere_now}")
        names = sorted(os.listdir(self.notes))
        if names != [LINKED, PLAIN]:
            faults.append(f"the notes folder holds {names}")
        moved = [(words, name) for _, words, name in notes.events
                 if set(words) & set(NAME_EVENTS)]
        if moved:
            faults.append(f"the save made, moved or deleted names in the notes folder: {moved}")
        made = {name for _, words, name in elsewhere.events if "create" in words}
        moved_in = {name for _, words, name in elsewhere.events if "moved-from" in words}
        if not (made & moved_in) or not elsewhere.touching(ELSEWHERE, ("moved-to",)):
            faults.append("no temporary file was made beside the linked file and moved onto it: "
                          f"{[(words, name) for _, words, name in elsewhere.events]}")
        if faults:
            raise StepFailed("; ".join(faults))


def wholeSaveStories(desktop, exe, helpers):
    story = WholeSaveStory(desktop, exe, helpers)
    return [
        [
            ("a note chosen from the list on a folder holding it alone",
             story.journalOpensFromTheList),
            (f"{SAVES} saves in a row: at no instant is the note's name missing or holding "
             "less than its whole old or new text, and no scratch file stays",
             story.hundredSavesKeepTheNameWhole),
        ],
        [
            ("a note that is a symbolic link to a file in another folder opens showing that "
             "file's text", story.linkedNoteOpensShowingTheFileItNames),
            ("Ctrl+S on a linked note writes the file it names through a temporary file "
             "beside it; the link stays a link", story.linkedNoteSavesIntoTheFileItNames),
        ],
    ]
