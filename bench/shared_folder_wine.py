#!/usr/bin/python3
"""A shared notes folder under Wine, on a virtual display of its own in a
fresh prefix:

- VintrelNotes.exe on a folder of ten notes; another program (this script,
  as a sync client: a hidden temporary file renamed into place) adds a note
  or removes it, 20 times, and each time the seconds until the list on the
  screen shows it are taken;
- the same window left alone a minute with the folder watched: the CPU time
  the program's process takes meanwhile, and the Wine server's;
- Wine's notepad left alone the same minute, as what an idle window costs
  under Wine anyway (its caret blinks, for one);
- with --burst-exe, folder_burst_bench.exe (bench/folder_burst_windows.cpp)
  on a folder of 10,000 notes, 1,000 new ones written while keys are typed,
  the folder watched and unwatched in turns (BURST_ROUNDS each), each on a
  fresh folder.

Prints:  follow <median_s> <max_s> <count>
         idle <program_cpu_s> <wineserver_cpu_s> <seconds>
         idle_notepad <notepad_cpu_s> <seconds>
         idle_before <cpu_s> <seconds>          (with --before-exe: an earlier build)
         burst <watched|unwatched> <line of the burst bench>   (each of its lines)
"""
import argparse
import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "wine"))
from e2e_note_nature import windowsProcessOf  # noqa: E402
from notes_program import NotesProgram, caption  # noqa: E402
from wine_desktop import benchDesktop, waitFor  # noqa: E402

CHANGES = 20
NOTES = 10
IDLE_SECONDS = 60
BURST_NOTES = 10000
BURST_NEW = 1000
BURST_ROUNDS = 3


def cpuSeconds(pid):
    """User and system time the process has taken."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def processOf(desktop, name):
    """The process of the desktop's prefix whose program's path ends in
    `name` (Wine shows a Windows program's path as its first argument)."""
    prefix = os.path.join(desktop.run_dir, "prefix")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                shown = cmdline.read().split(b"\0")[0].replace(b"\\", b"/")
                if not shown.lower().endswith(name.encode()):
                    continue
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if f"WINEPREFIX={prefix}".encode() in environ.read().split(b"\0"):
                    return int(pid)
        except OSError:
            continue
    return None


def namesShown(program, count):
    """Whether the list shows `count` names: rows of ink as tall as a line of
    text (the list's focus frame and its border are a pixel or two)."""
    found, rows = program.listRowsSeen(count)
    if not isinstance(rows, list):
        return found, rows
    tall = [row for row in rows if row[1] - row[0] >= 4]
    return len(tall) == count, tall


def follow(desktop, exe, before_exe):
    program = NotesProgram(desktop, exe, None)
    names = [f"note {i}.md" for i in range(NOTES)]
    program.startOnFolder({name: b"x\n" for name in names})
    program.waitCaption(caption(""))
    waitFor("the list to show the notes", lambda: namesShown(program, NOTES), 60)
    took = []
    for change in range(CHANGES):
        arriving = change % 2 == 0
        if arriving:
            temporary = program.notePath(".arriving.md.tmp")
            program.putFile(temporary, b"new\n")
            started = time.monotonic()
            os.rename(temporary, program.notePath("arrived.md"))
        else:
            started = time.monotonic()
            os.remove(program.notePath("arrived.md"))
        wanted = NOTES + 1 if arriving else NOTES
        waitFor(f"the list to show {wanted} notes", lambda: namesShown(program, wanted), 10,
                interval=0.01)
        took.append(time.monotonic() - started)
    print(f"follow {statistics.median(took):.3f} {max(took):.3f} {len(took)}")

    process = windowsProcessOf(program.program, exe)
    server = processOf(desktop, "wineserver")
    time.sleep(2)
    before = cpuSeconds(process), cpuSeconds(server) if server else 0.0
    time.sleep(IDLE_SECONDS)
    after = cpuSeconds(process), cpuSeconds(server) if server else 0.0
    print(f"idle {after[0] - before[0]:.3f} {after[1] - before[1]:.3f} {IDLE_SECONDS}")
    desktop.stopPrograms()
    if before_exe:
        earlier = NotesProgram(desktop, before_exe, None)
        earlier.startOnFolder({name: b"x\n" for name in names})
        earlier.waitCaption(caption(""))
        pid = windowsProcessOf(earlier.program, before_exe)
        time.sleep(2)
        before = cpuSeconds(pid)
        time.sleep(IDLE_SECONDS)
        print(f"idle_before {cpuSeconds(pid) - before:.3f} {IDLE_SECONDS}")
        desktop.stopPrograms()

    desktop.launch("notepad")
    waitFor("notepad's window", lambda: (any("Notepad" in name for _, name in desktop.windows()),
                                         desktop.windowNames()), 60)
    pid = processOf(desktop, "/notepad.exe")
    time.sleep(2)
    before = cpuSeconds(pid)
    time.sleep(IDLE_SECONDS)
    print(f"idle_notepad {cpuSeconds(pid) - before:.3f} {IDLE_SECONDS}")
    desktop.stopPrograms()


def burst(desktop, exe):
    folder = os.path.join(desktop.profileDir(), "Documents", "Vintrel Notes")
    for _ in range(BURST_ROUNDS):
        for mode in ("watched", "unwatched"):
            if os.path.isdir(folder):
                shutil.rmtree(folder)
            os.makedirs(folder)
            shutil.chown(folder, user=desktop.wineUser())
            for i in range(BURST_NOTES):
                with open(os.path.join(folder, f"note {i}.md"), "w") as note:
                    note.write("x\n")
            printed = desktop.output(os.path.abspath(exe), str(BURST_NEW), mode, timeout=900)
            for line in printed.splitlines():
                print(f"burst {mode} {line}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--burst-exe")
    parser.add_argument("--before-exe", help="an earlier VintrelNotes.exe, left idle as well")
    parser.add_argument("--log-dir", required=True)
    arguments = parser.parse_args()
    desktop = benchDesktop(arguments.log_dir)
    try:
        follow(desktop, os.path.abspath(arguments.exe),
               arguments.before_exe and os.path.abspath(arguments.before_exe))
        if arguments.burst_exe:
            burst(desktop, arguments.burst_exe)
    finally:
        desktop.stopPrograms()
        desktop.stop()


if __name__ == "__main__":
    main()
