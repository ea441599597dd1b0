#!/usr/bin/env python3
"""Lists the files of Qt's source tree that went into the given targets of a finished Ninja
build: every source and header the compiler read for the objects linked into them, as Ninja
recorded them.

Usage: qt_compiled_files.py BUILD_DIR SOURCE_DIR TARGET...

Prints one path per line, relative to SOURCE_DIR, sorted. The licence notices of a Windows
release are chosen from this list, so that they follow what was compiled in.
"""

import os
import subprocess
import sys


def ninja(build_dir, *arguments):
    return subprocess.run(["ninja", "-C", build_dir, "-t", *arguments], check=True,
                          capture_output=True, text=True).stdout


def linked_objects(build_dir, targets):
    """The objects linked into the targets: their explicit inputs, and those of the static
    libraries they link, but not what they are merely ordered after."""
    objects, seen, queue = set(), set(targets), list(targets)
    while queue:
        node = queue.pop()
        in_inputs = False
        for line in ninja(build_dir, "query", node).splitlines():
            if line.startswith("  input:"):
                in_inputs = True
            elif line.startswith("  outputs:"):
                in_inputs = False
            elif in_inputs:
                item = line.strip()
                if item.startswith("||"):
                    continue
                item = item.lstrip("| ")
                if item.endswith(".obj"):
                    objects.add(item)
                elif item.endswith(".a") and item not in seen:
                    seen.add(item)
                    queue.append(item)
    return objects


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    build_dir, source_dir, targets = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3:]
    objects = linked_objects(build_dir, targets)
    if not objects:
        sys.exit("No compiled objects found for " + " ".join(targets))
    read = set()
    wanted = False
    found = set()
    for line in ninja(build_dir, "deps").splitlines():
        if line and not line[0].isspace():
            name = line.split(":", 1)[0]
            wanted = name in objects
            if wanted:
                found.add(name)
        elif wanted and line.strip():
            path = line.strip()
            if not os.path.isabs(path):
                path = os.path.join(build_dir, path)
            path = os.path.realpath(path)
            if path.startswith(source_dir + os.sep):
                read.add(os.path.relpath(path, source_dir))
    missing = objects - found
    if missing:
        sys.exit(f"Ninja recorded no dependencies for {len(missing)} objects, "
                 f"for example {sorted(missing)[0]}")
    sys.stdout.write("".join(path + "\n" for path in sorted(read)))


if __name__ == "__main__":
    main()
