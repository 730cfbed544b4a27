#!/usr/bin/env python3
"""Differential-test oracle: Python's re module (see README.md)."""
import re
import sys
import warnings

warnings.simplefilter('ignore')
out = []
with open(sys.argv[1], encoding='ascii') as f:
    for line in f:
        fields = line.rstrip('\n').split('\t')
        r = bytes.fromhex(fields[0]).decode('utf-8')
        s = bytes.fromhex(fields[1]).decode('utf-8') if len(fields) > 1 else ''
        try:
            p = re.compile(r)
        except (re.error, OverflowError, RecursionError):
            out.append('E')
            continue
        m = p.search(s)
        if not m:
            out.append('N')
            continue
        spans = []
        for i in range(p.groups + 1):
            spans += list(m.span(i))
        out.append('M ' + ' '.join(str(x) for x in spans))
sys.stdout.write('\n'.join(out) + ('\n' if out else ''))
