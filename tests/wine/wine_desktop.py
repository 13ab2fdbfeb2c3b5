"""A Windows program under Wine on a virtual X display, driven like a user.

The desktop has no window manager, so every top-level window is an X window
named by its caption, and the X window of a main window covers its menu bar
and client area (Wine draws no frame or title bar there). Keyboard input goes
to the X window under the pointer (there is no focus owner), and Wine hands it
on to its own active window: that is why every key press first moves the
pointer into the window meant.

Everything started here is stopped here, by process id: a program by a
SIGKILL to its Windows process, Wine's own processes (its server, services
and desktop) with `wineserver -k` for this desktop's prefix alone when the
desktop is taken down or a program does not end otherwise.
"""

import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_EXEC = os.path.join(REPO, "scripts", "wine-exec")


class StepFailed(Exception):
    """A step of a case did not see what it waited for."""


def waitFor(what, probe, timeout=20.0, interval=0.1):
    """Calls probe() until it answers (True, seen); fails telling what was
    awaited and what was last seen."""
    deadline = time.monotonic() + timeout
    seen = None
    while True:
        ok, seen = probe()
        if ok:
            return seen
        if time.monotonic() >= deadline:
            raise StepFailed(f"waited {timeout:g} s for {what}; saw {seen!r}")
        time.sleep(interval)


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


class Program:
    """One started Windows program: its process, as seen from Linux."""

    def __init__(self, desktop, process, name):
        self.desktop = desktop
        self.process = process
        self.name = name

    def running(self):
        return self.process.poll() is None

    def waitExit(self, timeout=20.0):
        """Waits for the program to end and gives its exit status."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise StepFailed(
                f"waited {timeout:g} s for {self.name} to end; it still runs, windows: "
                f"{self.desktop.windowNames()}"
            ) from None

    def windowsProcesses(self):
        """The Linux processes at the end of the chain the harness started
        (wine-exec's shell and, as root, runuser): the Windows program's own.
        Wine starts its services and desktop detached, so they are not below
        it."""
        children = childrenOf()
        below = list(children.get(self.process.pid, []))
        leaves = []
        while below:
            pid = below.pop()
            if pid in children:
                below.extend(children[pid])
            else:
                leaves.append(pid)
        return leaves

    def stop(self):
        """Ends the program for good, as a crash would: its Windows process
        killed, Wine's own processes left for the next program, which then
        starts in a fraction of the time a fresh Wine server takes. A program
        not found or not ending so is ended with every Wine process of the
        prefix."""
        if not self.running():
            return
        leaves = self.windowsProcesses()
        for pid in leaves:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass  # ended meanwhile
        if leaves:
            try:
                self.process.wait(timeout=10)
                return
            except subprocess.TimeoutExpired:
                pass
        self.desktop.killWine()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Desktop:
    """A fresh Wine prefix (with the font replacements users get, see
    scripts/wine-fonts) and an X display of its own."""

    def __init__(self, log_dir, width=1280, height=1024):
        self.log_dir = os.path.abspath(log_dir)
        os.makedirs(self.log_dir, exist_ok=True)
        self.size = (width, height)
        self.run_dir = None
        self.display = None
        self.xvfb = None
        self.x = None  # the harness's own connection to the display
        self.programs = []
        self.spies = []
        self.timings = {}
        self.warnings = []  # the WARN lines of launchShowing
        # Every xdotool call with its duration, to see where a slow or failed
        # step spent its time.
        self.trace = open(os.path.join(self.log_dir, "xdotool.log"), "w", buffering=1)

    # ---- life cycle -------------------------------------------------------

    def start(self):
        """Makes the prefix and starts the display; on failure undoes both."""
        try:
            self.run_dir = tempfile.mkdtemp(prefix="vn-e2e.")
            started = time.monotonic()
            self._run([WINE_EXEC, "--setup", self.run_dir], timeout=180)
            self.timings["prefix"] = time.monotonic() - started
            self._startXvfb()
            from x_windows import XWindows  # here, so a missing Xlib is named first
            self.x = XWindows(self.display)
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        for spy in self.spies:
            spy.stop()
        self.stopPrograms()
        if self.run_dir:
            self._run([WINE_EXEC, "--teardown", self.run_dir], timeout=60, check=False)
            self.run_dir = None
        if self.x:
            self.x.close()
            self.x = None
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()

    def _startXvfb(self):
        # -displayfd lets the server pick a free display number itself, so
        # parallel runs never race for one.
        read_end, write_end = os.pipe()
        width, height = self.size
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-ac", "-nolisten", "tcp",
             "-screen", "0", f"{width}x{height}x24"],
            pass_fds=(write_end,),
            stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.log_dir, "xvfb.log"), "w"),
        )
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise StepFailed("Xvfb started but named no display; see xvfb.log")
        self.display = ":" + number

    def _env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env["VN_WINE_RUN_DIR"] = self.run_dir
        return env

    def _run(self, argv, timeout=30, check=True, text=True):
        result = subprocess.run(argv, env=self._env() if self.display else None,
                                capture_output=True, text=text, timeout=timeout)
        if check and result.returncode != 0:
            stderr = result.stderr if text else result.stderr.decode(errors="replace")
            raise StepFailed(f"{' '.join(argv)} exited {result.returncode}: "
                             f"{stderr.strip()[-2000:]}")
        return result.stdout

    # ---- Wine -------------------------------------------------------------

    def launch(self, program, *args, name=None):
        """Starts a Windows program (an exe path or a builtin such as notepad)."""
        name = name or os.path.basename(program)
        log = open(os.path.join(self.log_dir, f"{name}.log"), "a")
        # The run folder belongs to the Wine user, so the program may use its
        # working directory.
        process = subprocess.Popen([WINE_EXEC, program, *args], env=self._env(),
                                   cwd=self.run_dir, stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=subprocess.STDOUT)
        started = Program(self, process, name)
        self.programs.append(started)
        return started

    def launchShowing(self, program, caption, timeout=60.0, name=None):
        """Starts a program and waits for its window captioned `caption`;
        gives (the Program, the window).

        Under a fully loaded machine Wine has been seen, a few starts in some
        hundreds, to leave a started program without any window for minutes
        (its wine-exec still running, nothing printed). Such a start, one
        that added no window at all, is looked at (the Wine user's processes,
        every window mapped or not, a screenshot), reported in a line
        beginning "WARN" that the run counts, ended with all of Wine, and
        made once more; a second one fails the step, and so does a start
        that showed some other window."""
        before = self.windowNames()
        started = self.launch(program, name=name)
        try:
            return started, self.waitWindow(caption, timeout=timeout)
        except StepFailed as failure:
            if self.windowNames() != before:
                raise
            self.warnings.append(f"WARN {started.name} showed no window in {timeout:g} s "
                                 f"({failure}); started again. {self.startState()}")
            print(self.warnings[-1], flush=True)
        self.stopPrograms()
        self.killWine()  # the second start on a fresh Wine server
        started = self.launch(program, name=name)
        return started, self.waitWindow(caption, timeout=timeout)

    def startState(self):
        """What the Wine user's processes are doing, every window mapped or
        not, and a screenshot, in one line."""
        processes = self._run(["ps", "-u", self.wineUser(), "-o",
                               "pid=,stat=,wchan:24=,etime=,args="], check=False)
        names = [name for _, name in self.x.captioned(viewable_only=False)]
        shot = self.screenshot(f"no-window-{len(self.warnings)}.png")
        lines = " | ".join(" ".join(line.split())[:160] for line in processes.splitlines())
        return f"Processes: {lines}. Windows, mapped or not: {names}. Screenshot: {shot}"

    def output(self, program, *args, timeout=600):
        """Runs a Windows console program to its end; gives what it printed."""
        return self._run([WINE_EXEC, program, *args], timeout=timeout)

    def outputBytes(self, program, *args, timeout=600):
        """Runs a Windows console program to its end; gives the bytes it
        printed, undecoded."""
        return self._run([WINE_EXEC, program, *args], timeout=timeout, text=False)

    def stopPrograms(self):
        """Ends every program started here that still runs."""
        for program in self.programs:
            program.stop()

    def killWine(self):
        """Ends every Wine process of this prefix (and only of this prefix)."""
        self._run([WINE_EXEC, "--kill", self.run_dir], timeout=30, check=False)

    def wineUser(self):
        return self._run([WINE_EXEC, "--user"]).strip()

    def profileDir(self):
        return os.path.join(self.run_dir, "prefix", "drive_c", "users", self.wineUser())

    # ---- X: windows, pointer, keys ----------------------------------------

    def xdotool(self, *args, check=True):
        started = time.monotonic()
        result = subprocess.run(["xdotool", *args], env=self._env(), capture_output=True,
                                timeout=20)
        self.trace.write(f"{time.monotonic() - started:6.2f} s  xdotool {' '.join(args)}\n")
        if check and result.returncode != 0:
            raise StepFailed(f"xdotool {' '.join(args)} exited {result.returncode}: "
                             f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode("utf-8", errors="replace")

    def windows(self):
        """The mapped windows with a caption, as (id, caption) pairs."""
        return self.x.captioned()

    def caption(self, window):
        """The window's caption; "" once it is gone."""
        return self.x.caption(window)

    def windowNames(self):
        return [name for _, name in self.windows()]

    def waitWindow(self, caption, timeout=20.0):
        """Waits for a mapped window with exactly this caption; gives its id."""

        def probe():
            windows = self.windows()
            for window, name in windows:
                if name == caption:
                    return True, window
            return False, [name for _, name in windows]

        return waitFor(f"a window captioned {caption!r}", probe, timeout)

    def captionSpy(self, window):
        """Starts watching the window's captions (see CaptionSpy)."""
        spy = CaptionSpy(self, window)
        self.spies.append(spy)
        return spy

    def waitNoWindow(self, caption, timeout=20.0):
        def probe():
            names = self.windowNames()
            return caption not in names, names

        waitFor(f"no window captioned {caption!r}", probe, timeout)

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        return self.x.geometry(window)

    def pointAt(self, window, x, y):
        """Moves the pointer to (x, y) inside the window."""
        self.xdotool("mousemove", "--window", window, str(x), str(y))

    def click(self, window, x, y):
        self.pointAt(window, x, y)
        self.xdotool("click", "1")

    def keys(self, window, *keys):
        """Presses key chords (xdotool names, e.g. ctrl+s) with the pointer
        resting in the middle of the window."""
        self._pointIntoWindow(window)
        self.xdotool("key", "--delay", "40", *keys)

    def pressTimed(self, window, key):
        """Presses one key chord in the window; gives the moment just before
        the press, once the pointer is in place."""
        self._pointIntoWindow(window)
        pressed = time.monotonic()
        self.xdotool("key", key)
        return pressed

    def type(self, window, text):
        self._pointIntoWindow(window)
        self.xdotool("type", "--delay", "40", text)

    def _pointIntoWindow(self, window):
        _, _, width, height = self.geometry(window)
        self.pointAt(window, width // 2, height // 2)

    def snapshot(self, window):
        """The window's pixels as they are on the screen now."""
        result = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"],
                                env=self._env(), capture_output=True, timeout=30)
        if result.returncode != 0:
            raise StepFailed(f"import -window {window} exited {result.returncode}: "
                             f"{result.stderr.decode(errors='replace').strip()}")
        return Image.fromPpm(result.stdout)

    def screenshot(self, name):
        """Saves the whole screen as PNG in the log folder; gives the path."""
        path = os.path.join(self.log_dir, name)
        result = subprocess.run(["import", "-window", "root", path], env=self._env(),
                                capture_output=True, timeout=30)
        if result.returncode != 0:
            raise StepFailed(f"import -window root exited {result.returncode}: "
                             f"{result.stderr.decode(errors='replace').strip()}")
        return path


class CaptionSpy:
    """Every caption one window shows, with the moment the X server told of
    it: no polling, so a timed step is neither slowed nor blurred by it. The
    window's end is seen too (xprop ends when its window is destroyed)."""

    def __init__(self, desktop, window):
        env = desktop._env()
        env["LC_ALL"] = "C.UTF-8"  # captions as UTF-8, not escaped
        # xprop prints one line per change; stdbuf makes it pass each on at once.
        self.process = subprocess.Popen(
            ["stdbuf", "-oL", "xprop", "-spy", "-id", window, "-notype", "_NET_WM_NAME"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            encoding="utf-8", errors="replace")
        self.window = window
        self.seen = []  # (moment, caption)
        self.ended = None  # the moment the window was gone
        self.news = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            moment = time.monotonic()
            _, _, value = line.rstrip("\n").partition(" = ")
            caption = value[1:-1].replace('\\"', '"').replace("\\\\", "\\")
            with self.news:
                self.seen.append((moment, caption))
                self.news.notify_all()
        with self.news:
            self.ended = time.monotonic()
            self.news.notify_all()

    def _wait(self, what, found, timeout):
        deadline = time.monotonic() + timeout
        with self.news:
            while True:
                moment = found()
                if moment is not None:
                    return moment
                left = deadline - time.monotonic()
                if left <= 0:
                    raise StepFailed(f"waited {timeout:g} s for {what}; saw "
                                     f"{[caption for _, caption in self.seen[-3:]]!r}")
                self.news.wait(left)

    def waitCaption(self, caption, since, timeout=20.0):
        """The first moment after `since` the window showed this caption."""
        return self._wait(f"the caption {caption!r}", lambda: next(
            (moment for moment, seen in self.seen if moment >= since and seen == caption), None),
            timeout)

    def waitGone(self, timeout=20.0):
        """The moment the window was destroyed."""
        return self._wait(f"window {self.window} to be gone", lambda: self.ended, timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(timeout=10)


class Image:
    """An RGB picture with just enough reading to find text on a control."""

    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels

    @staticmethod
    def fromPpm(data):
        header = []
        position = 0
        # P6, width, height and maximum value, separated by white space.
        while len(header) < 4:
            while data[position:position + 1].isspace():
                position += 1
            end = position
            while not data[end:end + 1].isspace():
                end += 1
            header.append(data[position:end])
            position = end
        if header[0] != b"P6" or header[3] != b"255":
            raise StepFailed(f"unexpected picture header {header!r}")
        width, height = int(header[1]), int(header[2])
        return Image(width, height, data[position + 1:position + 1 + width * height * 3])

    def isInk(self, x, y):
        """Text, lines and highlights, as against a light background."""
        offset = (y * self.width + x) * 3
        return sum(self.pixels[offset:offset + 3]) < 3 * 160

    def inkRows(self, left, right, top=0):
        """Runs of rows (first, last) holding ink between columns left and
        right, from row top down; rows inked across almost the whole width
        (borders) end a run and belong to none."""
        runs = []
        start = None
        width = right - left
        for y in range(top, self.height):
            ink = sum(1 for x in range(left, right) if self.isInk(x, y))
            if 0 < ink < 0.9 * width:
                if start is None:
                    start = y
                continue
            if start is not None:
                runs.append((start, y - 1))
                start = None
        if start is not None:
            runs.append((start, self.height - 1))
        return runs

    def inkLines(self, left, right, top=0):
        """Lines of text (first row, last row) between columns left and right,
        from row top down: runs of inked rows (see inkRows) at most three
        blank rows apart make one line, as the dot of an i and its stem do."""
        lines = []
        for first, last in self.inkRows(left, right, top):
            if lines and first - lines[-1][1] <= 4:
                lines[-1] = (lines[-1][0], last)
            else:
                lines.append((first, last))
        return lines

    def inkWidth(self, left, right, first, last):
        """Columns from the leftmost to the rightmost holding ink between
        columns left and right in rows first to last (0 for none)."""
        inked = [x for x in range(left, right)
                 if any(self.isInk(x, y) for y in range(first, last + 1))]
        return inked[-1] - inked[0] + 1 if inked else 0

    def firstBorderRow(self, left, right):
        """The first row inked across (nearly) the whole width, or None."""
        for y in range(self.height):
            if sum(1 for x in range(left, right) if self.isInk(x, y)) >= 0.9 * (right - left):
                return y
        return None


def requireTools():
    """Names the tools this harness needs that are missing."""
    missing = [tool for tool in ("Xvfb", "xdotool", "import", "wine", "runuser")
               if shutil.which(tool) is None]
    if importlib.util.find_spec("Xlib") is None:
        missing.append("python3-xlib")
    return missing


def benchDesktop(log_dir, *tools):
    """A started desktop for a bench; a bench that lacks the harness's tools,
    or the further `tools` it names, ends at once, naming them."""
    missing = requireTools() + [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        sys.exit(f"missing tools: {' '.join(missing)}")
    return Desktop(log_dir).start()
