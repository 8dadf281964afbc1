#!/usr/bin/python3
"""What a screen reader reaches of the running game, over AT-SPI.

usage: atspi.py press NAME         press the control named NAME (its first action)
       atspi.py show NAME          print the named object's role, description and value
       atspi.py watch SECONDS      print the game's accessibility events as they come

The game is the application named "Morvane" on the accessibility bus; waits up to
20 s for it to appear there.
"""
import sys
import time

import pyatspi


def game():
    for _ in range(200):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Morvane":
                return app
        time.sleep(0.1)
    sys.exit("atspi.py: no application named Morvane on the accessibility bus")


def named(root, name):
    # The application itself is named Morvane too: only what it holds counts.
    found = pyatspi.findDescendant(
        root, lambda o: o is not None and o.name == name
        and o.getRole() != pyatspi.ROLE_APPLICATION)
    if found is None:
        sys.exit(f"atspi.py: no object named {name!r}")
    return found


def show(obj):
    value = ""
    try:
        value = f" value={obj.queryValue().currentValue:g}"
    except NotImplementedError:
        pass
    print(f"role={obj.getRoleName()!r} name={obj.name!r} description={obj.description!r}{value}")


def watch(seconds):
    def on_event(event):
        source = event.source
        print(f"{event.type} name={source.name!r} description={source.description!r} "
              f"detail={event.detail1} any={event.any_data!r}", flush=True)
    game()
    for kind in ("object:property-change", "object:value-changed", "object:state-changed",
                 "window:activate", "object:announcement"):
        pyatspi.Registry.registerEventListener(on_event, kind)
    from gi.repository import GLib
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    command, argument = sys.argv[1:]
    if command == "press":
        obj = named(game(), argument)
        obj.queryAction().doAction(0)
    elif command == "show":
        show(named(game(), argument))
    elif command == "watch":
        watch(float(argument))
    else:
        sys.exit(__doc__)


main()
