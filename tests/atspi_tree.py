#!/usr/bin/python3
"""Prints the accessible tree of the running application named on the command line, as a
screen reader reads it over AT-SPI: one line per object, role | name | description | value."""

import sys
import time

import pyatspi


def walk(node, lines):
    value = ""
    try:
        value = str(int(node.queryValue().currentValue))
    except NotImplementedError:
        pass
    lines.append("%s|%s|%s|%s" % (node.getRoleName(), node.name, node.description, value))
    for child in node:
        if child is not None:
            walk(child, lines)


def main():
    wanted = sys.argv[1]
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.name == wanted:
                lines = []
                walk(application, lines)
                print("\n".join(lines))
                return 0
        time.sleep(0.2)
    print("no application named %s" % wanted, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
