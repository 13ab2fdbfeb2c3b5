#!/usr/bin/python3
"""Opening and saving a large note under Wine, for VintrelNotes.exe and for
Wine's own notepad driven by the same keys, in alternating rounds of one run;
then where the program's time goes, from open_save_parts_bench.exe run in the
same prefix on the same notes.

A round starts the program, presses Ctrl+O, types the note's full path into
the Open dialog and presses Return: opening is timed from Return to the
caption naming the note, and of that, from Return to the dialog gone. Then it
types one character at the start and presses Ctrl+S: saving is timed to the
caption losing its unsaved mark (ours), or to the file on disk holding the new
text (notepad, whose caption has no mark). Each note holds 57-byte lines with
LF line ends, as the program writes them.

Prints tab-separated lines; times in seconds are medians of the rounds:
  open    <MB>  <ours_s>  <notepad_s>
  dialog  <MB>  <ours_s>  <notepad_s>
  save    <MB>  <ours_s>  <notepad_s>
  save_before <MB> <ours_s> <before_s>   (with --before-exe)
  parts   <MB>  <a line of open_save_parts_bench.exe>
"""
import argparse
import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "wine"))
from wine_desktop import StepFailed, benchDesktop, waitFor  # noqa: E402

LINE = "The quick brown fox jumps over the lazy dog, line {:06d}\n"
TYPED = "x"
# A 5 MB note takes several seconds into Wine's editor on a quiet machine;
# these machines are shared.
SLOW = 300.0


def noteText(megabytes):
    lines = megabytes * 2**20 // len(LINE.format(0))
    return "".join(LINE.format(i) for i in range(lines)).encode("ascii")


class Ours:
    start_caption = "Vintrel Notes"

    def __init__(self, exe, name="VintrelNotes"):
        self.exe = exe
        self.name = name

    def launch(self, desktop):
        return desktop.launch(self.exe, name=self.name)

    def caption(self, note, modified=False):
        return ("\u25cf " if modified else "") + note + " \u2014 Vintrel Notes"

    def waitTyped(self, spy, note, since):
        spy.waitCaption(self.caption(note.name, modified=True), since)

    def waitSaved(self, spy, note, since):
        return spy.waitCaption(self.caption(note.name), since, SLOW)


class Notepad:
    name = "notepad"
    start_caption = "Untitled - Notepad"

    def launch(self, desktop):
        return desktop.launch("notepad")

    def caption(self, note):
        return f"{note} - Notepad"

    def waitTyped(self, spy, note, since):
        pass  # nothing shows it; Ctrl+S queues behind the character anyway

    def waitSaved(self, spy, note, since):
        # Its caption has no unsaved mark: the file itself tells, looked at
        # often, as a look is one stat call.
        waitFor(f"{note.name} saved by notepad", lambda: fileHolds(note.path, note.saved),
                SLOW, 0.005)
        return time.monotonic()


def fileHolds(path, expected):
    try:
        # The size first: it spares reading megabytes on every look.
        if os.path.getsize(path) != len(expected):
            return False, "a file of another size"
        with open(path, "rb") as written:
            return written.read() == expected, "other bytes"
    except OSError as error:
        return False, str(error)


class Note:
    """One large note in the notes folder, put back as it was before each round."""

    def __init__(self, desktop, megabytes):
        self.desktop = desktop
        self.folder = os.path.join(desktop.profileDir(), "Documents", "Vintrel Notes")
        self.name = f"large {megabytes} MB.md"
        self.path = os.path.join(self.folder, self.name)
        self.windows_path = (f"C:\\users\\{desktop.wineUser()}\\Documents\\Vintrel Notes\\"
                             f"{self.name}")
        self.text = noteText(megabytes)
        self.saved = TYPED.encode("ascii") + self.text

    def restore(self):
        os.makedirs(self.folder, exist_ok=True)
        with open(self.path, "wb") as note:
            note.write(self.text)
        # The program saves by replacing the file, so the Wine user needs
        # the folder as well as the note.
        user = self.desktop.wineUser()
        for path in (self.folder, self.path):
            shutil.chown(path, user=user)


def timeRound(desktop, program, note):
    """(open, of which the dialog, save) in seconds for one start of a program."""
    note.restore()
    started = program.launch(desktop)
    try:
        window = desktop.waitWindow(program.start_caption, timeout=60)
        captions = desktop.captionSpy(window)
        desktop.keys(window, "ctrl+o")
        dialog = desktop.captionSpy(desktop.waitWindow("Open"))
        desktop.type(dialog.window, note.windows_path)
        pressed = desktop.pressTimed(dialog.window, "Return")
        dialog_s = dialog.waitGone(SLOW) - pressed
        open_s = captions.waitCaption(program.caption(note.name), pressed, SLOW) - pressed

        desktop.keys(window, "ctrl+Home")
        typed = time.monotonic()
        desktop.type(window, TYPED)
        program.waitTyped(captions, note, typed)
        pressed = desktop.pressTimed(window, "ctrl+s")
        save_s = program.waitSaved(captions, note, pressed) - pressed
        # Ours writes first and then clears the mark; the file must agree.
        waitFor(f"{note.name} to hold the typed character",
                lambda: fileHolds(note.path, note.saved), 10)

        desktop.keys(window, "alt+F4")
        started.waitExit(timeout=60)
        captions.stop()
    finally:
        started.stop()
    return open_s, dialog_s, save_s


def timeRoundRetried(desktop, program, note):
    """A round, run again once when a step failed: on this shared machine
    Wine now and then misses a key or a deadline."""
    try:
        return timeRound(desktop, program, note)
    except StepFailed as failure:
        print(f"a round of {program.name} failed, run again: {failure}", file=sys.stderr)
        return timeRound(desktop, program, note)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--parts-exe", required=True)
    parser.add_argument("--log-dir", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--sizes", type=int, nargs="+", default=[1, 5], help="in MB")
    parser.add_argument("--before-exe", help="an earlier VintrelNotes.exe, timed in the same "
                        "rounds: save_before <MB> <ours_s> <before_s>")
    arguments = parser.parse_args()
    programs = [Ours(os.path.abspath(arguments.exe)), Notepad()]
    if arguments.before_exe:
        programs.append(Ours(os.path.abspath(arguments.before_exe), "before"))
    desktop = benchDesktop(arguments.log_dir, "xprop", "stdbuf")
    try:
        for megabytes in arguments.sizes:
            note = Note(desktop, megabytes)
            times = {program.name: [] for program in programs}
            # One round of each first, not counted: Wine loads its libraries
            # and the note into the page cache, which neither program should
            # be charged for.
            for round_ in range(arguments.rounds + 1):
                for program in programs:
                    measured = timeRoundRetried(desktop, program, note)
                    if round_ > 0:
                        times[program.name].append(measured)
            def median(program, index):
                return statistics.median(t[index] for t in times[program.name])

            for index, what in enumerate(("open", "dialog", "save")):
                ours, notepad = median(programs[0], index), median(programs[1], index)
                print(f"{what}\t{megabytes}\t{ours:.4f}\t{notepad:.4f}", flush=True)
            if arguments.before_exe:
                print(f"save_before\t{megabytes}\t{median(programs[0], 2):.4f}\t"
                      f"{median(programs[2], 2):.4f}", flush=True)
            note.restore()
            for line in desktop.output(os.path.abspath(arguments.parts_exe),
                                       note.windows_path).splitlines():
                print(f"parts\t{megabytes}\t{line}", flush=True)
    except StepFailed as failure:
        desktop.screenshot("failure.png")
        sys.exit(f"open/save bench: {failure} (screenshot in {arguments.log_dir})")
    finally:
        desktop.stop()


if __name__ == "__main__":
    main()
