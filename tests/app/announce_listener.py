#!/usr/bin/python3
"""Listens on the accessibility bus for what the panel gives a screen reader to speak.

   announce_listener.py SECONDS READY_FILE ROLE|NAME...

Writes READY_FILE once it listens, then collects every object that becomes showing. Ends with
0 as soon as an object of each ROLE (as AT-SPI names roles: "notification", "alert") and NAME
became showing in the application "quorvane-panel", in the given order; prints what it saw and
ends with 1 when SECONDS pass first.
"""
import sys

import pyatspi
from gi.repository import GLib

seconds = float(sys.argv[1])
ready_file = sys.argv[2]
expected = [tuple(item.split("|", 1)) for item in sys.argv[3:]]
seen = []


def application_of(source):
    try:
        app = source.getApplication()
        return app.name if app is not None else ""
    except Exception:  # an object gone before it was asked
        return ""


def on_showing(event):
    if event.detail1 != 1:
        return
    source = event.source
    try:
        role = source.getRoleName()
        name = source.name
    except Exception:
        return
    seen.append((application_of(source), role, name))
    if matched() == len(expected):
        pyatspi.Registry.stop()


def matched():
    """How many of the expected objects became showing in the panel, in order."""
    count = 0
    for app, role, name in seen:
        if count < len(expected) and app == "quorvane-panel" and (role, name) == expected[count]:
            count += 1
    return count


def give_up():
    pyatspi.Registry.stop()
    return False


pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
# As a screen reader does: the name changes keep the local copy of each name up to date.
pyatspi.Registry.registerEventListener(lambda event: None, "object:property-change:accessible-name")
GLib.timeout_add(int(seconds * 1000), give_up)
GLib.idle_add(lambda: open(ready_file, "w").close() or False)
pyatspi.Registry.start()

if matched() == len(expected):
    sys.exit(0)
print("expected, in order (role, name):", expected)
print("objects that became showing (application, role, name):")
for entry in seen:
    print("  ", entry)
sys.exit(1)
