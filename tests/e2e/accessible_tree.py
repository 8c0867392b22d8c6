#!/usr/bin/python3
"""What a screen reader sees of a running program, read through AT-SPI (Debian's pyatspi) on the
accessibility bus named by AT_SPI_BUS_ADDRESS.

    accessible_tree.py tree APP                  the program's objects as JSON, depth first
    accessible_tree.py press APP ROLE NAME       the object's first action ("pressed" when done)
    accessible_tree.py events APP SECONDS TYPE…  the program's events of those types, as JSON

APP is the program's name as AT-SPI lists it. Each command waits up to 20 s for the program to
appear and exits 1 when it does not, or when no object has the role and name.
"""
import json
import sys
import time

import pyatspi
from gi.repository import GLib


def find_application(name):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.name == name:
                return application
        time.sleep(0.2)
    return None


def facts_of(node, depth):
    facts = {
        "depth": depth,
        "role": node.getRoleName(),
        "name": node.name,
        "states": sorted(pyatspi.stateToString(s) for s in node.getState().getStates()),
        "actions": [],
    }
    try:
        action = node.queryAction()
        facts["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    try:
        facts["value"] = node.queryValue().currentValue
    except NotImplementedError:
        pass
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        facts["extents"] = [box.x, box.y, box.width, box.height]
    except NotImplementedError:
        pass
    return facts


def walk(node, depth, found):
    found.append((node, facts_of(node, depth)))
    for child in node:
        if child is not None:
            walk(child, depth + 1, found)
    return found


def tree(application):
    print(json.dumps([facts for _, facts in walk(application, 0, [])]))
    return 0


def press(application, role, name):
    for node, facts in walk(application, 0, []):
        if facts["role"] == role and facts["name"] == name and facts["actions"]:
            node.queryAction().doAction(0)
            print("pressed")
            return 0
    return 1


def events(application, seconds, types):
    seen = []

    def record(event):
        try:
            if event.host_application.name != application.name:
                return
            heard = {
                "type": event.type,
                "role": event.source.getRoleName(),
                "name": event.source.name,
                "detail": event.detail1,
                "data": str(event.any_data),
            }
            # A value change carries no value: a reader asks the object, as this does.
            try:
                heard["value"] = event.source.queryValue().currentValue
            except NotImplementedError:
                pass
            seen.append(heard)
        except Exception:  # an object gone by the time its event is read
            pass

    pyatspi.Registry.registerEventListener(record, *types)
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()
    print(json.dumps(seen))
    return 0


def main(arguments):
    if len(arguments) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    application = find_application(arguments[1])
    if application is None:
        return 1
    if arguments[0] == "tree":
        return tree(application)
    if arguments[0] == "press" and len(arguments) == 4:
        return press(application, arguments[2], arguments[3])
    if arguments[0] == "events" and len(arguments) >= 4:
        return events(application, float(arguments[2]), arguments[3:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
