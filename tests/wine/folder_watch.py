"""Watching a folder while the program writes into it, with the Python
standard library alone: the kernel's own record of every name made, moved,
deleted or written (inotify, through libc), and a thread reading one file's
bytes over and over, as another program might at any instant."""

import ctypes
import ctypes.util
import os
import select
import struct
import threading
import time

IN_MODIFY = 0x002
IN_ATTRIB = 0x004
IN_CLOSE_WRITE = 0x008
IN_MOVED_FROM = 0x040
IN_MOVED_TO = 0x080
IN_CREATE = 0x100
IN_DELETE = 0x200
IN_Q_OVERFLOW = 0x4000
IN_NONBLOCK = os.O_NONBLOCK
IN_CLOEXEC = os.O_CLOEXEC

# Opening and reading are left out: the reading thread does that all the time.
WATCHED = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | \
    IN_DELETE
EVENT_NAMES = {IN_MODIFY: "modify", IN_ATTRIB: "attrib", IN_CLOSE_WRITE: "close-write",
               IN_MOVED_FROM: "moved-from", IN_MOVED_TO: "moved-to", IN_CREATE: "create",
               IN_DELETE: "delete", IN_Q_OVERFLOW: "overflow"}
EVENT_HEADER = struct.Struct("iIII")  # wd, mask, cookie, length of the name
POLL_MS = 100


def eventWords(mask):
    return [word for bit, word in EVENT_NAMES.items() if mask & bit]


class FolderEvents:
    """The names one folder's events touched, in order, as (moment, words,
    name) triples, from start() to stop()."""

    def __init__(self, folder):
        self.folder = folder
        self.events = []
        self.overflowed = False
        self._libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
        self._fd = -1
        self._stopping = threading.Event()
        self._thread = None
        self._armed = None  # (reached, act, done) of whenSeen

    def whenSeen(self, reached, act):
        """Runs act() once, on the reading thread, as soon as reached(events)
        holds: nothing else is waited for between the event and the act, so
        it lands within the same few microseconds however quick the writer.
        Gives a threading.Event set once act() has run."""
        done = threading.Event()
        self._armed = (reached, act, done)
        return done

    def start(self):
        self._fd = self._libc.inotify_init1(IN_NONBLOCK | IN_CLOEXEC)
        if self._fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if self._libc.inotify_add_watch(self._fd, os.fsencode(self.folder), WATCHED) < 0:
            error = ctypes.get_errno()
            os.close(self._fd)
            raise OSError(error, f"inotify_add_watch {self.folder}")
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        """Stops once every event up to now is read; gives the events."""
        if self._thread:
            self._stopping.set()
            self._thread.join()
            self._thread = None
            os.close(self._fd)
        return self.events

    def _read(self):
        poller = select.poll()
        poller.register(self._fd, select.POLLIN)
        while True:
            # Drained once more after the stop: events already queued count.
            stopping = self._stopping.is_set()
            if poller.poll(0 if stopping else POLL_MS):
                self._take(os.read(self._fd, 1 << 16))
                continue
            if stopping:
                return

    def _take(self, data):
        moment = time.monotonic()
        offset = 0
        while offset < len(data):
            _, mask, _, length = EVENT_HEADER.unpack_from(data, offset)
            offset += EVENT_HEADER.size
            name = data[offset:offset + length].rstrip(b"\0").decode("utf-8", "replace")
            offset += length
            if mask & IN_Q_OVERFLOW:
                self.overflowed = True
            self.events.append((moment, eventWords(mask), name))
            if self._armed and self._armed[0](self.events):
                _, act, done = self._armed
                self._armed = None
                act()
                done.set()

    def touching(self, name, words):
        """The events on this name with any of these words."""
        return [event for event in self.events if event[2] == name and set(event[1]) & set(words)]


class FileReader:
    """A thread reading one file whole as fast as it may, keeping what it saw
    that `acceptable(bytes)` refused: the file missing, or bytes no writer
    ever meant it to hold."""

    def __init__(self, path, acceptable, pause=0.0002):
        self.path = path
        self.acceptable = acceptable
        self.pause = pause  # short, but leaves the program and Wine their share of the cores
        self.reads = 0
        self.missing = 0
        self.refused = []  # (read number, bytes), the first few only
        self.refusedCount = 0
        self._stopping = threading.Event()
        self._thread = None

    def start(self):
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._stopping.set()
        self._thread.join()
        return self

    def _run(self):
        while not self._stopping.is_set():
            self.reads += 1
            try:
                with open(self.path, "rb") as file:
                    data = file.read()
            except FileNotFoundError:
                self.missing += 1
            else:
                if not self.acceptable(data):
                    self.refusedCount += 1
                    if len(self.refused) < 3:
                        self.refused.append((self.reads, data))
            time.sleep(self.pause)
