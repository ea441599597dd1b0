#!/usr/bin/python3
"""Prints the accessible tree of the running application named on the command line, as a
screen reader reads it over AT-SPI: one line per object, role | name | description | value
(a check box's value is 1 when it is ticked). With --toggle-ticked, first switches off every
ticked check box in turn through its toggle action, as an assistive tool would. With
--text NAME COUNT, prints instead the text of the field NAME, once it holds COUNT characters
(or after ten seconds), as role|characters|SHA-256 of its UTF-8."""

import hashlib

import sys
import time

import pyatspi


def role(node):
    # By its value: at-spi2-core 2.52 (Debian 13) renamed the push button role to "button".
    if node.getRole() == pyatspi.ROLE_PUSH_BUTTON:
        return "push button"
    return node.getRoleName()


def walk(node, lines):
    value = ""
    if role(node) == "check box":
        value = "1" if node.getState().contains(pyatspi.STATE_CHECKED) else "0"
    else:
        try:
            value = str(int(node.queryValue().currentValue))
        except NotImplementedError:
            pass
    lines.append("%s|%s|%s|%s" % (role(node), node.name, node.description, value))
    for child in node:
        if child is not None:
            walk(child, lines)


def toggle_ticked(application):
    boxes = pyatspi.findAllDescendants(application, lambda n: role(n) == "check box")
    for box in boxes:
        if box.getState().contains(pyatspi.STATE_CHECKED):
            action = box.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            action.doAction(names.index("Toggle"))


def read_text(application, name, count):
    # Looked up afresh each time, as a screen reader does: the field's view may be replaced
    # when its text grows past what is laid out.
    deadline = time.monotonic() + 10
    while True:
        try:
            field = pyatspi.findDescendant(
                application,
                lambda n: n.name == name and role(n) in ("text", "password text"))
            text = field.queryText()
            if text.characterCount == count or time.monotonic() > deadline:
                whole = text.getText(0, -1)
                digest = hashlib.sha256(whole.encode("utf-8")).hexdigest()
                return "%s|%d|%s" % (role(field), len(whole), digest)
        except Exception:
            if time.monotonic() > deadline:
                raise
        time.sleep(0.2)


def main():
    wanted = sys.argv[1]
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.name == wanted:
                if sys.argv[2:3] == ["--text"]:
                    print(read_text(application, sys.argv[3], int(sys.argv[4])))
                    return 0
                if "--toggle-ticked" in sys.argv[2:]:
                    toggle_ticked(application)
                lines = []
                walk(application, lines)
                print("\n".join(lines))
                return 0
        time.sleep(0.2)
    print("no application named %s" % wanted, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
