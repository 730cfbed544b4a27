#!/usr/bin/env python3
"""Generates the tables of the East Asian multi-byte code pages.

Inputs (as Debian ships them):
  Python's codecs cp932, gbk (the Windows 936 table), cp949 and cp950: the two-byte
      characters of the four Windows double-byte code pages and the single bytes of 932;
  glibc's charmaps under /usr/share/i18n/charmaps: EUC-JP (JIS X 0208 and JIS X 0212),
      EUC-KR (KS X 1001), GB2312 and EUC-TW (CNS 11643 planes 1 and 2);
  the Unihan database (/usr/share/unicode/Unihan_OtherMappings.txt.bz2), field
      kCNS1986: CNS 11643-1986 plane 14, and a cross-check of planes 1 and 2;
  Perl's Encode codec "MacKorean": the symbol rows 0xA1-0xA9 of Mac OS Korean.

Outputs (committed; the build never runs this):
  resources/dbcs/KVUnicodeWin932.bin, ...Win936.bin, ...Win949.bin, ...Win950.bin
      the double-byte tables in the program's resource format (below);
  text/dbcs_tables.inc
      the constant 94 x 94 forward tables and the Mac Korean symbol rows.

Resource format, all 16-bit values little-endian, no header: Windows 932 only, 256
code units of the single-byte table (0 = no character); the 256-byte lead-byte table
(row number, or 0xFF for a byte that leads nothing); then one record per lead byte in
ascending order: the lowest trail byte F with a character, the highest T, and T - F + 1
code units for the trail bytes F to T (0 = no character).

Every count the tables are known to have is checked; a mismatch stops the generator.
"""
import bz2
import gzip
import os
import re
import struct
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHARMAPS = '/usr/share/i18n/charmaps'
UNIHAN = '/usr/share/unicode/Unihan_OtherMappings.txt.bz2'


def check(cond, what):
    if not cond:
        sys.exit('gen_dbcs_tables: check failed: ' + what)


# ---------------------------------------------------------------------------
# Sources

def load_charmap(name):
    """Byte sequence -> code point of every one-to-one entry of a glibc charmap."""
    entry = re.compile(r'^(?:%IRREVERSIBLE%)?<U([0-9A-Fa-f]+)>\s+((?:/x[0-9a-fA-F]{2})+)')
    result = {}
    inside = False
    with gzip.open(os.path.join(CHARMAPS, name + '.gz'), 'rt', encoding='latin-1') as f:
        for line in f:
            if line.startswith('CHARMAP'):
                inside = True
            elif line.startswith('END CHARMAP'):
                break
            elif inside:
                m = entry.match(line)
                if m:
                    seq = bytes(int(x, 16) for x in m.group(2).split('/x')[1:])
                    result.setdefault(seq, int(m.group(1), 16))
    return result


def euc_cells(charmap, prefix=b''):
    """(lead, trail) -> code point of the two-byte EUC codes after `prefix`."""
    n = len(prefix) + 2
    return {(s[-2], s[-1]): cp for s, cp in charmap.items()
            if len(s) == n and s.startswith(prefix) and s[-2] >= 0xA1 and s[-1] >= 0xA1}


def python_pairs(codec, leads):
    """(lead, trail) -> code point of every pair the codec decodes to one character."""
    result = {}
    for lead in leads:
        for trail in range(0x40, 0x100):
            try:
                s = bytes([lead, trail]).decode(codec)
            except UnicodeDecodeError:
                continue
            if len(s) == 1:
                result[(lead, trail)] = ord(s)
    return result


def unihan_cns1986():
    """plane ('1', '2', 'E') -> {(lead, trail): code point} in EUC byte form."""
    planes = {}
    with bz2.open(UNIHAN, 'rt', encoding='utf-8') as f:
        for line in f:
            if '\tkCNS1986\t' not in line:
                continue
            cp, _, values = line.rstrip('\n').split('\t')
            for value in values.split():
                plane, code = value.split('-')
                code = int(code, 16) | 0x8080
                planes.setdefault(plane, {})[(code >> 8, code & 0xFF)] = int(cp[2:], 16)
    return planes


def perl_mac_korean():
    """(lead, trail) -> list of code points, rows 0xA1-0xA9, trail bytes 0x41-0xFE."""
    script = r'''
use Encode;
for my $l (0xA1..0xA9) { for my $t (0x41..0xFE) {
  my $s = eval { Encode::decode("MacKorean", pack("CC", $l, $t), Encode::FB_CROAK) };
  printf "%02X %02X %s\n", $l, $t, defined $s ? join(",", map { sprintf "%04X", ord } split //, $s) : "-";
}}'''
    out = subprocess.run(['perl', '-e', script], check=True, capture_output=True, text=True).stdout
    result = {}
    for line in out.splitlines():
        lead, trail, cps = line.split()
        result[(int(lead, 16), int(trail, 16))] = None if cps == '-' else [int(c, 16) for c in cps.split(',')]
    return result


# ---------------------------------------------------------------------------
# Windows double-byte resources

def resource(pairs, single=None):
    """The resource bytes of one code page from its (lead, trail) -> code point map."""
    out = bytearray()
    if single is not None:
        out += struct.pack('<256H', *single)
    leads = sorted({lead for lead, _ in pairs})
    lead_table = [0xFF] * 256
    for row, lead in enumerate(leads):
        lead_table[lead] = row
    out += bytes(lead_table)
    for lead in leads:
        trails = [t for l, t in pairs if l == lead]
        first, last = min(trails), max(trails)
        out += bytes([first, last])
        out += struct.pack('<%dH' % (last - first + 1),
                           *[pairs.get((lead, t), 0) for t in range(first, last + 1)])
    return bytes(out), leads


def lead_bytes(ranges):
    return [b for lo, hi in ranges for b in range(lo, hi + 1)]


def windows_tables():
    tables = {}
    # 932: the user-defined area 0xF040-0xF9FC (leads 0xF0-0xF9) has no character here.
    pairs = {k: v for k, v in python_pairs('cp932', range(0x81, 0x100)).items()
             if not 0xF0 <= k[0] <= 0xF9}
    single = [0] * 256
    for b in list(range(0x01, 0x80)) + list(range(0xA1, 0xE0)):
        single[b] = ord(bytes([b]).decode('cp932'))
    single[0x80] = 0x20AC  # the euro sign on 0x80, which 932 itself leaves empty
    check(all(0xFF61 <= single[b] <= 0xFF9F for b in range(0xA1, 0xE0)), '932 half-width katakana')
    tables[932] = (pairs, single)
    tables[936] = (python_pairs('gbk', range(0x81, 0x100)), None)
    tables[949] = (python_pairs('cp949', range(0x81, 0x100)), None)
    # 950: the codes 0xC6A1-0xC7FC (kana and symbols some tables add there) stay empty.
    tables[950] = ({k: v for k, v in python_pairs('cp950', range(0x81, 0x100)).items()
                    if not 0xC6A1 <= (k[0] << 8 | k[1]) <= 0xC7FC}, None)
    expected = {
        932: (lead_bytes([(0x81, 0x84), (0x87, 0x9F), (0xE0, 0xEA), (0xED, 0xEE), (0xFA, 0xFC)]), 7724, 16704),
        936: (lead_bytes([(0x81, 0xFE)]), 21791, 44508),
        949: (lead_bytes([(0x81, 0xC8), (0xCA, 0xFD)]), 17048, 36488),
        950: (lead_bytes([(0xA1, 0xC6), (0xC9, 0xF9)]), 13503, 33350),
    }
    total = 0
    for cp, (pairs, single) in sorted(tables.items()):
        data, leads = resource(pairs, single)
        want_leads, want_chars, want_size = expected[cp]
        check(leads == want_leads, '%d lead bytes' % cp)
        check(len(pairs) == want_chars, '%d two-byte characters: %d' % (cp, len(pairs)))
        check(len(data) == want_size, '%d resource size: %d' % (cp, len(data)))
        check(all(0 < v <= 0xFFFF for v in pairs.values()), '%d values' % cp)
        total += len(data)
        with open(os.path.join(ROOT, 'resources', 'dbcs', 'KVUnicodeWin%d.bin' % cp), 'wb') as f:
            f.write(data)
    check(total == 131050, 'resource total')
    check(tables[950][0][(0xA3, 0xE1)] == 0x20AC, '950 0xA3E1')
    return tables


# ---------------------------------------------------------------------------
# Forward tables

def grid(cells, first, last, filler, name):
    rows = []
    for lead in range(first, last + 1):
        rows.append([cells.get((lead, t), filler) for t in range(0xA1, 0xFF)])
    flat = [v for row in rows for v in row]
    check(all(0 < v <= 0xFFFF or (v == 0 and filler == 0) for v in flat) or name == 'KsX1001Table',
          name + ' values in the BMP')
    return flat


def forward_tables(win932_pairs):
    euc_jp = load_charmap('EUC-JP')
    jis0208 = euc_cells(euc_jp)
    check(len(jis0208) == 6879, 'JIS X 0208 size')
    # Row 0xAD: the NEC special characters of 932's lead byte 0x87, trail by trail
    # (0x8740 + k is 0xADA1 + k, skipping 932's missing trail 0x7F), left empty where
    # 932 has no character or repeats a character of row 0xA2.
    row2 = {cp for (lead, _), cp in jis0208.items() if lead == 0xA2}
    sjis_trails = [t for t in range(0x40, 0xFD) if t != 0x7F][:94]
    for k, t in enumerate(sjis_trails):
        cp = win932_pairs.get((0x87, t))
        if cp is not None and cp not in row2:
            jis0208[(0xAD, 0xA1 + k)] = cp
    jis0208[(0xAD, 0xE0)] = 0x301E  # 0x8780 of 932 is U+301D; this row holds U+301E
    # Rows 0xF5-0xFE: the user-defined area, U+E000 upward, 94 code points a row.
    for r in range(10):
        for k in range(94):
            jis0208[(0xF5 + r, 0xA1 + k)] = 0xE000 + r * 94 + k
    check(len(jis0208) == 7893, 'JisX0208Table characters: %d' % len(jis0208))

    jis0212 = euc_cells(euc_jp, b'\x8f')
    jis0212[(0xA2, 0xB7)] = 0x007E  # the tilde of the published mapping (glibc: U+FF5E)
    check(len(jis0212) == 6067, 'JIS X 0212 size')

    ks = euc_cells(load_charmap('EUC-KR'))
    del ks[(0xA2, 0xE8)]  # the postal mark added by a later edition than the one used here
    ks[(0xB4, 0xD3)] = 0xB2D6  # this table's value (the standard has U+B2D2)
    check(len(ks) == 8226 and ks[(0xA4, 0xD4)] == 0x3164, 'KS X 1001 size')
    for lead, filler in ((0xAD, 0xF8E7), (0xAE, 0xF8E8), (0xAF, 0xF8E9), (0xC9, 0x0000)):
        check(not any(l == lead for l, _ in ks), 'KS X 1001 row %02X empty' % lead)
        for t in range(0xA1, 0xFF):
            ks[(lead, t)] = filler

    gb = euc_cells(load_charmap('GB2312'))
    gb[(0xA1, 0xAC)] = 0x2225  # as 0xA1CE (the standard's 0xA1AC is U+2016)
    gb_symbols = {k: v for k, v in gb.items() if k[0] <= 0xA9}
    gb_hanzi = {k: v for k, v in gb.items() if 0xB0 <= k[0] <= 0xF7}
    check(len(gb_symbols) == 682 and len(gb_hanzi) == 6763 and len(gb) == 7445, 'GB 2312 sizes')

    euc_tw = load_charmap('EUC-TW')
    plane1 = euc_cells(euc_tw)
    plane2 = euc_cells(euc_tw, b'\x8e\xa2')
    unihan = unihan_cns1986()
    plane14 = unihan['E']
    p1_symbols = {k: v for k, v in plane1.items() if k[0] <= 0xA6}
    p1_hanzi = {k: v for k, v in plane1.items() if 0xC2 <= k[0] <= 0xFD}
    check(len(p1_symbols) == 430 and len(p1_hanzi) == 5434, 'CNS plane 1 sizes')
    check(all(p1_hanzi.get(k) == v for k, v in unihan['1'].items() if k[0] >= 0xC4), 'CNS plane 1 vs Unihan')
    check(plane2 == unihan['2'] and len(plane2) == 7650, 'CNS plane 2 vs Unihan')
    check(len(plane14) == 4197 and plane14[(0xA1, 0xA1)] == 0x4E28 and max(plane14.values()) <= 0xFFFF,
          'CNS plane 14')
    everything = list(p1_symbols.values()) + list(p1_hanzi.values()) + list(plane2.values()) + list(plane14.values())
    check(len(set(everything)) == len(everything), 'no character in two CNS tables')

    mac = perl_mac_korean()
    mac_cells = {}
    for key, cps in mac.items():
        # One code unit per position: the first of a sequence, unless the sequence starts
        # with one of the private-use transcoding hints U+F860-U+F87F; U+FFFD where none.
        mac_cells[key] = 0xFFFD if cps is None or 0xF860 <= cps[0] <= 0xF87F or cps[0] > 0xFFFF else cps[0]
    differ = sum(1 for (l, t), v in mac_cells.items() if t >= 0xA1 and v != ks.get((l, t), 0x3F))
    check(differ == 106, 'Mac Korean symbol rows differ from KS X 1001 in %d positions' % differ)
    mac_flat = [mac_cells[(l, t)] for l in range(0xA1, 0xAA) for t in range(0x41, 0xFF)]

    return [
        ('JisX0208Table', 'JIS X 0208 with the NEC row 0xAD and the user-defined rows 0xF5-0xFE, rows 0xA1-0xFE',
         grid(jis0208, 0xA1, 0xFE, 0x30FB, 'JisX0208Table')),
        ('JisX0212Table', 'JIS X 0212, rows 0xA2-0xED', grid(jis0212, 0xA2, 0xED, 0xFFFD, 'JisX0212Table')),
        ('KsX1001Table', 'KS X 1001, rows 0xA1-0xFD', grid(ks, 0xA1, 0xFD, 0x003F, 'KsX1001Table')),
        ('Gb2312SymbolTable', 'GB 2312 rows 1-9 (0xA1-0xA9)', grid(gb_symbols, 0xA1, 0xA9, 0x003F, 'Gb2312SymbolTable')),
        ('Gb2312HanziTable', 'GB 2312 rows 16-87 (0xB0-0xF7)', grid(gb_hanzi, 0xB0, 0xF7, 0x003F, 'Gb2312HanziTable')),
        ('Cns11643Plane1SymbolTable', 'CNS 11643 plane 1, rows 0xA1-0xA6',
         grid(p1_symbols, 0xA1, 0xA6, 0xFFFD, 'Cns11643Plane1SymbolTable')),
        ('Cns11643Plane1HanziTable', 'CNS 11643 plane 1, rows 0xC2-0xFD',
         grid(p1_hanzi, 0xC2, 0xFD, 0xFFFD, 'Cns11643Plane1HanziTable')),
        ('Cns11643Plane2Table', 'CNS 11643 plane 2, rows 0xA1-0xF2', grid(plane2, 0xA1, 0xF2, 0xFFFD, 'Cns11643Plane2Table')),
        ('Cns11643Plane14Table', 'CNS 11643-1986 plane 14, rows 0xA1-0xE7',
         grid(plane14, 0xA1, 0xE7, 0xFFFD, 'Cns11643Plane14Table')),
        ('MacKoreanSymbolTable', 'Mac OS Korean rows 0xA1-0xA9, trail bytes 0x41-0xFE', mac_flat),
    ]


def write_inc(tables):
    lines = ['// Generated by tools/gen_dbcs_tables.py from glibc\'s charmaps EUC-JP, EUC-KR, GB2312',
             '// and EUC-TW, the Unihan field kCNS1986, Python\'s cp932 codec and Perl\'s MacKorean',
             '// codec, as Debian ships them. Do not edit. Included by text/dbcs_tables.cpp inside',
             '// namespace vtq.', '']
    for name, comment, cells in tables:
        lines.append('// %s' % comment)
        lines.append('const char16_t %s[%d] = {' % (name, len(cells)))
        for i in range(0, len(cells), 16):
            lines.append('    ' + ','.join('0x%04X' % v for v in cells[i:i + 16]) + ',')
        lines.append('};')
        lines.append('')
    with open(os.path.join(ROOT, 'text', 'dbcs_tables.inc'), 'w') as f:
        f.write('\n'.join(lines))


def main():
    windows = windows_tables()
    write_inc(forward_tables(windows[932][0]))


if __name__ == '__main__':
    main()
