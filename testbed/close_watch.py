#!/usr/bin/python3
"""Watches the X server while a test closes a window, so that a close that did not
end the program says where it stopped: whether the keys reached the server, whether
the window manager asked the window to close (WM_DELETE_WINDOW), and whether the
program then took its window down (UnmapWindow or DestroyWindow from the program
itself). Uses the RECORD extension, which sees every client's requests.

usage: close_watch.py WINDOW   (on DISPLAY; prints "ready" once recording, then a
                                line an event until it is sent SIGTERM)
"""

import signal
import struct
import sys
import time

from Xlib import X, display
from Xlib.ext import record
from Xlib.protocol import rq

SEND_EVENT, UNMAP_WINDOW, DESTROY_WINDOW = 25, 10, 4
CLIENT_MESSAGE = 33


def main():
    window = int(sys.argv[1], 0)
    control = display.Display()
    data = display.Display()
    if not control.has_extension("RECORD"):
        print("no RECORD extension", flush=True)
        return
    protocols = control.intern_atom("WM_PROTOCOLS")
    delete = control.intern_atom("WM_DELETE_WINDOW")
    # The window's client: its resource ids share the top bits of its id.
    mask = 0x1FFFFF
    owner_base = window & ~mask
    start = time.monotonic()

    def only(requests=(0, 0), devices=(0, 0)):
        return {"core_requests": requests, "core_replies": (0, 0),
                "ext_requests": (0, 0, 0, 0), "ext_replies": (0, 0, 0, 0),
                "delivered_events": (0, 0), "device_events": devices,
                "errors": (0, 0), "client_started": False, "client_died": False}

    context = control.record_create_context(
        0, [record.AllClients],
        [only(requests=(op, op)) for op in (DESTROY_WINDOW, UNMAP_WINDOW, SEND_EVENT)] +
        [only(devices=(X.KeyPress, X.KeyRelease))])
    names = {control.keysym_to_keycode(sym): name for sym, name in
             ((0xFFE9, "Alt_L"), (0xFFC1, "F4"), (0xFF0D, "Return"))}

    def say(text):
        print(f"{time.monotonic() - start:7.3f} {text}", flush=True)

    def handle(reply):
        if reply.category == record.StartOfData:
            print("ready", flush=True)
        if reply.category != record.FromServer and reply.category != record.FromClient:
            return
        raw = reply.data
        while len(raw) >= 4:
            if reply.category == record.FromServer:
                kind = raw[0] & 0x7F
                if kind in (X.KeyPress, X.KeyRelease):
                    code = raw[1]
                    verb = "press" if kind == X.KeyPress else "release"
                    say(f"key {verb} {names.get(code, f'keycode {code}')}")
                raw = raw[32:]
                continue
            opcode = raw[0]
            length = struct.unpack("=H", raw[2:4])[0] * 4 or len(raw)
            request, raw = raw[:length], raw[length:]
            if opcode == SEND_EVENT and len(request) >= 44:
                dest = struct.unpack("=I", request[4:8])[0]
                event = request[12:44]
                if event[0] & 0x7F == CLIENT_MESSAGE:
                    target, kind, first = struct.unpack("=III", event[4:16])
                    if kind == protocols and first == delete:
                        say(f"WM_DELETE_WINDOW sent to 0x{target:x}"
                            f"{' (the window)' if target == window else ''}")
            elif opcode in (UNMAP_WINDOW, DESTROY_WINDOW) and len(request) >= 8:
                target = struct.unpack("=I", request[4:8])[0]
                if target == window:
                    verb = "unmapped" if opcode == UNMAP_WINDOW else "destroyed"
                    own = reply.id_base == owner_base
                    say(f"the window {verb}" + (" by its own program" if own else ""))

    control.sync()  # the context exists before the other connection enables it
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    data.record_enable_context(context, handle)


if __name__ == "__main__":
    main()
