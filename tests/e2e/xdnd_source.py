"""A small drag source for files on an X server (python3-xlib): it speaks the
XDND protocol (version 3) as a file manager does, offering the files as
text/uri-list from the XdndSelection it owns.

The target is the deepest window under the pointer that declares XdndAware.
A plug-in's editor is its own X window embedded into the host's window, and
it declares itself there; the host's top-level window only holds it."""

import select
import time
import urllib.parse

from Xlib import X, display
from Xlib.protocol import event

XDND_VERSION = 3


class DragSource:
    def __init__(self, files):
        self.display = display.Display()
        self.root = self.display.screen().root
        self.window = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.uris = "".join("file://" + urllib.parse.quote(f) + "\r\n" for f in files).encode()
        self.target = None
        self.accepted = None          # the last XdndStatus: did the target accept?
        self.selection_requests = 0   # how often the target asked for the files
        self.finished = False
        self.window.set_selection_owner(self.atom("XdndSelection"), X.CurrentTime)
        self.display.flush()

    def atom(self, name):
        return self.display.intern_atom(name)

    def close(self):
        self.window.destroy()
        self.display.close()

    # --- Finding the target ------------------------------------------------------

    def target_at(self, x, y):
        """The deepest XdndAware window that holds the root position (x, y)."""
        aware, window, found = self.atom("XdndAware"), self.root, None
        while True:
            child = window.translate_coords(self.root, x, y).child
            if not child:
                return found
            window = child
            if window.get_full_property(aware, X.AnyPropertyType) is not None:
                found = window

    # --- Messages --------------------------------------------------------------------

    def send(self, kind, data):
        message = event.ClientMessage(window=self.target, client_type=self.atom(kind),
                                      data=(32, [self.window.id] + data))
        self.target.send_event(message, event_mask=0)
        self.display.flush()

    def enter(self, x, y):
        self.target = self.target_at(x, y)
        if self.target is None:
            raise RuntimeError(f"no window takes drops at {x},{y}")
        self.send("XdndEnter", [XDND_VERSION << 24, self.atom("text/uri-list"), 0, 0])
        self.move(x, y)

    def move(self, x, y):
        self.send("XdndPosition", [0, (x << 16) | y, X.CurrentTime, self.atom("XdndActionCopy")])

    def drop(self):
        self.send("XdndDrop", [0, X.CurrentTime, 0, 0])

    def leave(self):
        self.send("XdndLeave", [0, 0, 0, 0])

    # --- Answering the target ----------------------------------------------------------

    def pump(self, seconds, until=lambda: False):
        """Answers the target's requests for `seconds` or until `until()` holds."""
        end = time.monotonic() + seconds
        while not until() and time.monotonic() < end:
            if not self.display.pending_events():
                select.select([self.display.fileno()], [], [], 0.05)
                if not self.display.pending_events():
                    continue
            self.handle(self.display.next_event())
        return until()

    def handle(self, e):
        if e.type == X.SelectionRequest:
            self.selection_requests += 1
            requestor = e.requestor
            requestor.change_property(e.property, e.target, 8, self.uris)
            reply = event.SelectionNotify(time=e.time, requestor=requestor, selection=e.selection,
                                          target=e.target, property=e.property)
            requestor.send_event(reply, event_mask=0)
            self.display.flush()
        elif e.type == X.ClientMessage:
            kind = self.display.get_atom_name(e.client_type)
            if kind == "XdndStatus":
                self.accepted = bool(e.data[1][1] & 1)
            elif kind == "XdndFinished":
                self.finished = True
