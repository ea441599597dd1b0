#!/usr/bin/env python3
"""Prints the zeros of the Unicode decimal digits (category Nd), for the table in
generator/length_text.cpp. Every Nd digit belongs to a run of ten consecutive code points,
zero to nine; the script checks that before it prints. Run it with a Python whose Unicode
version matches the Qt the project builds against (test_length_text compares the table with
Qt's properties for every code point)."""

import sys
import unicodedata

zeros = [c for c in range(sys.maxunicode + 1)
         if unicodedata.category(chr(c)) == "Nd" and unicodedata.decimal(chr(c)) == 0]
for zero in zeros:
    for value in range(10):
        digit = chr(zero + value)
        assert unicodedata.category(digit) == "Nd" and unicodedata.decimal(digit) == value
assert sum(unicodedata.category(chr(c)) == "Nd" for c in range(sys.maxunicode + 1)) == 10 * len(zeros)

print(f"// Unicode {unicodedata.unidata_version}: {len(zeros)} runs of ten decimal digits.")
line = "   "
for zero in zeros:
    item = f" 0x{zero:X},"
    if len(line) + len(item) > 100:
        print(line)
        line = "   "
    line += item
print(line)
