#!/usr/bin/python3
# Writes the Visual FoxPro table with a memo field that the memo tests read,
# through Debian's dbf module (package python3-dbf): run in this folder. Its
# memo fields hold their block numbers as four bytes.
import os

import dbf

for name in ('vfp.dbf', 'vfp.fpt'):
    if os.path.exists(name):
        os.remove(name)
table = dbf.Table('vfp.dbf', 'NAME C(10); NOTE M', dbf_type='vfp', codepage='cp1252')
table.open(dbf.READ_WRITE)
for record in (('SHORT', 'Fragile \u00fc\u00e9 \u20ac handle with care'), ('DIGITS', '00123'), ('EMPTY', '')):
    table.append(record)
table.close()
