#!/usr/bin/env python3
"""gen_case_table.py - writes src/text/case_table.cpp, the library's constant
three-level case table, from the mapping list src/text/data/case_mappings.txt.

    python3 tools/gen_case_table.py src/text/data/case_mappings.txt src/text/case_table.cpp

Layout: level 1 has 1024 16-bit entries, one per block of 64 units, each the
offset (a multiple of 64) of the block's row in level 2; level 2 rows hold 64
8-bit indexes into level 3 (blocks with equal contents share a row); level 3
holds the 32-bit case records, units with equal records sharing one. A record
has bit 20 set when the unit has an uppercase mapping (u - delta), bit 21 when
it has a lowercase mapping (u + delta), and the signed 10-bit delta in bits
22..31; bits 0..19 are 0.

Before writing, the generator checks the list: no unit mapped twice in one
direction, 661 pairs, 704 units with a lowercase and 673 with an uppercase
mapping, exactly the four titlecase units with both, every delta within
-512..511, every target a 16-bit unit, and at most 128 distinct records.
It exits with status 1 and a message when a check fails.
"""
import sys

COMMAND = "python3 tools/gen_case_table.py src/text/data/case_mappings.txt src/text/case_table.cpp"

EXPECTED_PAIRS = 661
EXPECTED_LOWER = 704
EXPECTED_UPPER = 673
EXPECTED_TITLE = {0x01C5, 0x01C8, 0x01CB, 0x01F2}
MAX_RECORDS = 128
HAS_UPPER = 1 << 20
HAS_LOWER = 1 << 21


def fail(msg):
    sys.stderr.write("gen_case_table.py: %s\n" % msg)
    sys.exit(1)


def read_entries(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if len(fields) != 5 or fields[0] not in ("pair", "lower", "upper", "title"):
                fail("%s:%d: expected 'kind first last step difference'" % (path, number))
            kind = fields[0]
            first, last = int(fields[1], 16), int(fields[2], 16)
            step, diff = int(fields[3]), int(fields[4])
            if step not in (1, 2) or last < first or (last - first) % step != 0:
                fail("%s:%d: bad range or step" % (path, number))
            entries.append((number, kind, first, last, step, diff))
    return entries


def build(entries):
    lower = {}  # unit -> delta of its lowercase mapping (lowercase = u + delta)
    upper = {}  # unit -> delta of its uppercase mapping (uppercase = u - delta)
    pairs = 0
    titles = set()

    def put(table, unit, delta, number, what):
        if unit in table:
            fail("line %d: U+%04X already has a %s mapping" % (number, unit, what))
        if not -512 <= delta <= 511:
            fail("line %d: delta %d of U+%04X outside -512..511" % (number, delta, unit))
        target = unit + delta if table is lower else unit - delta
        if not 0 <= target <= 0xFFFF:
            fail("line %d: U+%04X maps outside the 16-bit units" % (number, unit))
        table[unit] = delta

    for number, kind, first, last, step, diff in entries:
        for u in range(first, last + 1, step):
            if kind == "pair":
                put(lower, u, diff, number, "lowercase")
                put(upper, u + diff, diff, number, "uppercase")
                pairs += 1
            elif kind == "lower":
                put(lower, u, diff, number, "lowercase")
            elif kind == "upper":
                put(upper, u, -diff, number, "uppercase")
            else:
                if diff != 1:
                    fail("line %d: a titlecase unit has difference +1" % number)
                put(lower, u, 1, number, "lowercase")
                put(upper, u, 1, number, "uppercase")
                titles.add(u)

    if pairs != EXPECTED_PAIRS:
        fail("%d pairs, expected %d" % (pairs, EXPECTED_PAIRS))
    if len(lower) != EXPECTED_LOWER:
        fail("%d units with a lowercase mapping, expected %d" % (len(lower), EXPECTED_LOWER))
    if len(upper) != EXPECTED_UPPER:
        fail("%d units with an uppercase mapping, expected %d" % (len(upper), EXPECTED_UPPER))
    both = set(lower) & set(upper)
    if both != EXPECTED_TITLE or titles != EXPECTED_TITLE:
        fail("units with both mappings: %s, expected the four titlecase units"
             % ", ".join("U+%04X" % u for u in sorted(both)))
    for u in both:
        if lower[u] != upper[u]:
            fail("U+%04X: lowercase and uppercase deltas differ" % u)
    return lower, upper


def record(u, lower, upper):
    r = 0
    delta = None
    if u in lower:
        r |= HAS_LOWER
        delta = lower[u]
    if u in upper:
        r |= HAS_UPPER
        delta = upper[u]
    if delta is not None:
        r |= (delta & 0x3FF) << 22
    return r


def tables(lower, upper):
    records = [0]
    record_index = {0: 0}
    rows = []
    row_index = {}
    level1 = []
    for block in range(1024):
        row = []
        for u in range(block * 64, block * 64 + 64):
            r = record(u, lower, upper)
            if r not in record_index:
                record_index[r] = len(records)
                records.append(r)
            row.append(record_index[r])
        row = tuple(row)
        if row not in row_index:
            row_index[row] = len(rows)
            rows.append(row)
        level1.append(row_index[row] * 64)
    if len(records) > MAX_RECORDS:
        fail("%d distinct records, at most %d fit" % (len(records), MAX_RECORDS))
    if len(rows) * 64 > 0x10000:
        fail("level 2 too large")
    return level1, rows, records


def emit(level1, rows, records):
    out = []
    out.append("// Generated by %s -- do not edit." % COMMAND)
    out.append("//")
    out.append("// case_table.cpp - ownCaseTable, the constant three-level case table of")
    out.append("// all 65,536 16-bit units (layout in case_table.h), from the mappings in")
    out.append("// src/text/data/case_mappings.txt: %d level-2 rows, %d records, %d bytes."
               % (len(rows), len(records), 2 * 1024 + 64 * len(rows) + 4 * len(records)))
    out.append('#include "text/case_table.h"')
    out.append("")
    out.append("namespace {")
    out.append("")
    out.append("const Qor16u kLevel1[1024] = {")
    for i in range(0, 1024, 12):
        out.append("    " + " ".join("%d," % v for v in level1[i:i + 12]))
    out.append("};")
    out.append("")
    out.append("const Qor8u kLevel2[%d * 64] = {" % len(rows))
    for n, row in enumerate(rows):
        out.append("    // row %d" % n)
        for i in range(0, 64, 16):
            out.append("    " + " ".join("%d," % v for v in row[i:i + 16]))
    out.append("};")
    out.append("")
    out.append("const Qor32u kLevel3[%d] = {" % len(records))
    for i in range(0, len(records), 6):
        out.append("    " + " ".join("0x%08Xu," % v for v in records[i:i + 6]))
    out.append("};")
    out.append("")
    out.append("} // namespace")
    out.append("")
    out.append("const OwnCaseTable ownCaseTable = {kLevel1, kLevel2, kLevel3, %d, %d};" % (len(rows), len(records)))
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: %s\n" % COMMAND)
        return 2
    lower, upper = build(read_entries(argv[1]))
    text = emit(*tables(lower, upper))
    with open(argv[2], "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
