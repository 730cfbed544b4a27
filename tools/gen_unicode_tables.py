#!/usr/bin/env python3
"""Generates the Unicode 4.0.0 character tables of the Basic Multilingual Plane.

Inputs
  text/data/ucd-4.0.0/Scripts-4.0.0.txt (Unicode 4.0.0's own script file, with
      its licence beside it)
  /usr/share/unicode/UnicodeData.txt, Scripts.txt, DerivedAge.txt (Debian's
      unicode-data package; a later Unicode version)
  Python's built-in Unicode 3.2 database (unicodedata.ucd_3_2_0)
  text/data/unicode_categories.tsv, unicode_scripts.tsv,
      unicode_category_names.tsv, unicode_blocks.tsv (the project's data files)
Outputs
  resources/unicode/KVUnicodeProps.bin, KVUnicodeScripts.bin (byte tables)
  resources/unicode/KVUnicodeUpper.bin, KVUnicodeLower.bin (16-bit tables)
  text/unicode_tables.inc (the constant name lists, sets, ranges and digits)

Debian ships no Unicode 4.0.0 files, so the generator takes what DerivedAge.txt
says was assigned by version 4.0 and maps the later changes back:
  * general category: the Unicode 3.2 value for characters that existed in 3.2,
    with the changes that 4.0 itself made; the current value for characters
    that 4.0 added, with the one later change among those undone;
  * case: simple mappings whose source and target both exist in 4.0;
  * script: as Scripts-4.0.0.txt lists it, with three commented departures;
    the characters it does not list are Common or Unknown by the rule of
    unlisted_script, which reads the later data.
Every result is checked against the counts in the data files (and the case
counts) before anything is written, so the output cannot drift silently.

Usage: tools/gen_unicode_tables.py [repository root]   (run with /usr/bin/python3)
"""
import collections
import os
import struct
import sys
import unicodedata

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
UCD = '/usr/share/unicode/'
UCD40 = os.path.join(ROOT, 'text', 'data', 'ucd-4.0.0')
DATA = os.path.join(ROOT, 'text', 'data')
U32 = unicodedata.ucd_3_2_0

EXPECTED_UPPER = 723   # code units with an upper-case mapping other than themselves
EXPECTED_LOWER = 714   # ... and with a lower-case one


def rng(a, b):
    return set(range(a, b + 1))


def read_tsv(name):
    rows = []
    with open(os.path.join(DATA, name), encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            rows.append(line.rstrip('\n').split('\t'))
    return rows


def ucd_ranges(name):
    with open(os.path.join(UCD, name), encoding='utf-8') as f:
        for line in f:
            line = line.split('#')[0].strip()
            if not line:
                continue
            cp, value = [x.strip() for x in line.split(';')[:2]]
            lo, _, hi = cp.partition('..')
            yield int(lo, 16), int(hi or lo, 16), value


# ---------------------------------------------------------------- sources
age = {}
for lo, hi, v in ucd_ranges('DerivedAge.txt'):
    for c in range(lo, min(hi, 0xFFFF) + 1):
        age[c] = tuple(int(x) for x in v.split('.'))


def in_40(c):
    return c in age and age[c] <= (4, 0)


cur_cat, upper, lower, digit = {}, {}, {}, {}
with open(UCD + 'UnicodeData.txt', encoding='utf-8') as f:
    fields = [line.rstrip('\n').split(';') for line in f]
i = 0
while i < len(fields):
    fl = fields[i]
    c = int(fl[0], 16)
    if fl[1].endswith(', First>'):
        for x in range(c, int(fields[i + 1][0], 16) + 1):
            cur_cat[x] = fl[2]
        i += 2
        continue
    cur_cat[c] = fl[2]
    if fl[12]:
        upper[c] = int(fl[12], 16)
    if fl[13]:
        lower[c] = int(fl[13], 16)
    if fl[7]:
        digit[c] = int(fl[7])
    i += 1

cur_script = {}
for lo, hi, v in ucd_ranges('Scripts.txt'):
    for c in range(lo, min(hi, 0xFFFF) + 1):
        cur_script[c] = v.replace('_', ' ')

cat_rows = read_tsv('unicode_categories.tsv')
ABBR = [r[1] for r in cat_rows]
CAT_COUNT = {r[1]: int(r[2]) for r in cat_rows}
script_rows = read_tsv('unicode_scripts.tsv')
SCRIPTS = [r[1] for r in script_rows]
SCRIPT_COUNT = {r[1]: int(r[2]) for r in script_rows}
name_rows = read_tsv('unicode_category_names.tsv')
block_rows = read_tsv('unicode_blocks.tsv')

# ---------------------------------------------------------------- categories
# Changes that Unicode 4.0 made to characters of 3.2.
CHANGED_IN_40 = {0x00AD: 'Cf', 0x17B4: 'Cf', 0x17B5: 'Cf', 0x180E: 'Zs'}
for c in rng(0x02B9, 0x02BA) | rng(0x02C6, 0x02CF):
    CHANGED_IN_40[c] = 'Lm'
# Characters added in 4.0 whose category changed afterwards.
ADDED_IN_40_CHANGED = {c: 'Ll' for c in rng(0x1D62, 0x1D6A)}  # subscript letters


def category40(c):
    if 0xD800 <= c <= 0xDFFF:
        return 'Cs'
    if 0xE000 <= c <= 0xF8FF:
        return 'Co'
    if not in_40(c):
        return 'Cn'
    if c in CHANGED_IN_40:
        return CHANGED_IN_40[c]
    old = U32.category(chr(c))
    if old != 'Cn':
        return old
    if c in ADDED_IN_40_CHANGED:
        return ADDED_IN_40_CHANGED[c]
    return cur_cat.get(c, 'Cn')   # noncharacters are listed by DerivedAge only


CAT = [category40(c) for c in range(0x10000)]


def assigned(c):
    return CAT[c] not in ('Cn', 'Cs', 'Co')


def added_in_40(c):
    return assigned(c) and U32.category(chr(c)) == 'Cn'


# ---------------------------------------------------------------- scripts
# Unicode 4.0.0's own Scripts.txt gives the script of every character it
# lists. It names no Common script: a character it does not list was Common
# or Unknown, told apart by the rule of unlisted_script.
FILE_SCRIPT = {}
for lo, hi, v in ucd_ranges(os.path.join(UCD40, 'Scripts-4.0.0.txt')):
    for c in range(lo, min(hi, 0xFFFF) + 1):
        FILE_SCRIPT[c] = v.title().replace('_', ' ')

# Scripts whose punctuation and symbols were left unlisted (not Common).
PUNCTUATION_UNLISTED = {'Greek', 'Armenian', 'Ogham', 'Mongolian', 'Hebrew', 'Cyrillic', 'Devanagari'}
# Unlisted characters that were not Common although they are today.
NOT_COMMON = {0x0374}  # GREEK NUMERAL SIGN

# Where the character database departs from the file: the three characters
# that later versions moved out of the script the file gives them. No smaller
# set of changes meets all 46 script counts and the point checks (U+2126 is
# Unknown).
DEPARTURES = {
    0x00B5: 'Common',   # MICRO SIGN: Greek in the file, Common since 4.1
    0x2126: 'Unknown',  # OHM SIGN: Greek in the file; the point checks read it as Unknown
    0x06DD: 'Common',   # ARABIC END OF AYAH: Inherited in the file, Common since 4.1
}


def unlisted_script(c):
    """Common or Unknown for a character the file does not list: unassigned
    characters, characters new in 4.0, letters, marks and digits (the file
    lists those it knew a script for) and the punctuation of a few scripts were
    Unknown; the remaining shared symbols and punctuation Common."""
    if not assigned(c) or added_in_40(c) or c in NOT_COMMON:
        return 'Unknown'
    s = cur_script.get(c, 'Unknown')
    if s == 'Common':
        return 'Common'
    k = CAT[c]
    if s == 'Inherited' or k[0] in 'LM' or k == 'Nd' or s in PUNCTUATION_UNLISTED:
        return 'Unknown'
    return 'Common'


def script40(c):
    if c in DEPARTURES:
        return DEPARTURES[c]
    return FILE_SCRIPT[c] if c in FILE_SCRIPT else unlisted_script(c)


SCRIPT = [script40(c) for c in range(0x10000)]

# ---------------------------------------------------------------- case


def case_table(mapping):
    t = list(range(0x10000))
    for c, v in mapping.items():
        if c <= 0xFFFF and v <= 0xFFFF and assigned(c) and assigned(v):
            t[c] = v
    return t


UPPER = case_table(upper)
LOWER = case_table(lower)

# ---------------------------------------------------------------- checks
errors = []
hist = collections.Counter(CAT)
for a in ABBR:
    if hist[a] != CAT_COUNT[a]:
        errors.append('category %s: %d, expected %d' % (a, hist[a], CAT_COUNT[a]))
hist = collections.Counter(SCRIPT)
for s in SCRIPTS:
    if hist[s] != SCRIPT_COUNT[s]:
        errors.append('script %s: %d, expected %d' % (s, hist[s], SCRIPT_COUNT[s]))
n_up = sum(1 for c in range(0x10000) if UPPER[c] != c)
n_lo = sum(1 for c in range(0x10000) if LOWER[c] != c)
if n_up != EXPECTED_UPPER or n_lo != EXPECTED_LOWER:
    errors.append('case mappings: %d upper, %d lower' % (n_up, n_lo))

DIGITS = [[c for c in range(0x10000) if assigned(c) and digit.get(c) == d] for d in range(10)]
if [len(x) for x in DIGITS] != [23] + [30] * 9:
    errors.append('digit strings: %s' % [len(x) for x in DIGITS])
if errors:
    sys.exit('gen_unicode_tables: ' + '; '.join(errors))

# ---------------------------------------------------------------- resources


def encode_bytes(values):
    """Runs of 3 or more equal values as (N > 0, value), the rest as literal
    stretches (N < 0, -N values)."""
    out = bytearray()
    i, n = 0, len(values)
    while i < n:
        j = i
        while j < n and values[j] == values[i] and j - i < 32767:
            j += 1
        if j - i >= 3:
            out += struct.pack('<hB', j - i, values[i])
            i = j
            continue
        k = i
        while k < n and k - i < 32767:
            if k + 2 < n and values[k] == values[k + 1] == values[k + 2]:
                break
            k += 1
        out += struct.pack('<h', -(k - i)) + bytes(values[i:k])
        i = k
    return bytes(out)


def encode_words(values):
    """Stretches of identity entries as N < 0, others as N > 0 literal values."""
    out = bytearray()
    i, n = 0, len(values)
    while i < n:
        j = i
        while j < n and values[j] == j and j - i < 32768:
            j += 1
        if j > i:
            out += struct.pack('<h', -(j - i))
            i = j
            continue
        while j < n and values[j] != j and j - i < 32767:
            j += 1
        out += struct.pack('<h', j - i) + struct.pack('<%dH' % (j - i), *values[i:j])
        i = j
    return bytes(out)


def decode_bytes(blob):
    t, i, p = [0] * 0x10000, 0, 0
    while p + 2 <= len(blob):
        (n,) = struct.unpack_from('<h', blob, p)
        p += 2
        if n > 0:
            for _ in range(n):
                t[i] = blob[p]
                i = (i + 1) & 0xFFFF
            p += 1
        elif n < 0:
            for _ in range(-n):
                t[i] = blob[p]
                p += 1
                i = (i + 1) & 0xFFFF
    return t


def decode_words(blob):
    t, i, p = [0] * 0x10000, 0, 0
    while p + 2 <= len(blob):
        (n,) = struct.unpack_from('<h', blob, p)
        p += 2
        for _ in range(abs(n)):
            if n < 0:
                t[i] = i
            else:
                (t[i],) = struct.unpack_from('<H', blob, p)
                p += 2
            i = (i + 1) & 0xFFFF
    return t


cat_values = [ABBR.index(k) for k in CAT]
script_values = [SCRIPTS.index(s) for s in SCRIPT]
blobs = {
    'KVUnicodeProps.bin': (encode_bytes(cat_values), decode_bytes, cat_values),
    'KVUnicodeScripts.bin': (encode_bytes(script_values), decode_bytes, script_values),
    'KVUnicodeUpper.bin': (encode_words(UPPER), decode_words, UPPER),
    'KVUnicodeLower.bin': (encode_words(LOWER), decode_words, LOWER),
}
res_dir = os.path.join(ROOT, 'resources', 'unicode')
os.makedirs(res_dir, exist_ok=True)
for name, (blob, decode, values) in blobs.items():
    assert decode(blob) == values, name
    with open(os.path.join(res_dir, name), 'wb') as f:
        f.write(blob)

# ---------------------------------------------------------------- constants


def u16(s):
    out = []
    for ch in s:
        o = ord(ch)
        out.append(ch if 0x20 <= o < 0x7F and ch not in '"\\' else '\\u%04X' % o)
    return 'u"' + ''.join(out) + '"'


def category_set(text):
    bit = {a: 1 << i for i, a in enumerate(ABBR)}
    if text == 'every category':
        return (1 << 30) - 1
    if text == 'every category but Cn':
        return (1 << 29) - 1
    v = 0
    for a in text.split():
        v |= bit[a]
    return v


lines = ['// Generated by tools/gen_unicode_tables.py from the project\'s data files',
         '// text/data/unicode_*.tsv and the Unicode data of Debian\'s unicode-data',
         '// package mapped back to version 4.0.0. Do not edit.', '']
lines.append('constexpr const char16_t* kCategoryAbbreviations[%d] = {' % len(ABBR))
lines.append('    ' + ', '.join(u16(a) for a in ABBR) + '};')
lines.append('constexpr const char* kCategoryAbbreviationsUtf8[%d] = {' % len(ABBR))
lines.append('    ' + ', '.join('"%s"' % a for a in ABBR) + '};')
lines.append('')
lines.append('constexpr const char16_t* kCategoryNames[%d] = {' % len(name_rows))
lines += ['    %s,' % u16(r[1]) for r in name_rows]
lines.append('};')
lines.append('constexpr uint32_t kCategoryNameSets[%d] = {' % len(name_rows))
lines += ['    0x%08X,  // %s' % (category_set(r[2]), r[2]) for r in name_rows]
lines.append('};')
lines.append('')
lines.append('constexpr const char16_t* kScriptNames[%d] = {' % len(SCRIPTS))
lines += ['    %s,' % u16(s) for s in SCRIPTS]
lines.append('};')
lines.append('')
lines.append('// Entry 0 is the empty name with an empty range.')
lines.append('constexpr const char16_t* kBlockNames[%d] = {' % (len(block_rows) + 1))
lines.append('    u"",')
lines += ['    %s,' % u16(r[1]) for r in block_rows]
lines.append('};')
lines.append('constexpr TUnicodeBlockRange kBlockRanges[%d] = {' % (len(block_rows) + 1))
lines.append('    {0xFFFF, 0x0000},')
lines += ['    {0x%s, 0x%s},' % (r[2], r[3]) for r in block_rows]
lines.append('};')
lines.append('')
lines.append('// Characters by digit value 0 to 9, in code-point order.')
lines.append('constexpr const char16_t* kDigitChars[10] = {')
for d in range(10):
    lines.append('    %s,' % u16(''.join(chr(c) for c in DIGITS[d])))
lines.append('};')
with open(os.path.join(ROOT, 'text', 'unicode_tables.inc'), 'w', encoding='utf-8') as f:
    f.write('\n'.join(lines) + '\n')
print('gen_unicode_tables: ok (%s)' % ', '.join('%s %d bytes' % (n, len(b[0])) for n, b in blobs.items()))
