#!/usr/bin/env python3
"""Generates the constant flavor tables from the project's data files.

Reads flavors/data/*.tsv and writes
  flavors/regex_flavor_values.inc    enumerator lists of the regex and replacement flavors
  flavors/flavor_tables.inc          catalogue columns, capability rows, grammar choices
  pattern/split_flavors.inc          split-flavor identifiers, names, versions and flags

Capability rows are stored in the data files the way they are maintained:
families of neighbouring flavors, the first one listing every set bit per kind
("k0: 0-4 6; k1: ..."), each later one only what it adds to or drops from the
flavor before it ("k1 add 3 drop 4-6; ..."), or "as N" for a copy of flavor N.
This script expands them. Usage: python3 tools/gen_flavors.py [repository root]
"""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
DATA = os.path.join(ROOT, 'flavors', 'data')

REGEX_COUNT, REPLACE_COUNT, SPLIT_COUNT = 171, 44, 19
# Width in bits of each kind's set (kinds 0 to 8 regex, 9 replacement).
KIND_WIDTH = [64, 32, 96, 64, 160, 64, 192, 64, 64, 128]


def read_tsv(name):
    with open(os.path.join(DATA, name), encoding='utf-8') as f:
        lines = f.read().split('\n')
    header = lines[0].split('\t')
    rows = [l.split('\t') for l in lines[1:] if l]
    for r in rows:
        if len(r) != len(header):
            sys.exit('%s: bad row %r' % (name, r))
    return [dict(zip(header, r)) for r in rows]


def bits(text):
    """'0-4 6 9' -> {0,1,2,3,4,6,9}; '-' or '' -> empty."""
    out = set()
    for tok in text.split():
        if tok == '-':
            continue
        m = re.fullmatch(r'(\d+)-(\d+)', tok)
        if m:
            a, b = int(m.group(1)), int(m.group(2))
            if a > b:
                sys.exit('bad range ' + tok)
            out.update(range(a, b + 1))
        elif re.fullmatch(r'\d+', tok):
            out.add(int(tok))
        else:
            sys.exit('bad bit list item %r' % tok)
    return out


def apply_delta(base, text):
    """'add 1 2 drop 3' applied to a copy of base."""
    res = set(base)
    m = re.fullmatch(r'(?:add ((?:[\d-]+ ?)+?))? ?(?:drop ((?:[\d-]+ ?)+))?', text.strip())
    if not m or not (m.group(1) or m.group(2)):
        sys.exit('bad delta %r' % text)
    res |= bits(m.group(1) or '')
    dropped = bits(m.group(2) or '')
    res -= dropped
    return res


def expand_regex_rows(rows):
    result = []
    for i, r in enumerate(rows):
        if int(r['ordinal']) != i:
            sys.exit('regex capability rows out of order at %d' % i)
        spec = r['row'].strip()
        m = re.fullmatch(r'as (\d+)', spec)
        if m:
            n = int(m.group(1))
            if n >= i:
                sys.exit('row %d copies a later row' % i)
            result.append([set(k) for k in result[n]])
            continue
        parts = [p.strip() for p in spec.split(';')]
        if re.match(r'k\d:', parts[0]):
            kinds = {}
            for p in parts:
                m = re.fullmatch(r'k(\d): (.*)', p)
                if not m:
                    sys.exit('row %d: bad part %r' % (i, p))
                kinds[int(m.group(1))] = bits(m.group(2))
            if sorted(kinds) != list(range(9)):
                sys.exit('row %d: a family head must list all nine kinds' % i)
            result.append([kinds[k] for k in range(9)])
        else:
            if not result:
                sys.exit('first row must be complete')
            row = [set(k) for k in result[-1]]
            for p in parts:
                m = re.fullmatch(r'k(\d) (.*)', p)
                if not m:
                    sys.exit('row %d: bad part %r' % (i, p))
                k = int(m.group(1))
                row[k] = apply_delta(row[k], m.group(2))
            result.append(row)
    return result


def expand_replace_rows(rows):
    result = []
    for i, r in enumerate(rows):
        if int(r['ordinal']) != i:
            sys.exit('replacement capability rows out of order at %d' % i)
        spec = r['bits'].strip()
        m = re.fullmatch(r'as (\d+)', spec)
        if m:
            result.append(set(result[int(m.group(1))]))
        elif spec.startswith('add') or spec.startswith('drop'):
            result.append(apply_delta(result[-1], spec.replace(';', ' ')))
        else:
            result.append(bits(spec))
    return result


def words(s, width):
    n = (width + 63) // 64
    w = [0] * n
    for b in s:
        if b >= width:
            sys.exit('bit %d beyond the set width %d' % (b, width))
        w[b // 64] |= 1 << (b % 64)
    return w


def c16(s):
    out = []
    for ch in s:
        o = ord(ch)
        if ch in '"\\':
            out.append('\\' + ch)
        elif 32 <= o < 127:
            out.append(ch)
        else:
            out.append('\\u%04X' % o)
    return 'u"' + ''.join(out) + '"'


def c8(s):
    for ch in s:
        if not (32 <= ord(ch) < 127) or ch in '"\\':
            sys.exit('identifier is not plain ASCII: %r' % s)
    return '"' + s + '"'


def hexw(w):
    return '0x%xu' % w if w < (1 << 32) else '0x%xull' % w


HEADER_TEXT = ('// Generated by tools/gen_flavors.py from the project\'s data files in\n'
               '// flavors/data/: %s.\n'
               '// Do not edit; change the data and rerun the generator.\n')


class _Header:
    def __mod__(self, files):
        names = [f.strip() for f in files.split(',')]
        lines, cur = [], ''
        for n in names:
            if cur and len(cur) + len(n) > 60:
                lines.append(cur + ',')
                cur = n
            else:
                cur = (cur + ', ' + n) if cur else n
        lines.append(cur)
        return (HEADER_TEXT % '\n//   '.join(lines)).rstrip('\n')


HEADER = _Header()


def strings_table(decl, items, conv, per_line=1):
    out = ['%s = {' % decl]
    for i in range(0, len(items), per_line):
        out.append('    ' + ', '.join(conv(x) for x in items[i:i + per_line]) + ',')
    out.append('};')
    return '\n'.join(out)


def numbers_table(decl, items, per_line=12, fmt=str):
    out = ['%s = {' % decl]
    for i in range(0, len(items), per_line):
        out.append('    ' + ', '.join(fmt(x) for x in items[i:i + per_line]) + ',')
    out.append('};')
    return '\n'.join(out)


def main():
    regex = read_tsv('regex_flavors.tsv')
    replace = read_tsv('replace_flavors.tsv')
    split = read_tsv('split_flavors.tsv')
    legacy = read_tsv('legacy_ids.tsv')
    choices = read_tsv('flavor_choices.tsv')
    pcre2 = read_tsv('pcre2_versions.tsv')
    if len(regex) != REGEX_COUNT or len(replace) != REPLACE_COUNT or len(split) != SPLIT_COUNT:
        sys.exit('unexpected flavor counts')
    rrows = expand_regex_rows(read_tsv('regex_capabilities.tsv'))
    prow = expand_replace_rows(read_tsv('replace_capabilities.tsv'))
    for i, r in enumerate(read_tsv('regex_capabilities.tsv')):
        if r['value'] != regex[i]['value']:
            sys.exit('capability row %d names %s' % (i, r['value']))
    for i, r in enumerate(read_tsv('replace_capabilities.tsv')):
        if r['value'] != replace[i]['value']:
            sys.exit('replacement row %d names %s' % (i, r['value']))

    # Enumerators.
    with open(os.path.join(ROOT, 'flavors', 'regex_flavor_values.inc'), 'w', encoding='utf-8') as f:
        f.write(HEADER % 'regex_flavors.tsv, replace_flavors.tsv' + '\n')
        f.write('// Define VTQ_FLAVOR_VALUES as 1 (regex flavors) or 2 (replacement flavors) first.\n')
        f.write('#if VTQ_FLAVOR_VALUES == 1\n')
        for r in regex:
            f.write('  %s = %s,\n' % (r['value'], r['ordinal']))
        f.write('#elif VTQ_FLAVOR_VALUES == 2\n')
        for r in replace:
            f.write('  %s = %s,\n' % (r['value'], r['ordinal']))
        f.write('#endif\n')

    out = [HEADER % 'regex_flavors.tsv, replace_flavors.tsv, legacy_ids.tsv, '
           'regex_capabilities.tsv, replace_capabilities.tsv, flavor_choices.tsv, pcre2_versions.tsv, '
           'option_names.tsv, posix_class_names.tsv']
    out.append(strings_table('const char16_t* const RegexFlavorNames[kRegexFlavorCount]',
                             [r['name'] for r in regex], c16))
    out.append(strings_table('const char16_t* const RegexFlavorIDs[kRegexFlavorCount]',
                             [r['identifier'] for r in regex], c16, 4))
    out.append(strings_table('const char* const RegexFlavorIDsUTF8[kRegexFlavorCount]',
                             [r['identifier'] for r in regex], c8, 4))
    out.append(strings_table('const char16_t* const RegexFlavorMarvisquelIDs[kRegexFlavorCount]',
                             [r['generator'] for r in regex], c16, 6))
    out.append(numbers_table('const uint32_t RegexFlavorVersions[kRegexFlavorCount]',
                             [int(r['since']) for r in regex]))
    rep_sets, split_sets = [], []
    for r in regex:
        rs = bits(r['replace'])
        ss = bits(r['split'])
        if any(b >= REPLACE_COUNT for b in rs) or any(b >= SPLIT_COUNT for b in ss):
            sys.exit('flavor %s names an unknown replacement or split flavor' % r['ordinal'])
        rep_sets.append(words(rs, 64)[0])
        split_sets.append(words(ss, 32)[0])
    out.append(numbers_table('const uint64_t RegexFlavorReplaceFlavors[kRegexFlavorCount]', rep_sets, 6, hexw))
    out.append(numbers_table('const uint32_t RegexFlavorSplitFlavors[kRegexFlavorCount]', split_sets, 8, hexw))

    out.append(strings_table('const char16_t* const RegexReplaceFlavorNames[kRegexReplaceFlavorCount]',
                             [r['name'] for r in replace], c16))
    out.append(strings_table('const char16_t* const RegexReplaceFlavorIDs[kRegexReplaceFlavorCount]',
                             [r['identifier'] for r in replace], c16, 4))
    out.append(strings_table('const char* const RegexReplaceFlavorIDsUTF8[kRegexReplaceFlavorCount]',
                             [r['identifier'] for r in replace], c8, 4))
    out.append(strings_table('const char16_t* const RegexReplaceFlavorMarvisquelIDs[kRegexReplaceFlavorCount]',
                             [r['generator'] for r in replace], c16, 6))
    out.append(numbers_table('const uint32_t RegexReplaceFlavorVersions[kRegexReplaceFlavorCount]',
                             [int(r['since']) for r in replace]))

    kinds = {'regex': [], 'replacement': [], 'split': []}
    for l in legacy:
        kinds[l['table']].append(l)
    limits = {'regex': REGEX_COUNT, 'replacement': REPLACE_COUNT, 'split': SPLIT_COUNT}
    names = {'regex': ('TLegacyRegexFlavor', 'RegexFlavorLegacyIDs', 'TRegexFlavor'),
             'replacement': ('TLegacyRegexReplaceFlavor', 'RegexReplaceFlavorLegacyIDs', 'TRegexReplaceFlavor'),
             'split': ('TLegacyRegexSplitFlavor', 'RegexSplitFlavorLegacyIDs', 'TRegexSplitFlavor')}
    for k in ('regex', 'replacement', 'split'):
        rec, arr, enum = names[k]
        for l in kinds[k]:
            if int(l['ordinal']) >= limits[k]:
                sys.exit('legacy identifier %s points past the table' % l['identifier'])
        out.append(strings_table('const %s %s[%d]' % (rec, arr, len(kinds[k])), kinds[k],
                                 lambda l: '{%s, static_cast<%s>(%s)}' % (c16(l['identifier']), enum, l['ordinal'])))

    for k in range(9):
        width = KIND_WIDTH[k]
        n = (width + 63) // 64
        lines = ['constinit const TAspectSet%d RegexFlavorAspects%d[kRegexFlavorCount] = {' % (k, k)]
        for i, row in enumerate(rrows):
            lines.append('    TAspectSet%d::FromWords({%s}),  // %d' % (k, ', '.join(hexw(w) for w in words(row[k], width)), i))
        lines.append('};')
        out.append('\n'.join(lines))
    lines = ['constinit const TAspectSet9 RegexReplaceFlavorAspects[kRegexReplaceFlavorCount] = {']
    for i, row in enumerate(prow):
        lines.append('    TAspectSet9::FromWords({%s}),  // %d' % (', '.join(hexw(w) for w in words(row, 128)), i))
    lines.append('};')
    out.append('\n'.join(lines))

    # Grammar choices of the C++ standard-library flavors 120..170.
    table = {}
    cols = ['ecma', 'bre', 'ere', 'grep', 'egrep', 'awk']
    for c in choices:
        for f in bits(c['flavors']):
            if f in table:
                sys.exit('flavor %d has two grammar-choice rows' % f)
            table[f] = [int(c[x]) for x in cols]
    if sorted(table) != list(range(120, 171)):
        sys.exit('grammar choices must cover flavors 120 to 170 exactly')
    lines = ['const uint8_t FlavorChoiceFlavors[51][6] = {']
    for f in range(120, 171):
        lines.append('    {%s},  // %d' % (', '.join(str(x) for x in table[f]), f))
    lines.append('};')
    out.append('\n'.join(lines))

    pv = {int(p['flavor']): int(p['version']) for p in pcre2}
    if sorted(pv) != [41, 42]:
        sys.exit('version numbers expected for flavors 41 and 42')
    out.append('const uint32_t PCRE2VersionNumbers[2] = {%d, %d};' % (pv[41], pv[42]))

    # Names and numbers of the flavored option enumerations.
    opts = {}
    for o in read_tsv('option_names.tsv'):
        opts.setdefault(o['table'], []).append(o)
    for t, n in (('FlavorChoiceNames', 7), ('MultiLineBreaksNames', 6)):
        vals = [o['value'] for o in opts[t]]
        if len(vals) != n or [int(o['index']) for o in opts[t]] != list(range(n)):
            sys.exit('%s must list %d names in order' % (t, n))
        out.append(strings_table('const char16_t* const %s[%d]' % (t, n), vals, c16, 7))
        out.append(strings_table('const char* const %sUTF8[%d]' % (t, n), vals, c8, 7))
    for t in ('MultiLineBreaksOptionBits', 'MultiLineBreaksMasks'):
        if [int(o['index']) for o in opts[t]] != list(range(1, 6)):
            sys.exit('%s must list romlbLF to romlbUnicode' % t)
        # Index 0 (romlbDefault) has no entry of its own.
        out.append(numbers_table('const uint8_t %s[6]' % t, [0] + [int(o['value']) for o in opts[t]]))

    posix = read_tsv('posix_class_names.tsv')
    if len(posix) != 17 or any(p['canonical'] != p['property'].lower() for p in posix):
        sys.exit('POSIX class names: 17 pairs of one name in two spellings expected')
    out.append(strings_table('const char16_t* const PosixClassCanonicalNames[17]',
                             [p['canonical'] for p in posix], c16, 9))
    out.append(strings_table('const char16_t* const PosixClassPropertyNames[17]',
                             [p['property'] for p in posix], c16, 9))

    with open(os.path.join(ROOT, 'flavors', 'flavor_tables.inc'), 'w', encoding='utf-8') as f:
        f.write('\n\n'.join(out) + '\n')

    # Split flavors (the pattern engine's splitter reads the flags).
    flags = []
    for i, s in enumerate(split):
        if int(s['ordinal']) != i:
            sys.exit('split flavors out of order')
        a, b = bits(s['flags']), bits(s['flags_splitter'])
        if a != b:
            sys.exit('split flavor %s: the two flag lists differ' % s['identifier'])
        flags.append(words(a, 64)[0])
    sp = [HEADER % 'split_flavors.tsv']
    sp.append(strings_table('const char16_t* const RegexSplitFlavorIDs[kRegexSplitFlavorCount]',
                            [s['identifier'] for s in split], c16, 4))
    sp.append(strings_table('const char* const RegexSplitFlavorIDsUTF8[kRegexSplitFlavorCount]',
                            [s['identifier'] for s in split], c8, 4))
    sp.append(strings_table('const char16_t* const RegexSplitFlavorNames[kRegexSplitFlavorCount]',
                            [s['name'] for s in split], c16))
    sp.append(numbers_table('const uint32_t RegexSplitFlavorVersions[kRegexSplitFlavorCount]',
                            [int(s['since']) for s in split]))
    sp.append(numbers_table('const TSplitFlavorFlags RegexSplitFlavorFlags[kRegexSplitFlavorCount]',
                            flags, 4, hexw))
    with open(os.path.join(ROOT, 'pattern', 'split_flavors.inc'), 'w', encoding='utf-8') as f:
        f.write('\n\n'.join(sp) + '\n')


if __name__ == '__main__':
    main()
