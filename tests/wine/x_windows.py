"""What the virtual display shows, read over one X connection of the
harness's own: the windows with a caption, one window's caption, its size.

The harness polls these every tenth of a second while it waits; asked of
xdotool, each poll cost a process per window (some 4,000 in a run, about
35 s of CPU). Input still goes through xdotool. Window ids are given as
xdotool prints them, in decimal, so either can be handed to the other or to
xprop and import.
"""

from Xlib import X, display, error


class XWindows:
    def __init__(self, display_name):
        self.display = display.Display(display_name)
        self.root = self.display.screen().root
        self.net_wm_name = self.display.intern_atom("_NET_WM_NAME")
        self.utf8_string = self.display.intern_atom("UTF8_STRING")

    def close(self):
        self.display.close()

    def captioned(self, viewable_only=True):
        """(id, caption) of each window with a caption, mapped and viewable
        unless told otherwise, every depth, in the order of the X server's
        tree as xdotool's search gives them."""
        found = []
        for window in self._below(self.root):
            try:
                name = self._caption(window)
                if not name:
                    continue
                if viewable_only and window.get_attributes().map_state != X.IsViewable:
                    continue
            except error.XError:
                continue  # gone meanwhile
            found.append((str(window.id), name))
        return found

    def caption(self, window_id):
        """The window's caption: its _NET_WM_NAME, else its WM_NAME; "" for a
        window without one or gone."""
        try:
            return self._caption(self.display.create_resource_object("window", int(window_id)))
        except error.XError:
            return ""

    def geometry(self, window_id):
        """(x, y, width, height): its place on the screen and its size."""
        window = self.display.create_resource_object("window", int(window_id))
        size = window.get_geometry()
        place = window.translate_coords(self.root, 0, 0)
        # translate_coords gives the root's origin in the window's terms.
        return -place.x, -place.y, size.width, size.height

    def _caption(self, window):
        text = window.get_full_text_property(self.net_wm_name, self.utf8_string)
        if text is None:
            text = window.get_wm_name()
        return text or ""

    def _below(self, window):
        try:
            children = window.query_tree().children
        except error.XError:
            return
        for child in children:
            yield child
            yield from self._below(child)
