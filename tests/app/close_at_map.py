#!/usr/bin/python3
"""Waits for the panel's window to be mapped and asks the window manager's way to close it at
once: polls every 10 ms for a viewable top-level window titled "QUORVANE V1.0" and sends it
WM_DELETE_WINDOW the moment it is found. Exits 0 once sent, 1 when no such window showed within
the time given (seconds, first argument)."""

import sys
import time

from Xlib import X, display
from Xlib.error import XError
from Xlib.protocol import event

TITLE = "QUORVANE V1.0"


def titled(d, w):
    try:
        name = w.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
        if name is not None:
            return name.value.decode("utf-8", "replace")
        return w.get_wm_name()
    except XError:
        return None


def find(d):
    try:
        children = d.screen().root.query_tree().children
    except XError:
        return None
    for w in children:
        try:
            if w.get_attributes().map_state != X.IsViewable:
                continue
        except XError:
            continue
        if titled(d, w) == TITLE:
            return w
    return None


def main():
    limit = float(sys.argv[1]) if len(sys.argv) > 1 else 20.0
    d = display.Display()
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    end = time.monotonic() + limit
    while time.monotonic() < end:
        w = find(d)
        if w is not None:
            message = event.ClientMessage(window=w, client_type=protocols,
                                          data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            w.send_event(message, event_mask=X.NoEventMask)
            d.flush()
            d.sync()
            return 0
        time.sleep(0.01)
    return 1


if __name__ == "__main__":
    sys.exit(main())
