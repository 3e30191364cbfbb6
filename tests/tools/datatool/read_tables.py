"""Reads every table of a data folder with python3-dbf, an independent DBF reader.

Prints one line per table: file name, record count, deleted count, and the sum of
every numeric field of the live records (as a decimal text), so that the caller can
compare them with what it wrote.
"""
import decimal
import glob
import os
import sys

import dbf

folder = sys.argv[1]
for path in sorted(glob.glob(os.path.join(folder, '*.dbf'))):
    table = dbf.Table(path, codepage='cp1252')
    table.open(dbf.READ_ONLY)
    numeric = [f for f in table.field_names if table.field_info(f).field_type == dbf.FieldType.NUMERIC]
    total = decimal.Decimal(0)
    deleted = 0
    for record in table:
        if dbf.is_deleted(record):
            deleted += 1
            continue
        for name in table.field_names:
            value = record[name]
            if name in numeric and value is not None:
                total += decimal.Decimal(str(value))
    print(os.path.basename(path), len(table), deleted, format(total.normalize(), 'f') if total else 0)
    table.close()
