#!/usr/bin/env python3
"""Generates the constant tables of the single-byte code pages.

Inputs:
  text/data/codepages/members.tsv     the members: id, names, source, encoding rule,
                                      pass-through bound and mappable count
  text/data/codepages/entries.tsv     decode entries written out for the project's own
                                      tables, copies of ranges, and point checks
  text/data/codepages/filled.tsv      bytes the published mappings leave undefined
  text/data/codepages/oneway.tsv      encode-only pairs
  text/data/codepages/refused.tsv     code units an encoder refuses although it decodes them
  text/data/codepages/win1258_decomposed.tsv  two-byte Vietnamese letters of Windows-1258
  Python's codecs (the vendor and ISO mappings) and glibc's charmaps under
  /usr/share/i18n/charmaps (TCVN 5712, VISCII), as Debian ships them.

Outputs (committed; the build never runs this):
  text/codepages_members.inc   one line per member with a decode table
  text/codepages_data.inc      decode arrays, encode pairs sorted by code unit,
                               and the decomposition pairs of Windows-1258

Every fact the data files state (filled bytes, bounds, counts, point checks) is
verified against what is generated; a mismatch stops the generator.
"""
import codecs
import gzip
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, 'text', 'data', 'codepages')
CHARMAPS = '/usr/share/i18n/charmaps'

# Published mapping file -> the Debian source that carries it.
PYTHON_NAMES = {
    'KOI8-R.TXT': 'koi8_r', 'KOI8-U': 'koi8_u', 'KZ-1048': 'kz1048', 'PTCP154': 'ptcp154',
    'ARABIC.TXT': 'mac_arabic', 'CENTEURO.TXT': 'mac_latin2', 'CROATIAN.TXT': 'mac_croatian',
    'CYRILLIC.TXT': 'mac_cyrillic', 'FARSI.TXT': 'mac_farsi', 'GREEK.TXT': 'mac_greek',
    'ICELAND.TXT': 'mac_iceland', 'ROMAN.TXT': 'mac_roman', 'ROMANIAN.TXT': 'mac_romanian',
    'TURKISH.TXT': 'mac_turkish',
}
GLIBC_CHARMAPS = {'TCVN5712-1': 'TCVN5712-1', 'VISCII': 'VISCII'}

# glibc iconv(3) names of the members that glibc converts too; the tests
# compare the decode tables with glibc through these.
GLIBC_ICONV = {
    8: 'CP1250', 9: 'CP1251', 10: 'CP1252', 11: 'CP1253', 12: 'CP1254', 13: 'CP1255',
    14: 'CP1256', 15: 'CP1257', 16: 'CP1258', 17: 'WINDOWS-874', 18: 'ISO-8859-1',
    19: 'ISO-8859-2', 20: 'ISO-8859-3', 21: 'ISO-8859-4', 22: 'ISO-8859-5', 23: 'ISO-8859-6',
    24: 'ISO-8859-7', 25: 'ISO-8859-8', 26: 'ISO-8859-9', 27: 'ISO-8859-10', 28: 'ISO-8859-11',
    29: 'ISO-8859-13', 30: 'ISO-8859-14', 31: 'ISO-8859-15', 32: 'ISO-8859-16', 33: 'IBM437',
    34: 'CP737', 35: 'CP775', 36: 'IBM850', 37: 'IBM852', 38: 'IBM855', 39: 'IBM857',
    40: 'IBM860', 41: 'IBM861', 42: 'IBM862', 43: 'IBM863', 44: 'IBM864', 45: 'IBM865',
    46: 'IBM866', 47: 'IBM869', 48: 'KOI8-R', 49: 'KOI8-U', 50: 'IBM037', 51: 'IBM424',
    52: 'IBM500', 53: 'IBM875', 55: 'IBM1026', 62: 'ARMSCII-8', 65: 'ISIRI-3342',
    67: 'RK1048', 69: 'MIK', 70: 'PT154', 71: 'TCVN5712-1', 72: 'VISCII', 75: 'JUS_I.B1.002',
    99: 'ANSI_X3.4-1968', 172: 'MAC-CENTRALEUROPE', 174: 'MAC-CYRILLIC', 180: 'MAC-IS',
    182: 'MACINTOSH',
}


def fail(msg):
    sys.exit('gen_codepages: ' + msg)


def rows(name):
    with open(os.path.join(DATA, name), encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if line and not line.startswith('#'):
                yield line.split('\t')


def num(s):
    return int(s[2:], 16) if s.startswith(('0x', 'U+')) else int(s)


def glibc_table(name, size):
    """Decodes every byte with glibc iconv(3); None where glibc has no character."""
    import ctypes
    libc = ctypes.CDLL('libc.so.6', use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    libc.iconv.restype = ctypes.c_size_t
    libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4
    libc.iconv_close.argtypes = [ctypes.c_void_p]
    cd = libc.iconv_open(b'UTF-16LE', name.encode())
    if cd in (None, ctypes.c_void_p(-1).value):
        fail('glibc has no converter ' + name)
    out = []
    for b in range(size):
        libc.iconv(cd, None, None, None, None)
        inb = ctypes.create_string_buffer(bytes([b]), 1)
        outb = ctypes.create_string_buffer(8)
        ip, op = ctypes.c_char_p(ctypes.addressof(inb)), ctypes.c_char_p(ctypes.addressof(outb))
        il, ol = ctypes.c_size_t(1), ctypes.c_size_t(8)
        r = libc.iconv(cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol))
        if r != ctypes.c_size_t(-1).value:
            r = libc.iconv(cd, None, None, ctypes.byref(op), ctypes.byref(ol))
        n = 8 - ol.value
        out.append(None if r == ctypes.c_size_t(-1).value or n != 2 else outb.raw[0] | outb.raw[1] << 8)
    libc.iconv_close(cd)
    return out


def python_table(codec):
    info = codecs.lookup(codec)
    out = []
    for b in range(256):
        try:
            s = info.decode(bytes([b]))[0]
            out.append(ord(s) if len(s) == 1 else None)
        except UnicodeDecodeError:
            out.append(None)
    return out


def charmap_table(name):
    out = [None] * 256
    with gzip.open(os.path.join(CHARMAPS, name + '.gz'), 'rt', encoding='ascii', errors='replace') as f:
        for line in f:
            m = re.match(r'<U([0-9A-F]{4})>\s+/x([0-9a-f]{2})\s', line)
            if m:
                b = int(m.group(2), 16)
                if out[b] is not None:
                    fail('%s: byte 0x%02X twice' % (name, b))
                out[b] = int(m.group(1), 16)
    return out


def published_table(src):
    fname = src.split(':', 1)[1]
    if fname in GLIBC_CHARMAPS:
        return charmap_table(GLIBC_CHARMAPS[fname])
    if fname in PYTHON_NAMES:
        return python_table(PYTHON_NAMES[fname])
    m = re.match(r'CP(\d+)\.TXT$', fname)
    if m:
        return python_table('cp%03d' % int(m.group(1)))
    m = re.match(r'8859-(\d+)\.TXT$', fname)
    if m:
        return python_table('iso8859_%s' % m.group(1))
    fail('no Debian source for ' + fname)


class Member:
    pass


members = {}
for r in rows('members.tsv'):
    m = Member()
    m.id = int(r[0])
    m.ident, m.short = r[1], r[2]
    m.name = r[3][len('DecodeTable'):] if r[3] != '-' else None
    m.encoder = r[4]
    m.size = int(r[5])
    m.source, m.rule = r[6], r[7]
    m.bound = num(r[8]) if r[8] != '-' else None
    m.count = int(r[9]) if r[9] != '-' else None
    m.sets, m.checks, m.published, m.copies = {}, {}, {}, []
    m.filled, m.oneway, m.refused = set(), {}, set()
    members[m.id] = m

for r in rows('entries.tsv'):
    kind, mid = r[0], int(r[1])
    m = members[mid]
    if kind == 'copy':
        lo, hi = (int(x, 16) for x in r[2].split('-'))
        m.copies.append((lo, hi, int(r[3])))
    else:
        {'set': m.sets, 'check': m.checks, 'published': m.published}[kind][num(r[2])] = num(r[3])
for r in rows('filled.tsv'):
    members[int(r[0])].filled.add(num(r[1]))
for r in rows('oneway.tsv'):
    members[int(r[0])].oneway[num(r[1])] = num(r[2])
for r in rows('refused.tsv'):
    members[int(r[0])].refused.add(num(r[1]))

# ---- decode tables -------------------------------------------------------
done = {}


def build(m):
    if m.id in done:
        return done[m.id]
    if m.size == 0:
        done[m.id] = None
        return None
    if m.source.startswith('published'):
        t = published_table(m.source)
        for b, u in m.checks.items():
            if t[b] != u:
                fail('%s: byte 0x%02X is %s in the source, U+%04X expected' % (m.short, b, t[b], u))
        for lo, hi, src in m.copies:   # "the same as <src> but the listed bytes"
            other = build(members[src])
            for b in range(lo, hi + 1):
                if b not in m.checks and t[b] != other[b]:
                    fail('%s: byte 0x%02X differs from %s' % (m.short, b, members[src].short))
    else:
        # Bytes 0x00-0x7F are ASCII unless listed otherwise; copies first, then entries.
        t = list(range(0x80)) + [None] * 0x80
        for lo, hi, src in m.copies:
            other = build(members[src])
            t[lo:hi + 1] = other[lo:hi + 1]
    undefined = set(b for b in range(m.size) if t[b] is None)
    for b, u in m.sets.items():
        t[b] = u
        undefined.discard(b)
    # Every byte left undefined must be a stated filled entry; the published
    # tables leave exactly their filled entries undefined.
    if not undefined <= m.filled or (m.source.startswith('published') and undefined != m.filled):
        fail('%s: undefined bytes %s, filled entries stated %s' % (
            m.short, sorted(map(hex, undefined)), sorted(map(hex, m.filled))))
    m.undefined = undefined
    for b in undefined:
        t[b] = b
    for b in m.filled:
        if t[b] != b:
            fail('%s: filled entry 0x%02X holds U+%04X' % (m.short, b, t[b]))
    if m.size == 128:
        t = t[:128]
    for b, u in enumerate(t):
        if u is None or 0xD800 <= u <= 0xDFFF or u in (0xFFFD, 0xFFFE, 0xFFFF):
            fail('%s: bad entry at 0x%02X' % (m.short, b))
    done[m.id] = t
    return t


for m in members.values():
    build(m)

# ---- encoders --------------------------------------------------------------


def encode_map(m):
    """Code unit -> byte, for every mappable unit of the member."""
    t = done[m.id]
    enc = {}
    if m.size == 0:   # ISO-8859-1 and US-ASCII: pass-through only
        return {u: u for u in range(m.bound)}
    if m.rule == 'contract':
        # Pass-through below the bound, the published bytes at and above it.
        bound = next((b for b in range(256) if t[b] != b), 256)
        if bound != m.bound:
            fail('%s: bound 0x%02X, 0x%02X stated' % (m.short, bound, m.bound))
        for u in range(bound):
            enc[u] = u
        for b in range(bound, 256):
            if b not in m.undefined and t[b] not in enc:
                enc[t[b]] = b
    elif m.rule in ('lowest', 'lowest-ascii'):
        # The lowest byte that holds the unit; 'lowest-ascii' members take a
        # byte below 0x80 only where it holds its own ASCII character.
        for b in range(len(t)):
            if m.rule == 'lowest-ascii' and b < 0x80 and t[b] != b:
                continue
            enc.setdefault(t[b], b)
        for u in m.refused:
            if u not in t:
                fail('%s: refused U+%04X is not in the table' % (m.short, u))
            enc.pop(u, None)
    elif m.rule in ('mac', 'mac-highest'):
        order = range(255, -1, -1) if m.rule == 'mac-highest' else range(256)
        for b in order:
            enc.setdefault(t[b], b)
    else:
        fail('unknown rule ' + m.rule)
    for u, b in m.oneway.items():
        if u in enc:
            fail('%s: one-way U+%04X is already mappable' % (m.short, u))
        if t[b & (len(t) - 1)] == u:
            fail('%s: one-way U+%04X decodes from its byte' % (m.short, u))
        enc[u] = b
    return enc


out_members = []
out_data = []
HEADER = ('// Generated by tools/gen_codepages.py from the project\'s data files in\n'
          '// text/data/codepages/ and the vendor and ISO mappings that Debian ships\n'
          '// (Python codecs, glibc charmaps). Do not edit.\n')


def c_array(name, values, per_line, fmt):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append('    ' + ', '.join(fmt(v) for v in values[i:i + per_line]) + ',')
    return '%s = {\n%s\n};\n' % (name, '\n'.join(lines))


identity = list(range(256))
out_data.append(c_array('const char16_t kIdentityTable[256]', identity, 16, lambda v: '0x%04X' % v))
summary = []
for mid in sorted(members):
    m = members[mid]
    enc = encode_map(m)
    bound = 0
    while bound in enc and enc[bound] == bound and bound < 0x10000:
        bound += 1
    if m.bound is not None and m.size and bound < m.bound:
        fail('%s: pass-through stops at 0x%02X' % (m.short, bound))
    count = len(enc)
    if m.count is not None and count != m.count:
        fail('%s: %d mappable code units, %d stated' % (m.short, count, m.count))
    summary.append('%s %d' % (m.short, count))
    pairs = sorted((u, b) for u, b in enc.items() if u >= bound)
    for u in range(bound):
        if enc[u] != u:
            fail('%s: pass-through broken at U+%04X' % (m.short, u))
    if m.size:
        out_data.append(c_array('const char16_t DecodeTable%s[%d]' % (m.name, m.size),
                                done[m.id], 8, lambda v: '0x%04X' % v))
        out_data.append(c_array('const TEncodePair kEncode%s[%d]' % (m.name, len(pairs)),
                                pairs, 6, lambda p: '{0x%04X, 0x%02X}' % p))
        out_members.append('VTQ_SINGLE_BYTE_MEMBER(%d, %s, %d, 0x%04X)' % (mid, m.name, m.size, bound))
    else:
        if pairs:
            fail('%s: a member without a table needs no pairs' % m.short)

# The two-byte letters of the decomposing Windows-1258 encoder.
w1258 = encode_map(members[16])
dec = []
for r in rows('win1258_decomposed.tsv'):
    u, base, mark = num(r[0]), num(r[1]), num(r[2])
    if u in w1258:
        fail('Windows 1258: U+%04X is mappable as one byte' % u)
    if done[16][mark] not in (0x0300, 0x0301, 0x0303, 0x0309, 0x0323):
        fail('Windows 1258: 0x%02X is not a tone mark' % mark)
    dec.append((u, base, mark))
dec.sort()
out_data.append('const TDecomposedPair kWin1258Decomposed[%d] = {\n%s\n};\n' % (
    len(dec), '\n'.join('    {0x%04X, 0x%02X, 0x%02X},' % d for d in dec)))

# Where glibc departs from the published mapping that a member follows (glibc's
# IBM EBCDIC tables, its RFC 1345 Mac Icelandic, ...), or from the table that
# the project's data writes out for a described member: the tests allow
# exactly these differences beside the filled entries and the other editions'
# characters that the data files state.
glibc_rows = []
for mid, name in sorted(GLIBC_ICONV.items()):
    m = members[mid]
    size = 128 if m.size in (0, 128) and mid != 18 else 256
    glibc_rows.append('member\t%d\t%s' % (mid, name))
    if m.size == 0:
        continue
    pub = published_table(m.source) if m.source.startswith('published') else done[mid]
    theirs = glibc_table(name, size)
    for b in range(size):
        if theirs[b] != pub[b] and b not in m.filled and b not in m.published:
            glibc_rows.append('departure\t%d\t0x%02X\t%s\t%s' % (
                mid, b, 'U+%04X' % pub[b] if pub[b] is not None else '-',
                'U+%04X' % theirs[b] if theirs[b] is not None else '-'))
with open(os.path.join(ROOT, 'tests', 'text', 'data', 'codepages_glibc.tsv'), 'w') as f:
    f.write('# Generated by tools/gen_codepages.py. member: id, glibc iconv name;\n'
            '# departure: id, byte, the member\'s character (published or written out),\n'
            '#   glibc\'s (- for none)\n')
    f.write('\n'.join(glibc_rows) + '\n')

with open(os.path.join(ROOT, 'text', 'codepages_members.inc'), 'w') as f:
    f.write(HEADER)
    f.write('// VTQ_SINGLE_BYTE_MEMBER(EncodingId, name, decode entries, pass-through bound)\n')
    f.write('\n'.join(out_members) + '\n')
with open(os.path.join(ROOT, 'text', 'codepages_data.inc'), 'w') as f:
    f.write(HEADER)
    f.write('// Decode tables (entry b is the character of byte b), the mappable code\n'
            '// units at and above the pass-through bound as sorted (unit, byte) pairs,\n'
            '// and the two-byte letters of the decomposing Windows-1258 encoder.\n\n')
    f.write('\n'.join(out_data))
print('; '.join(summary))
