"""End-to-end stories of notes whose names Windows reserves for devices
(NUL, CON, AUX, COM1, LPT1, in any letter case, also with a blank before the
extension): each is an ordinary file to the program, which opens, saves and
deletes that very file, and never makes a new file of such a name."""

from notes_program import NotesProgram, asInEditor, caption
from wine_desktop import StepFailed, waitFor

DEVICE_NOTES = ["CON.md", "aux.txt", "com1.md", "lpt1.markdown", "nul .md", "nul.md"]
PLAIN = "plain.md"


def noteText(name):
    return f"the note {name}\nholds three lines\nof its own\n".encode("utf-8")


FOLDER = {name: noteText(name) for name in DEVICE_NOTES + [PLAIN]}
# The note list in byte order (the names are ASCII).
LISTED = sorted(FOLDER)
TYPED = "typed "

DELETE_CAPTION = "Delete Note"
ERROR_INVALID_NAME = 123
REFUSED_TEXT = b"words for a device"


class DeviceNameStory(NotesProgram):
    def opensShowingItsBytes(self, name):
        self.startOnFolder(FOLDER)
        self.chooseListed(name, LISTED)
        self.waitCaptionWithoutBox(caption(name))
        shown = self.editorText()
        if shown != asInEditor(FOLDER[name]):
            raise StepFailed(f"the editor shows {shown!r}")

    def savesBackToItself(self, name):
        self.clickEditor()
        self.desktop.keys(self.window, "ctrl+Home")
        self.desktop.type(self.window, TYPED)
        self.waitCaption(caption(name, modified=True))
        self.desktop.keys(self.window, "ctrl+s")
        self.waitCaptionWithoutBox(caption(name))
        self.expectNote(name, TYPED.encode("ascii") + FOLDER[name])
        self.expectFolder({**FOLDER, name: TYPED.encode("ascii") + FOLDER[name]})

    def deleteRemovesExactlyIt(self, name):
        self.desktop.keys(self.window, "alt+f")
        self.desktop.keys(self.window, "d")
        box = self.waitForBox(DELETE_CAPTION)
        question = self.boxText(DELETE_CAPTION)
        if question != f'Delete "{name}"?\n\nThis cannot be undone.':
            raise StepFailed(f"the box asks {question!r}")
        self.desktop.keys(box, "y")
        self.waitNoBox(DELETE_CAPTION)
        self.waitCaptionWithoutBox(caption(None))
        self.expectFolder({other: data for other, data in FOLDER.items() if other != name})
        waitFor(f"the note list to show {len(LISTED) - 1} names",
                lambda: self.listRowsSeen(len(LISTED) - 1))

    def saveAsADeviceNameIsRefused(self):
        self.startOnFolder({PLAIN: FOLDER[PLAIN]})
        self.clickEditor()
        self.desktop.type(self.window, REFUSED_TEXT.decode("ascii"))
        self.waitCaption(caption(None, modified=True))
        # Wine's dialog takes the device for a file of that name and asks
        # whether to replace it; a user saying yes leaves the refusal to the program.
        self.saveAs("con", answerReplace=True)
        box = self.waitForBox()
        shown = self.boxText()
        print(f"screenshot of the refused Save As: {self.desktop.screenshot('save-as-con.png')}")
        self.desktop.keys(box, "Return")
        self.waitNoBox()
        self.waitCaption(caption("con.md", modified=True))
        self.expectFolder({PLAIN: FOLDER[PLAIN]})
        expected = (f"Could not save file:\nopen {self.windowsNotePath('con.md')}: "
                    f"{self.systemMessage(ERROR_INVALID_NAME)}")
        if shown != expected:
            raise StepFailed(f"the box says {shown!r}, expected {expected!r}")

    def refusedTextSavesUnderAnotherName(self):
        self.saveAs("kept")
        self.waitCaptionWithoutBox(caption("kept.md"))
        self.expectFolder({PLAIN: FOLDER[PLAIN], "kept.md": REFUSED_TEXT})


def deviceNameStories(desktop, exe, helpers):
    story = DeviceNameStory(desktop, exe, helpers)
    stories = [[
        (f"{name!r} in a folder of device-named notes opens from the list showing its bytes",
         lambda name=name: story.opensShowingItsBytes(name)),
        (f"{name!r}: Ctrl+S writes the typed text into that file and no other",
         lambda name=name: story.savesBackToItself(name)),
        (f"{name!r}: Delete Current Note removes that file and nothing else",
         lambda name=name: story.deleteRemovesExactlyIt(name)),
    ] for name in DEVICE_NOTES]
    stories.append([
        ("Save As con fails with the box 'open <path>: <ERROR_INVALID_NAME's text>', keeps the "
         "text and its mark and makes no file", story.saveAsADeviceNameIsRefused),
        ("the text kept after the refused Save As saves under another name",
         story.refusedTextSavesUnderAnotherName),
    ])
    return stories
