#!/usr/bin/env python3
"""Writes the licences folder of the Windows release.

Usage: windows_licenses.py OUTPUT_DIR TOVRELIN_LICENSE QT_SOURCE_TARBALL COMPILED_FILES
                           SOURCE_ARCHIVE_NAME RUNTIME_DLL...

OUTPUT_DIR receives Tovrelin's licence, Qt's notice with the LGPL-3.0 and GPL-3.0 texts, one
file per third-party component of Qt's source whose files were compiled into what is shipped
(from the qt_attribution.json files of QT_SOURCE_TARBALL, matched against COMPILED_FILES, the
list scripts/build-windows-qt recorded), and the Debian copyright notices of the packages each
RUNTIME_DLL comes from. Prints the ids of the Qt components found, one per line.
"""

import json
import os
import posixpath
import re
import subprocess
import sys
import tarfile

KEPT = re.compile(r"(^|/)(qt_attribution\.json|[^/]*(licen[cs]e|copying|copyright)[^/]*)$",
                  re.IGNORECASE)


def read_tarball(path):
    """The attribution and licence files of Qt's source, by path below its top folder."""
    files = {}
    with tarfile.open(path) as tarball:
        for member in tarball:
            name = member.name.split("/", 1)[1] if "/" in member.name else ""
            if member.isfile() and (KEPT.search(name) or name.startswith("LICENSES/")):
                data = tarball.extractfile(member).read()
                try:
                    files[name] = data.decode("utf-8")
                except UnicodeDecodeError:
                    files[name] = data.decode("latin-1")
    return files


def entries(files):
    for name, text in sorted(files.items()):
        if posixpath.basename(name) != "qt_attribution.json":
            continue
        data = json.loads(text, strict=False)
        for entry in data if isinstance(data, list) else [data]:
            yield posixpath.dirname(name), entry


def is_compiled(folder, entry, compiled):
    scope = posixpath.join(folder, entry["Path"]) if "Path" in entry else folder
    if "Files" in entry:
        # A string of names (Qt 6.4), or a list of them (Qt 6.8).
        names = entry["Files"]
        if isinstance(names, str):
            names = re.split(r"[\s,]+", names)
        listed = {posixpath.join(scope, f) for f in names if f}
        return any(path in compiled for path in listed)
    return scope in compiled or any(path.startswith(scope + "/") for path in compiled)


def licence_texts(folder, entry, files):
    names = entry.get("LicenseFiles") or ([entry["LicenseFile"]] if "LicenseFile" in entry else [])
    paths = [posixpath.normpath(posixpath.join(folder, name)) for name in names]
    if not paths and "LicenseId" not in entry and entry.get("License") == "Public Domain":
        # No licence to carry: the statement that places it in the public domain.
        holders = entry.get("Copyright", "")
        if isinstance(holders, list):
            holders = "\n".join(holders)
        return ["Public domain: " + holders.strip()]
    if not paths:
        # Only an SPDX expression: Qt's own copies of those licences.
        ids = re.findall(r"[A-Za-z0-9.+-]+", entry.get("LicenseId", ""))
        paths = [f"LICENSES/{i}.txt" for i in ids if i not in ("AND", "OR", "WITH")]
    missing = [path for path in paths if path not in files]
    if missing or not paths:
        sys.exit(f"No licence text for {entry['Id']}: {missing or entry.get('LicenseId')}")
    return [files[path] for path in paths]


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\r\n") as out:
        out.write(text if text.endswith("\n") else text + "\n")


def component_notice(folder, entry, files):
    lines = [entry["Name"] + (" " + entry["Version"] if "Version" in entry else "")]
    lines.append("=" * len(lines[0]))
    lines.append("")
    lines.append("Compiled into the Qt libraries shipped with Tovrelin, from Qt's source folder "
                 f"{folder}/.")
    for key, label in (("QtUsage", "Used"), ("Homepage", "Homepage"),
                       ("License", "Licence"), ("LicenseId", "SPDX")):
        if key in entry:
            lines.append(f"{label}: {entry[key]}")
    copyright_text = entry.get("Copyright", "")
    if isinstance(copyright_text, list):  # one line per holder (Qt 6.8)
        copyright_text = "\n".join(copyright_text)
    if "CopyrightFile" in entry:
        copyright_path = posixpath.normpath(posixpath.join(folder, entry["CopyrightFile"]))
        copyright_text = files.get(copyright_path, copyright_text)
    if copyright_text:
        lines += ["", copyright_text.strip()]
    for text in licence_texts(folder, entry, files):
        lines += ["", "-" * 72, "", text.strip()]
    return "\n".join(lines) + "\n"


def package_of(dll):
    for path in (dll, os.path.realpath(dll)):
        answer = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
        if answer.returncode == 0:
            return answer.stdout.split(":")[0]
    sys.exit(f"No Debian package holds {dll}")


def runtime_notice(owner, dlls):
    copyright_path = f"/usr/share/doc/{owner}/copyright"
    with open(copyright_path, encoding="utf-8") as notice:
        text = notice.read()
    names = ", ".join(posixpath.basename(dll) for dll in dlls)
    return (f"{names}: from Debian's package {owner}, distributed under the terms below, "
            f"Debian's record of them ({copyright_path}).\n\n{text}")


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    out, own_licence, tarball, compiled_list, source_archive = sys.argv[1:6]
    dlls = sys.argv[6:]
    with open(compiled_list, encoding="utf-8") as listing:
        compiled = {line.strip() for line in listing if line.strip()}
    if not compiled:
        sys.exit(f"{compiled_list} lists no files")
    files = read_tarball(tarball)
    # Debian's name for the source, qt6-base_<upstream>+dfsg.orig.tar.xz, gives the version.
    debian_version = re.fullmatch(r"qt6-base_(.+)\.orig\.tar\.\w+", os.path.basename(tarball))
    if not debian_version:
        sys.exit(f"{tarball} is not named as Debian's qt6-base source")
    source_version = debian_version.group(1)
    version = source_version.split("+")[0]
    series = ".".join(version.split(".")[:2])

    os.makedirs(os.path.join(out, "qt-third-party"), exist_ok=True)
    os.makedirs(os.path.join(out, "runtime"), exist_ok=True)
    with open(own_licence, encoding="utf-8") as text:
        write(os.path.join(out, "Tovrelin.txt"), text.read())
    write(os.path.join(out, "LGPL-3.0.txt"), files["LICENSES/LGPL-3.0-only.txt"])
    write(os.path.join(out, "GPL-3.0.txt"), files["LICENSES/GPL-3.0-only.txt"])
    write(os.path.join(out, "Qt.txt"), f"""Qt
==

Tovrelin uses the Qt toolkit (Qt Core, Qt GUI, Qt Widgets, the Windows platform plugin and the
plugin of the Windows 11 and Windows Vista styles), version {version}, under the GNU Lesser
General Public License version 3 (LGPL-3.0.txt, which builds on GPL-3.0.txt). Qt is Copyright
(C) The Qt Company Ltd. and other contributors.

Qt stays in its own libraries (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, platforms\\qwindows.dll
and styles\\qmodernwindowsstyle.dll): you may replace them with a Qt {series} of your own, built
from changed sources, and Tovrelin will use it.

These libraries were built from Debian's qt6-base {source_version} source with Debian's patches and
one patch of Tovrelin's. Their complete corresponding source, with that patch and the exact
commands that built them, is published beside this release as
{source_archive}

The third-party code that Qt's libraries carry is listed in the folder qt-third-party, one file
per component, with its licence.
""")
    found = []
    for folder, entry in entries(files):
        if is_compiled(folder, entry, compiled):
            found.append(entry["Id"])
            write(os.path.join(out, "qt-third-party", entry["Id"] + ".txt"),
                  component_notice(folder, entry, files))
    owners = {}
    for dll in dlls:
        owners.setdefault(package_of(dll), []).append(dll)
    for owner, owned in sorted(owners.items()):
        write(os.path.join(out, "runtime", owner + ".txt"), runtime_notice(owner, owned))
    print("\n".join(found))


if __name__ == "__main__":
    main()
