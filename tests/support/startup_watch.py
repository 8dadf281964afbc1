#!/usr/bin/python3
"""Prints, one a line, the startup-notification messages sent on the X display
(the launch feedback's "new:", "change:" and "remove:"), and "map WINDOW" when a
top-level window is mapped, in the order they come, for SECONDS; each line starts
with the time it came, in seconds.

usage: startup_watch.py SECONDS
"""
import sys
import time

from Xlib import X, display

d = display.Display()
root = d.screen().root
root.change_attributes(event_mask=X.PropertyChangeMask | X.SubstructureNotifyMask)
begin = d.intern_atom("_NET_STARTUP_INFO_BEGIN")
more = d.intern_atom("_NET_STARTUP_INFO")
print("ready", flush=True)
pending = {}
end = time.monotonic() + float(sys.argv[1])
while time.monotonic() < end:
    while d.pending_events():
        event = d.next_event()
        if event.type == X.MapNotify:
            print(f"{time.monotonic():.3f} map {event.window.id:#x}", flush=True)
        elif event.type == X.ClientMessage and event.client_type in (begin, more):
            # A message comes in 20-byte pieces from one window, the first marked
            # BEGIN, until a piece that holds its terminating NUL.
            key = event.window.id
            text = b"" if event.client_type == begin else pending.get(key, b"")
            text += bytes(event.data[1])
            if b"\0" in text:
                message = text.split(b"\0")[0].decode()
                print(f"{time.monotonic():.3f} {message}", flush=True)
                pending.pop(key, None)
            else:
                pending[key] = text
    time.sleep(0.01)
