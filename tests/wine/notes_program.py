"""VintrelNotes.exe on a Wine desktop, driven like a user: what the stories
of the end-to-end cases share (starting the program, its caption, list,
editor and boxes, and the notes folder on the disk)."""

import os
import pwd
import shutil

from wine_desktop import StepFailed, waitFor

APP = "Vintrel Notes"
MARK = "\u25cf "  # BLACK CIRCLE and a blank: unsaved changes
DASH = " \u2014 "  # EM DASH between the note's name and the program's

# Wine's Save As dialog asks in a box of this caption whether to replace a
# file that exists.
REPLACE_QUESTION_CAPTION = "Error"

# Where the list and the editor are inside the main window's X window, which
# holds the menu bar and the client area: the list is the left 200 pixels.
LIST_INK_LEFT, LIST_INK_RIGHT = 8, 190
EDITOR_SPOT = (500, 300)
# The editor's text lies right of its edge and left of its vertical scroll bar.
EDITOR_INK_LEFT, EDITOR_SCROLL_BAR = 206, 30


def caption(name, modified=False):
    return (MARK if modified else "") + (name + DASH if name else "") + APP


def crlfLines(*lines):
    return "".join(line + "\r\n" for line in lines).encode("utf-8")


def asInEditor(data):
    """A note's UTF-8 bytes as the editor holds them: CR LF line ends."""
    return data.decode("utf-8").replace("\r\n", "\n").replace("\n", "\r\n")


def windowsPath(path, wine_user=None, notes=None):
    """The Windows path of a file: below the notes folder as the program sees
    it (C:\\users\\<user>\\Documents\\Vintrel Notes), anything else through
    drive Z:, which Wine maps to the Linux root."""
    if notes and os.path.commonpath([path, notes]) == notes:
        inside = os.path.relpath(path, notes).replace("/", "\\")
        return f"C:\\users\\{wine_user}\\Documents\\Vintrel Notes\\{inside}"
    return "Z:" + path.replace("/", "\\")


def unescape(text):
    """Undoes window_texts.exe's escapes (\\\\, \\t, \\r, \\n)."""
    out = []
    chars = iter(text)
    for c in chars:
        if c == "\\":
            c = {"t": "\t", "r": "\r", "n": "\n"}.get(next(chars, ""), "\\")
        out.append(c)
    return "".join(out)


class NotesProgram:
    """One run of the program after another on the same Wine desktop."""

    def __init__(self, desktop, exe, helpers):
        self.desktop = desktop
        self.exe = exe
        self.helpers = helpers  # the folder of hold_file.exe and the other helper programs
        self.notes = os.path.join(desktop.profileDir(), "Documents", "Vintrel Notes")
        self.program = None
        self.window = None

    # ---- starting -----------------------------------------------------------

    def launch(self):
        self.program, self.window = self.desktop.launchShowing(self.exe, APP, name="VintrelNotes")

    def startOnFolder(self, files, links=None):
        """Ends whatever an earlier story left running, makes the notes folder
        hold exactly these files (name: bytes) and symbolic links (name:
        target) and starts the program."""
        self.desktop.stopPrograms()
        self.fillFolder(self.notes, files)
        for name, target in (links or {}).items():
            os.symlink(target, self.notePath(name))
            self.giveToWineUser(self.notePath(name))
        self.launch()

    def fillFolder(self, folder, files):
        if os.path.isdir(folder):
            shutil.rmtree(folder)
        os.makedirs(folder)
        self.giveToWineUser(folder)
        for name, data in files.items():
            self.putFile(os.path.join(folder, name), data)

    # ---- the window ---------------------------------------------------------

    def waitCaption(self, expected, timeout=20.0):
        def probe():
            seen = self.desktop.caption(self.window)
            return seen == expected, seen

        waitFor(f"the caption {expected!r}", probe, timeout)

    def waitCaptionWithoutBox(self, expected, timeout=20.0):
        """Waits for the caption; a box showing first fails the step with
        its text."""

        def probe():
            found = self.boxes()
            if found:
                raise StepFailed(f"a box appeared, saying {self.boxText()!r} (screenshot: "
                                 f"{self.desktop.screenshot('unexpected-box.png')})")
            seen = self.desktop.caption(self.window)
            return seen == expected, seen

        waitFor(f"the caption {expected!r}", probe, timeout)

    def clickEditor(self):
        self.desktop.click(self.window, *EDITOR_SPOT)

    def chooseListed(self, name, listed):
        """Clicks the row of `name` in the note list, which must show the
        names `listed` (in their order on the screen)."""
        rows = waitFor(f"the note list to show {len(listed)} names",
                       lambda: self.listRowsSeen(len(listed)))
        first, last = rows[listed.index(name)]
        self.desktop.click(self.window, 100, (first + last) // 2)

    def listRowsSeen(self, count):
        image = self.desktop.snapshot(self.window)
        top = image.firstBorderRow(LIST_INK_LEFT, LIST_INK_RIGHT)
        if top is None:
            return False, "no list border in the window"
        rows = image.inkRows(LIST_INK_LEFT, LIST_INK_RIGHT, top)
        return len(rows) == count, rows

    def openThroughDialog(self, name):
        self.desktop.keys(self.window, "ctrl+o")
        dialog = self.desktop.waitWindow("Open")
        self.desktop.type(dialog, name)
        self.desktop.keys(dialog, "Return")
        self.desktop.waitNoWindow("Open")

    def saveAs(self, typed, answerReplace=False):
        """File > Save As with a typed name; answerReplace says yes to the
        dialog's question whether to replace the file of that name."""
        self.desktop.keys(self.window, "alt+f")
        self.desktop.keys(self.window, "a")
        dialog = self.desktop.waitWindow("Save As")
        self.desktop.type(dialog, typed)
        self.desktop.keys(dialog, "Return")
        if answerReplace:
            self.desktop.keys(self.desktop.waitWindow(REPLACE_QUESTION_CAPTION), "y")
        self.desktop.waitNoWindow("Save As")

    def openClosePrompt(self):
        """Alt+F4 on the main window; gives the save prompt, the only other
        window captioned with the program's bare name."""
        self.desktop.keys(self.window, "alt+F4")

        def probe():
            windows = self.desktop.windows()
            prompts = [w for w, name in windows if name == APP and w != self.window]
            return bool(prompts), (prompts[0] if prompts else [name for _, name in windows])

        return waitFor(f"a save prompt captioned {APP!r}", probe)

    # ---- boxes and texts inside windows ------------------------------------

    def boxes(self, title=APP):
        """Windows with this caption besides the main one."""
        return [w for w, name in self.desktop.windows() if name == title and w != self.window]

    def waitForBox(self, title=APP):
        def probe():
            found = self.boxes(title)
            return bool(found), (found[0] if found else self.desktop.windowNames())

        return waitFor(f"a box captioned {title!r}", probe)

    def waitNoBox(self, title=APP):
        waitFor("the box to close", lambda: (not self.boxes(title), self.desktop.windowNames()))

    def windowTexts(self):
        """The visible top-level windows as (caption, [(class, text), ...]),
        read inside Wine by window_texts.exe."""
        printed = self.desktop.outputBytes(self.helper("window_texts.exe"), timeout=60)
        printed = printed.decode("utf-8")
        windows = []
        for line in printed.splitlines():
            kind, _, rest = line.partition("\t")
            if kind == "window":
                windows.append((unescape(rest), []))
            elif kind == "child" and windows:
                control, _, text = rest.partition("\t")
                windows[-1][1].append((control, unescape(text)))
        return windows

    def helper(self, name):
        return os.path.join(self.helpers, name)

    def systemMessage(self, code):
        """The system's own text for an error code, as the program shows it."""
        return self.desktop.outputBytes(self.helper("system_message.exe"), str(code),
                                        timeout=60).decode("utf-8")

    def boxText(self, title=APP):
        """The message of a box with this caption (its non-empty static
        texts); a main window of the same caption has none."""
        for name, children in self.windowTexts():
            texts = [text for control, text in children if control == "Static" and text]
            if name == title and texts:
                return "\n".join(texts)
        return None

    def editorText(self):
        """What the main window's editor holds, line ends as the editor keeps
        them (CR LF)."""
        for name, children in self.windowTexts():
            if name in (APP, MARK + APP) or name.endswith(DASH + APP):
                for control, text in children:
                    if control == "Edit":
                        return text
        raise StepFailed("no main window with an editor among the windows")

    def editorSelection(self):
        """The main window's editor's selection as (start, end), in UTF-16
        units; up to 65,535."""
        printed = self.desktop.outputBytes(self.helper("window_texts.exe"), timeout=60)
        inMain = False
        editorSeen = False
        for line in printed.decode("utf-8").splitlines():
            kind, _, rest = line.partition("\t")
            if kind == "window":
                name = unescape(rest)
                inMain = name in (APP, MARK + APP) or name.endswith(DASH + APP)
                editorSeen = False
            elif kind == "child" and inMain:
                editorSeen = rest.partition("\t")[0] == "Edit"
            elif kind == "selection" and inMain and editorSeen:
                start, _, end = rest.partition("\t")
                return int(start), int(end)
        raise StepFailed("no main window with an editor among the windows")

    # ---- files --------------------------------------------------------------

    def notePath(self, name):
        return os.path.join(self.notes, name)

    def windowsNotePath(self, name):
        return windowsPath(self.notePath(name), self.desktop.wineUser(), self.notes)

    def giveToWineUser(self, path):
        if os.geteuid() == 0:
            user = pwd.getpwnam(self.desktop.wineUser())
            os.chown(path, user.pw_uid, user.pw_gid, follow_symlinks=False)

    def putFile(self, path, data):
        with open(path, "wb") as note:
            note.write(data)
        self.giveToWineUser(path)

    def putNote(self, name, data):
        self.putFile(self.notePath(name), data)

    def expectNote(self, name, expected):
        self.expectFile(self.notePath(name), expected)

    def expectFile(self, path, expected):
        name = os.path.basename(path)

        def probe():
            try:
                with open(path, "rb") as note:
                    data = note.read()
            except OSError as error:
                return False, str(error)
            return data == expected, data

        waitFor(f"{name} to hold {expected!r}", probe, timeout=10)

    def expectFolder(self, expected, folder=None):
        seen = self.folderContents(folder)
        if seen != expected:
            raise StepFailed(f"{folder or 'the notes folder'} holds {seen!r}, expected "
                             f"{expected!r}")

    def folderContents(self, folder=None):
        """Each name in the folder with its bytes, or the reason they could
        not be read (a link to a file gone)."""
        folder = folder or self.notes
        contents = {}
        for name in sorted(os.listdir(folder)):
            try:
                with open(os.path.join(folder, name), "rb") as note:
                    contents[name] = note.read()
            except OSError as error:
                contents[name] = error.strerror
        return contents
