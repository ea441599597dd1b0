#!/usr/bin/env python3
"""Lists the files of Qt's source tree that went into the given targets of a finished Ninja
build: every source and header the compiler read for the objects linked into them, and every
file a generated source was made from (the files rcc embeds, for one), as Ninja recorded them.

Usage: qt_compiled_files.py BUILD_DIR SOURCE_DIR TARGET...

Prints one path per line, relative to SOURCE_DIR, sorted. The licence notices of a Windows
release are chosen from this list, so that they follow what was compiled in.
"""

import os
import subprocess
import sys


def ninja(build_dir, *arguments, check=True):
    return subprocess.run(["ninja", "-C", build_dir, "-t", *arguments], check=check,
                          capture_output=True, text=True).stdout


def inputs(build_dir, node):
    """What the build rule of node reads (explicit and implicit inputs), not what it is merely
    ordered after; nothing for a file no rule makes."""
    found, in_inputs = [], False
    for line in ninja(build_dir, "query", node, check=False).splitlines():
        if line.startswith("  input:"):
            in_inputs = True
        elif line.startswith("  outputs:"):
            in_inputs = False
        elif in_inputs and not line.strip().startswith("||"):
            found.append(line.strip().lstrip("| "))
    return found


def linked_objects(build_dir, targets):
    """The objects linked into the targets: their inputs, and those of the static libraries
    they link."""
    objects, seen, queue = set(), set(targets), list(targets)
    while queue:
        for item in inputs(build_dir, queue.pop()):
            if item.endswith(".obj"):
                objects.add(item)
            elif item.endswith(".a") and item not in seen:
                seen.add(item)
                queue.append(item)
    return objects


def files_read(build_dir, source_dir, objects):
    # Ninja's dependency log: each output, then the files it was made from.
    recorded = {}
    name = None
    for line in ninja(build_dir, "deps").splitlines():
        if line and not line[0].isspace():
            name = line.split(":", 1)[0]
            recorded[name] = []
        elif name is not None and line.strip():
            recorded[name].append(line.strip())
    missing = objects - recorded.keys()
    if missing:
        sys.exit(f"Ninja recorded no dependencies for {len(missing)} objects, "
                 f"for example {sorted(missing)[0]}")
    build_root = os.path.realpath(build_dir)
    read = set()
    queue, seen = [(name, recorded[name]) for name in objects], set(objects)
    while queue:
        _, made_from = queue.pop()
        for path in made_from:
            if not os.path.isabs(path):
                path = os.path.join(build_dir, path)
            path = os.path.realpath(path)
            if path.startswith(source_dir + os.sep):
                read.add(os.path.relpath(path, source_dir))
            elif (path.startswith(build_root + os.sep) and path not in seen and
                  path.endswith((".c", ".cc", ".cpp")) and "_autogen" not in path):
                # A generated source (rcc's, with the files it embeds): what it was made from
                # counts as well. (moc's sources come from Qt's own headers, read already.)
                seen.add(path)
                generated = os.path.relpath(path, build_root)
                queue.append((generated, recorded.get(generated, []) +
                              inputs(build_dir, generated)))
    return read


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    build_dir, source_dir, targets = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3:]
    objects = linked_objects(build_dir, targets)
    if not objects:
        sys.exit("No compiled objects found for " + " ".join(targets))
    sys.stdout.write("".join(path + "\n" for path in sorted(files_read(build_dir, source_dir,
                                                                        objects))))


if __name__ == "__main__":
    main()
