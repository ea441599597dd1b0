#!/usr/bin/env python3
"""Writes the window's icon, the Base64 text in icon/icon_img.inc, as an ICO file: the same
picture for the Windows program's resources. Usage: icon_to_ico.py ICON_IMG_INC OUTPUT_ICO"""

import base64
import re
import sys

text = open(sys.argv[1], encoding="ascii").read()
encoded = "".join(re.findall(r'"([A-Za-z0-9+/=]*)"', text))
with open(sys.argv[2], "wb") as out:
    out.write(base64.b64decode(encoded, validate=True))
