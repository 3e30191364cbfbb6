#!/usr/bin/python3
"""Dumps a workbook as JSON for the tests, read with openpyxl (an independent reader).

Output: {"sheets": [{"name", "cells": {"A1": {...}}, "merges": ["A1:C1"],
"widths": {"A": 12.7}, "heights": {"3": 3.75}}]}
A file that openpyxl cannot read makes the script fail.
"""
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl


def color(c):
    if c is None or c.type != "rgb" or c.rgb in (None, "00000000"):
        return None
    return c.rgb


NS = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"


def cell_ref(ref):
    m = re.fullmatch(r"([A-Z]+)(\d+)", ref)
    col = 0
    for ch in m.group(1):
        col = col * 26 + ord(ch) - 64
    return int(m.group(2)), col


def problems_of(z):
    """What Excel would repair: overlapping merges or column ranges, cells out of order,
    style indexes past the style table, counts that do not match."""
    problems = []
    styles = ET.fromstring(z.read("xl/styles.xml"))
    xfs = styles.find(NS + "cellXfs")
    if int(xfs.get("count")) != len(xfs):
        problems.append("cellXfs count")
    for name in z.namelist():
        if not re.fullmatch(r"xl/worksheets/sheet\d+\.xml", name):
            continue
        ws = ET.fromstring(z.read(name))
        last = 0
        cols = ws.find(NS + "cols")
        for col in (cols if cols is not None else []):
            lo, hi = int(col.get("min")), int(col.get("max"))
            if lo <= last or hi < lo:
                problems.append("%s: column ranges overlap at %d" % (name, lo))
            last = hi
        prev_row = 0
        for row in ws.iter(NS + "row"):
            r = int(row.get("r"))
            if r <= prev_row:
                problems.append("%s: row %d out of order" % (name, r))
            prev_row = r
            prev_col = 0
            for c in row.findall(NS + "c"):
                rr, cc = cell_ref(c.get("r"))
                if rr != r or cc <= prev_col:
                    problems.append("%s: cell %s out of order" % (name, c.get("r")))
                prev_col = cc
                if int(c.get("s", "0")) >= len(xfs):
                    problems.append("%s: style of %s" % (name, c.get("r")))
        merges = ws.find(NS + "mergeCells")
        rects = []
        if merges is not None:
            if int(merges.get("count")) != len(merges):
                problems.append(name + ": mergeCells count")
            for m in merges:
                a, b = m.get("ref").split(":")
                (r1, c1), (r2, c2) = cell_ref(a), cell_ref(b)
                if (r1, c1) == (r2, c2) or r1 > r2 or c1 > c2:
                    problems.append(name + ": bad merge " + m.get("ref"))
                for (q1, d1, q2, d2) in rects:
                    if r1 <= q2 and q1 <= r2 and c1 <= d2 and d1 <= c2:
                        problems.append(name + ": merges overlap at " + m.get("ref"))
                rects.append((r1, c1, r2, c2))
    return problems


def main(path):
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        if bad:
            sys.exit("damaged member " + bad)
        problems = problems_of(z)
    wb = openpyxl.load_workbook(path)
    out = {"sheets": [], "problems": problems}
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                cells[c.coordinate] = {
                    "value": c.value,
                    "type": c.data_type,
                    "number_format": c.number_format,
                    "font": c.font.name,
                    "size": c.font.sz,
                    "bold": bool(c.font.b),
                    "underline": c.font.u,
                    "color": color(c.font.color),
                    "fill": c.fill.patternType,
                    "align": c.alignment.horizontal,
                    "top": c.border.top.style,
                    "bottom": c.border.bottom.style,
                }
        widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
        spans = []
        for k, d in ws.column_dimensions.items():
            if d.customWidth:
                spans.append([d.min, d.max, d.width])
        heights = {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None}
        out["sheets"].append({
            "name": ws.title,
            "cells": cells,
            "merges": sorted(str(r) for r in ws.merged_cells.ranges),
            "widths": widths,
            "column_spans": spans,
            "heights": heights,
            "max_row": ws.max_row,
        })
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
