#!/usr/bin/python3
"""Checks each CycloneDX SBOM named against the CycloneDX 1.5 JSON schema, as
cyclonedx-python-lib ships it (Debian's python3-cyclonedx-lib); prints each file's verdict.

  validate_sbom.py FILE.cdx.json ...
"""
import sys

from cyclonedx.schema import SchemaVersion
from cyclonedx.validation.json import JsonStrictValidator

validator = JsonStrictValidator(SchemaVersion.V1_5)
failed = False
for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as sbom:
        error = validator.validate_str(sbom.read())
    if error is None:
        print(f"{path}: valid CycloneDX 1.5")
    else:
        print(f"{path}: not valid CycloneDX 1.5: {error}", file=sys.stderr)
        failed = True
sys.exit(1 if failed else 0)
