#!/usr/bin/python3
"""Writes the CycloneDX 1.5 SBOM (JSON) of one release file: what the file is, what it
contains, and the tools that made it.

  release_sbom.py OUT --file FILE --version V --epoch SECONDS --commit C
      [--component 'scope|name|version|licence|purl|description'] ...
      [--tool 'name|version'] ...
      [--qt-spdx QT.spdx --qt-third-party LIST --qt-debian-source 'qt6-base VERSION']

A component's scope is "contained" (inside the file) or "required" (installed beside it by the
package manager, not inside). With --qt-spdx, the third-party code Qt compiled in (the names in
LIST) is listed with the versions and licences of Qt's own SPDX document.
"""
import argparse
import datetime
import hashlib
import json
import os
import re
import sys
import uuid


def qt_third_party(spdx_path, names):
    """The packages of Qt's SPDX (tag-value) document, by lower-case name: (version, licence)."""
    packages = {}
    current = {}
    with open(spdx_path, encoding="utf-8") as document:
        for line in document:
            key, _, value = line.rstrip("\n").partition(": ")
            if key == "PackageName":
                current = {"name": value}
                packages[value.lower()] = current
            elif key in ("PackageVersion", "PackageLicenseDeclared", "PackageLicenseConcluded"):
                current[key] = value
    found = []
    for name in names:
        # Qt names them "<module>_Attribution_<name>", or "Bundled<NAME>" for a whole library.
        wanted = name.lower()
        package = packages.get("bundled" + wanted) or next(
            (package for key, package in sorted(packages.items())
             if key.endswith("_attribution_" + wanted)), None)
        licence = "NOASSERTION"
        version = ""
        if package:
            version = package.get("PackageVersion", "")
            if version == "unknown":
                version = ""
            for key in ("PackageLicenseDeclared", "PackageLicenseConcluded"):
                if package.get(key, "NOASSERTION") not in ("NOASSERTION", "NONE"):
                    licence = package[key]
                    break
        found.append((name, version, licence))
    return found


def licence_entry(licence):
    if not licence or licence == "NOASSERTION":
        return []
    return [{"expression": licence}]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--file", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--epoch", type=int, required=True)
    parser.add_argument("--commit", required=True)
    parser.add_argument("--component", action="append", default=[])
    parser.add_argument("--tool", action="append", default=[])
    parser.add_argument("--qt-spdx")
    parser.add_argument("--qt-third-party")
    parser.add_argument("--qt-debian-source")
    args = parser.parse_args()

    with open(args.file, "rb") as released:
        digest = hashlib.sha256(released.read()).hexdigest()
    name = os.path.basename(args.file)
    main_ref = "tovrelin"
    components = []
    refs = []

    def add(scope, component_name, version, licence, purl, description, kind="library"):
        ref = re.sub(r"[^A-Za-z0-9.+_-]", "-", f"{component_name}@{version}")
        if ref in refs:
            return
        refs.append(ref)
        component = {"type": kind, "bom-ref": ref, "name": component_name}
        if version:
            component["version"] = version
        if description:
            component["description"] = description
        component["scope"] = "required"
        component["licenses"] = licence_entry(licence)
        if not component["licenses"]:
            del component["licenses"]
        if purl:
            component["purl"] = purl
        component["properties"] = [{"name": "tovrelin:inside-file",
                                    "value": "yes" if scope == "contained" else "no"}]
        components.append(component)

    for line in args.component:
        scope, component_name, version, licence, purl, description = (line.split("|") + [""] * 6)[:6]
        if scope not in ("contained", "required"):
            sys.exit(f"release_sbom.py: scope {scope!r} is neither contained nor required")
        add(scope, component_name, version, licence, purl, description)
    if args.qt_spdx and args.qt_third_party:
        with open(args.qt_third_party, encoding="utf-8") as listed:
            names = [line.strip() for line in listed if line.strip()]
        for third, version, licence in qt_third_party(args.qt_spdx, names):
            add("contained", third, version, licence, "",
                "compiled into Qt's libraries" +
                (f" (Debian source package {args.qt_debian_source})" if args.qt_debian_source else ""))

    tools = []
    for line in args.tool:
        tool_name, _, tool_version = line.partition("|")
        tools.append({"type": "application", "name": tool_name, "version": tool_version})

    timestamp = datetime.datetime.fromtimestamp(args.epoch, datetime.timezone.utc)
    bom = {
        "$schema": "http://cyclonedx.org/schema/bom-1.5.schema.json",
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        # The same file always has the same serial number: two releases of one commit match.
        "serialNumber": "urn:uuid:" + str(uuid.uuid5(uuid.NAMESPACE_URL,
                                                      "sha256:" + digest)),
        "version": 1,
        "metadata": {
            "timestamp": timestamp.strftime("%Y-%m-%dT%H:%M:%SZ"),
            "tools": {"components": tools},
            "component": {
                "type": "application",
                "bom-ref": main_ref,
                "name": "tovrelin",
                "version": args.version,
                "description": "random passwords in a small always-on-top window: " + name,
                "licenses": [{"expression": "MIT"}],
                "hashes": [{"alg": "SHA-256", "content": digest}],
                "purl": f"pkg:generic/tovrelin@{args.version}",
                "properties": [{"name": "tovrelin:file", "value": name},
                               {"name": "tovrelin:commit", "value": args.commit}],
            },
        },
        "components": components,
        "dependencies": [{"ref": main_ref, "dependsOn": refs}] +
                        [{"ref": ref, "dependsOn": []} for ref in refs],
    }
    with open(args.out, "w", encoding="utf-8") as out:
        json.dump(bom, out, indent=2, ensure_ascii=False, sort_keys=False)
        out.write("\n")


if __name__ == "__main__":
    main()
