"""Reads an export file and the table it was made from with python3-dbfread, a DBF
reader independent of ours.

    read_export.py <export> <source table>

Prints, one item per line:
    FIELD <name> <type> <length> <decimals>     each field of the export, in order
    SOURCE <name> <type> <length> <decimals>    each field of the source table
    FLAG <n>                                     the export's structural-index flag byte
    COUNT <n>                                    the record count of its header
    READ <n>                                     live records dbfread read
    LAST <hex>                                   the file's last byte
    REC <field>=<value>;...                      each live record, values stripped
"""
import sys

from dbfread import DBF, FieldParser


class Text(FieldParser):
    """Every value as the text it is stored as, so numbers are compared exactly."""

    def parse(self, field, data):
        return data.decode('cp1252').strip()


def fields(table):
    return [(f.name, f.type, f.length, f.decimal_count) for f in table.fields]


export = DBF(sys.argv[1], parserclass=Text, load=True, encoding='cp1252')
source = DBF(sys.argv[2], parserclass=Text, load=False, encoding='cp1252')
for f in fields(export):
    print('FIELD %s %s %d %d' % f)
for f in fields(source):
    print('SOURCE %s %s %d %d' % f)
print('FLAG %d' % export.header.mdx_flag)
print('COUNT %d' % export.header.numrecords)
print('READ %d' % len(export.records))
with open(sys.argv[1], 'rb') as fh:
    print('LAST %02x' % fh.read()[-1])
for r in export.records:
    print('REC ' + ';'.join('%s=%s' % (k, v) for k, v in r.items()))
