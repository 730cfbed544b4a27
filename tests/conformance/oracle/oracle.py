#!/usr/bin/env python3
"""Differential-test oracle: Python's re module (see README.md)."""
import re
import sys
import warnings

warnings.simplefilter('ignore')


def hex_of(text):
    return text.encode('utf-8', 'surrogatepass').hex()


def units(text, i):
    """A character offset in UTF-16 code units: a character beyond U+FFFF is two."""
    return i if i < 0 else i + sum(1 for c in text[:i] if ord(c) > 0xFFFF)


out = []
with open(sys.argv[1], encoding='ascii') as f:
    for line in f:
        fields = [bytes.fromhex(x).decode('utf-8') for x in line.rstrip('\n').split('\t')]
        r = fields[0]
        s = fields[1] if len(fields) > 1 else ''
        try:
            p = re.compile(r)
        except (re.error, OverflowError, RecursionError):
            out.append('E')
            continue
        m = p.search(s)
        if not m:
            answer = 'N'
        else:
            spans = []
            for i in range(p.groups + 1):
                spans += [units(s, x) for x in m.span(i)]
            answer = 'M ' + ' '.join(str(x) for x in spans)
        if len(fields) > 2 and fields[2]:
            try:
                answer += '\tR' + hex_of(p.sub(fields[2], s))
            except (re.error, IndexError):
                answer += '\tRE'
        if len(fields) > 3 and fields[3]:
            try:
                items = ['' if x is None else x for x in p.split(s)]
                answer += '\tS%d:%s' % (len(items), ','.join(hex_of(x) for x in items))
            except ValueError:
                answer += '\tSE'
        out.append(answer)
sys.stdout.write('\n'.join(out) + ('\n' if out else ''))
