#!/usr/bin/env python3
"""Builds the seed corpora of the fuzz targets, fuzz/corpus/<target>/.

Seeds come from the project's own test inputs (golden files, string literals
of the tests, the XML and clip fixtures) and, for the regex targets only, from
the public regex suites in ../shared/conformance/. Each seed is written in its
target's input form (see the comment at the top of fuzz/<target>_fuzz.cpp),
named after the SHA-1 of its bytes as libFuzzer names what it finds.

The regression inputs in fuzz/regressions/<target>/ are copied in as they are.
The output is deterministic: the same sources give the same files.

Usage: fuzz/make_corpus.py [--conformance DIR]
  (default: ../shared/conformance beside the repository)
"""
import argparse
import hashlib
import pathlib
import re
import shutil
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
FUZZ = ROOT / 'fuzz'
FLAVOR_COUNT = 171
MAX_SEEDS = 1500  # per target; a larger pool is thinned evenly
MAX_TEXT = 2000   # bytes of one regex, replacement or subject

# C++ string literals: u"...", u8"...", "..." (not raw strings).
LITERAL = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')


def cpp_unescape(body):
    """The text of a C++ string literal body; None when it cannot be read."""
    out, i = [], 0
    simple = {'n': '\n', 't': '\t', 'r': '\r', '0': '\0', '\\': '\\', '"': '"', "'": "'", 'a': '\a',
              'b': '\b', 'f': '\f', 'v': '\v', '?': '?', 'e': '\x1b'}
    while i < len(body):
        c = body[i]
        if c != '\\':
            out.append(c)
            i += 1
            continue
        n = body[i + 1]
        if n == 'x':
            m = re.match(r'[0-9A-Fa-f]+', body[i + 2:])
            if not m:
                return None
            out.append(chr(int(m.group(0), 16) & 0x10FFFF))
            i += 2 + len(m.group(0))
        elif n in 'uU':
            width = 4 if n == 'u' else 8
            digits = body[i + 2:i + 2 + width]
            if len(digits) != width:
                return None
            cp = int(digits, 16)
            if cp > 0x10FFFF:
                return None
            out.append(chr(cp))
            i += 2 + width
        elif n in '01234567':
            m = re.match(r'[0-7]{1,3}', body[i + 1:])
            out.append(chr(int(m.group(0), 8)))
            i += 1 + len(m.group(0))
        elif n in simple:
            out.append(simple[n])
            i += 2
        else:
            return None
    return ''.join(out)


def literals(*paths):
    """The string literals of the files, in file order, each once."""
    seen, texts = set(), []
    for path in paths:
        for m in LITERAL.finditer(path.read_text(encoding='utf-8', errors='replace')):
            text = cpp_unescape(m.group(1))
            if text is None or text in seen:
                continue
            seen.add(text)
            texts.append(text)
    return texts


def utf8(text):
    return text.encode('utf-8', errors='surrogatepass')[:MAX_TEXT]


def tsv_rows(path):
    for line in path.read_text(encoding='utf-8').splitlines():
        if line and not line.startswith('#'):
            yield line.split('\t')


# ---- regexes of the conformance suites: (regex, subject, modifiers) ----

def pcre2_tests(path):
    pattern, mods = None, ''
    for line in path.read_text(encoding='latin-1').splitlines():
        if line.startswith('/') and line.count('/') >= 2:
            end = line.rfind('/')
            pattern, mods = line[1:end], line[end + 1:]
            yield pattern, '', mods
        elif pattern is not None and line.startswith('    ') and not line.strip().startswith('\\='):
            yield pattern, line.strip(), mods
        elif not line.strip():
            pattern = None


def perl_tests(path):
    lines = path.read_text(encoding='latin-1').splitlines()
    start = lines.index('__END__') + 1 if '__END__' in lines else 0
    for line in lines[start:]:
        if not line or line.startswith('#'):
            continue
        f = line.split('\t')
        if len(f) < 3:
            continue
        regex, mods = f[0], ''
        m = re.fullmatch(r"'(.*)'([a-z]*)|/(.*)/([a-z]*)", regex)
        if m:
            regex, mods = (m.group(1), m.group(2)) if m.group(1) is not None else (m.group(3), m.group(4))
        yield regex, f[1], mods


def go_dat_tests(path):
    regex = None
    for line in path.read_text(encoding='latin-1').splitlines():
        f = [x for x in line.split('\t') if x]
        if len(f) < 3 or f[0].startswith('NOTE') or line.startswith('#'):
            continue
        regex = regex if f[1] == 'SAME' else f[1]
        yield regex, '' if f[2] == 'NULL' else f[2], 'i' if 'i' in f[0] else ''


def go_search_tests(path):
    strings, mode = [], None
    for line in path.read_text(encoding='latin-1').splitlines():
        if line in ('strings', 'regexps'):
            mode = line
            if line == 'strings':
                strings = []
            continue
        if line.startswith('"') and line.endswith('"'):
            text = line[1:-1]
            if mode == 'strings':
                strings.append(text)
            else:
                for s in strings or ['']:
                    yield text, s, ''


def java_tests(path):
    lines = [l for l in path.read_text(encoding='latin-1').splitlines() if l and not l.startswith('//')]
    for i in range(0, len(lines) - 2, 3):
        yield lines[i], lines[i + 1], ''


def oniguruma_tests(path):
    call = re.compile(r'\b(?:x2|x3|n|e)\("((?:[^"\\]|\\.)*)",\s*"((?:[^"\\]|\\.)*)"')
    for m in call.finditer(path.read_text(encoding='utf-8', errors='replace')):
        regex, subject = cpp_unescape(m.group(1)), cpp_unescape(m.group(2))
        if regex is not None and subject is not None:
            yield regex, subject, ''


def tcl_tests(path):
    for line in path.read_text(encoding='latin-1').splitlines():
        f = [x for x in line.split('\t') if x]
        if len(f) >= 5 and f[0] in ('expectMatch', 'expectNomatch', 'expectError', 'expectIndices'):
            subject = f[4] if f[0] != 'expectError' else ''
            yield f[3], subject, f[2]


def conformance_regexes(folder):
    suites = [
        (pcre2_tests, 'pcre2/testinput1'), (pcre2_tests, 'pcre2/testinput4'), (perl_tests, 'perl/re_tests'),
        (go_dat_tests, 'go/basic.dat'), (go_dat_tests, 'go/nullsubexpr.dat'), (go_dat_tests, 'go/repetition.dat'),
        (go_search_tests, 'go/re2-search.txt'), (java_tests, 'java/TestCases.txt'),
        (oniguruma_tests, 'oniguruma/test_utf8.c'), (tcl_tests, 'tcl/reg.test'),
    ]
    found = []
    for reader, name in suites:
        path = folder / name
        if path.exists():
            found.extend(reader(path))
        else:
            print(f'missing {path}; its regexes are left out')
    return found


def option_byte(mods):
    """The options byte of the regex targets from a suite's modifier letters."""
    flags = 0
    if 'i' in mods: flags |= 0x02
    if 'x' in mods: flags |= 0x04
    if 's' in mods: flags |= 0x08
    return flags


# ---- the targets' seeds ----

def thin(seeds):
    """At most MAX_SEEDS seeds, spread evenly over the pool, without repeats."""
    unique = list(dict.fromkeys(seeds))
    if len(unique) <= MAX_SEEDS:
        return unique
    step = len(unique) / MAX_SEEDS
    return [unique[int(i * step)] for i in range(MAX_SEEDS)]


def regex_tests():
    t = ROOT / 'tests'
    files = sorted((t / 'regex').glob('regex_*_test.cpp')) + sorted((t / 'flavors').glob('*_test.cpp'))
    return [x for x in literals(*files) if x]


def flavored_golden():
    ids = {row[2]: int(row[0]) for row in tsv_rows(ROOT / 'flavors/data/regex_flavors.tsv') if row[0].isdigit()}
    for row in tsv_rows(ROOT / 'tests/flavors/data/flavored_golden.tsv'):
        if len(row) >= 3 and row[0] in ids:
            yield ids[row[0]], row[1] == 'helpful', row[2]


def base_golden():
    for row in tsv_rows(ROOT / 'tests/regex/data/parser_golden.tsv'):
        yield row[0]


def regex_seeds(conformance):
    """(regex, subject, modifiers) from the project's tests and the suites."""
    own = [(r, '', '') for r in base_golden()] + [(r, '', '') for r in regex_tests()]
    return own + conformance_regexes(conformance)


def seeds_regex_base(pool):
    out = []
    for n, (regex, subject, mods) in enumerate(pool):
        flags = option_byte(mods) | (n % 2)  # every other one with placeholders
        out.append(bytes([flags, n % 2]) + utf8(regex) + b'\0' + utf8(subject))
    return thin(out)


def seeds_regex_flavored(pool):
    out = []
    for flavor, helpful, regex in flavored_golden():
        out.append(bytes([flavor, int(helpful), 0]) + utf8(regex))
    for n, (regex, subject, mods) in enumerate(pool):
        out.append(bytes([n % FLAVOR_COUNT, option_byte(mods) | (n // FLAVOR_COUNT) % 2, 0]) + utf8(regex) +
                   b'\0' + utf8(subject))
    return thin(out)


def seeds_replace_base(pool):
    t = ROOT / 'tests/regex'
    replacements = [x for x in literals(t / 'regex_replace_parser_test.cpp', t / 'regex_replace_compiler_test.cpp')]
    regexes = [(r, s) for r, s, _ in pool if s][:len(replacements) * 2] or [('(a)(b)?', 'ab')]
    out = []
    for n, rep in enumerate(replacements):
        regex, subject = regexes[n % len(regexes)]
        out.append(bytes([n % 2]) + utf8(regex) + b'\0' + utf8(rep) + b'\0' + utf8(subject))
        out.append(bytes([0]) + b'(?<name>\\w)(\\d)?\0' + utf8(rep) + b'\0a1 b2 c')
    return thin(out)


def seeds_replace_flavored(replace_seeds):
    """The base replacement seeds behind a regex flavor and a replacement flavor choice."""
    return thin(bytes([n % FLAVOR_COUNT, n // FLAVOR_COUNT]) + seed for n, seed in enumerate(replace_seeds))


def seeds_file_masks():
    t = ROOT / 'tests'
    masks = literals(t / 'pattern/file_masks_test.cpp', t / 'pattern/wildcards_test.cpp',
                     t / 'regex/file_mask_compiler_test.cpp')
    paths = ['/home/user/docs/readme.txt', 'C:\\Windows\\system32\\a.dll', '\\\\server\\share\\x.y', 'a.b.c']
    out = []
    for n, mask in enumerate(masks):
        out.append(bytes([n % 4]) + utf8(mask) + b'\0' + utf8(paths[n % len(paths)]))
    return thin(out)


SAMPLE = ('Az \u00e9\u00df \u0395\u03bb \u0416 \u05d0 \u0628 \u0915\u094d\u0937 \u0ba4\u0bae \u1ea1\u1ec7 '
          '\u3042\u65e5\uac00 \u20ac\u2122 \U0001F600 \U00010400!\r\nline two\n')

# Encoding numbers of the project and the Python codecs that write them.
CODECS = [(1, 'utf-8'), (4, 'utf-32-le'), (5, 'utf-32-be'), (6, 'utf-16-le'), (7, 'utf-16-be'), (8, 'cp1250'),
          (9, 'cp1251'), (10, 'cp1252'), (11, 'cp1253'), (13, 'cp1255'), (14, 'cp1256'), (16, 'cp1258'),
          (17, 'cp874'), (33, 'cp437'), (46, 'cp866'), (48, 'koi8-r'), (50, 'cp037'), (99, 'ascii'),
          (100, 'cp932'), (101, 'cp949'), (102, 'gbk'), (103, 'cp950'), (104, 'euc-jp'), (106, 'euc-kr'),
          (107, 'gb2312'), (182, 'mac-roman'), (200, 'utf-7'), (210, 'iso2022-jp'), (212, 'iso2022-jp-2'),
          (215, 'iso2022-kr'), (218, 'hz')]
RAW = [bytes(range(256)), bytes(range(255, -1, -1)), b'\x1b$B$"\x1b(B\x1b$)C\x0e!!\x0f', b'+AGEA-+ZeVnLA-',
       b'~{<:Ky~}~~', b'&#x41;&#66;&amp;&#x1F600;&lt;', b'\\u0041\\uD83D\\uDE00', b'a\xcc\x81 VNI a\'',
       b'\xef\xbb\xbf\xf0\x9f\x98\x80\xed\xa0\x80\xc0\xaf', b'\xff\xfe\x00\xd8\x00\xdc']


def seeds_encodings():
    out = []
    for n, (number, codec) in enumerate(CODECS):
        data = SAMPLE.encode(codec, errors='replace')
        target = CODECS[(n * 7 + 3) % len(CODECS)][0]
        out.append(bytes([number, target, n]) + data)
    for n, data in enumerate(RAW):
        for number in (0, 1, 6, 10, 100, 104, 130, 140, 141, 143, 150, 160, 161, 192, 200, 210, 215, 216, 218, 230):
            out.append(bytes([number, (number + n * 13) % 256, n]) + data)
    return thin(out)


def seeds_char_reader():
    """[encoding][store][vector level][cut seed][stride][start] bytes: the sample in the encodings the reader
    decodes itself and a few it steps by character, dense non-ASCII UTF-8 long enough for the vector loops,
    and the raw byte runs."""
    dense = ('\u0436\u0443\u0440\u043d\u0430\u043b \u65e5\u672c\u8a9e\u306e\u6587\u7ae0 '
             '\u00e9t\u00e9 \U0001F600\u2028') * 12
    texts = [(0, SAMPLE.encode('utf-8')), (0, dense.encode('utf-8')), (1, SAMPLE.encode('utf-16-le')),
             (2, SAMPLE.encode('utf-16-be')), (3, SAMPLE.encode('cp1250', errors='replace')),
             (0x80, SAMPLE.encode('utf-32-le')), (0x85, SAMPLE.encode('cp932', errors='replace'))]
    texts += [(n % 4, data) for n, data in enumerate(RAW)]
    texts += [(0, dense.encode('utf-8')[:-n] + bytes([0xF0, 0x9F][:n])) for n in (1, 2)]
    out = []
    for n, (encoding, data) in enumerate(texts):
        for kind in range(6):
            out.append(bytes([encoding, kind, (n + kind) % 3, n + 1, (7 * n + kind * 13) % 256, 5 * n + kind]) + data)
    return thin(out)


def seeds_data_files():
    d = ROOT / 'tests/data'
    return thin(p.read_bytes() for folder in ('golden', 'corpus') for p in sorted((d / folder).iterdir()))


def seeds_ini():
    t = ROOT / 'tests'
    texts = [x for x in literals(t / 'platform/mem_ini_file_test.cpp', t / 'settings/prefs_test.cpp') if '\n' in x
             or '=' in x]
    out = []
    for n, text in enumerate(texts):
        if n % 2:
            out.append(b'\0\xff\xfe' + text.encode('utf-16-le', errors='surrogatepass'))
        else:
            out.append(b'\1\xef\xbb\xbf' + utf8(text))
    return thin(out)


def seeds_actions():
    d = ROOT / 'tests/data/actions'
    return thin(p.read_bytes() for p in sorted(d.iterdir()))


def seeds_action_source():
    # The pasted texts of the action tests (quoted C++ literals, read as UTF-8), each under a few styles.
    texts = literals(ROOT / 'tests/data/vanto_action_strings_test.cpp')
    out = []
    for n, text in enumerate(texts):
        for style in (12, 14, 16, 21, n % 26):
            out.append(bytes([style, (n * 7) % 194, n % 128]) + utf8(text) + b'\0' + utf8(texts[(n + 1) % len(texts)]))
    return thin(out)


def seeds_cscs():
    fixture = (ROOT / 'tests/syntax/data/c_like.kvcscs').read_bytes()
    lines = fixture.split(b'\r\n')
    out = [fixture, b'\xef\xbb\xbf' + fixture, b'\xff\xfe' + fixture.decode('utf8').encode('utf-16-le')]
    out.append((ROOT / 'tests/syntax/data/plain_brackets.kvcscs').read_bytes())
    # Every cut of the scheme at a line: header checks, missing lines, counts.
    out += [b'\r\n'.join(lines[:n]) for n in range(0, len(lines), 3)]
    return thin(out)


def seeds_forum_reply():
    # Reply bodies of the transport tests' kinds under a few limits: whole,
    # with an attachment, and every cut of them.
    def body(text, attachment=b''):
        return (struct.pack('<I', len(attachment)) + attachment +
                zlib.compress(struct.pack('<I', len(text)) + text, 6))
    whole = [body(b'2\r\nOK\r\n'), body(b'1\r\nERROR\r\n'), body(b'2\r\nLISTGROUPS\r\n', b'payload'),
             body('2\r\n正则表达式\r\n'.encode()), body(b'1\r\n' + b'x' * 3000)]
    out = []
    for n, b in enumerate(whole):
        for limit in (0, 2, 11):
            out.append(bytes([limit]) + b)
        out += [bytes([n]) + b[:cut] for cut in range(0, len(b), 5)]
    return thin(out)


def seeds_forum_store():
    # The store fixtures of the forum tests, as their content inside the zlib stream.
    data = ROOT / 'tests/forum/data'
    golden = (data / 'store_v2_golden.bin').read_bytes()
    old = zlib.decompress((data / 'store_v1.dat').read_bytes())
    return [golden, old, golden[:120], b'\x02\x00\x00\x00\x00', b'\x01\x01\x00\x00\x00']


def seeds_forum_records():
    # The records' lines as the record tests write them, under both versions,
    # for their own kind and for the others.
    group = ['7', '正则表达式', 'a']
    stamp = '2003-02-01 04:05:06'
    message = ['99', '7', '12', 'Anna', '1', '450', stamp, '2023-03-15 12:00:00', 'sum', '-5', '']
    kinds = [
        ['2'] + group + ['8', '', ''],
        ['12', '7', 'srv', 'Subject  line', 'topic-key', stamp, '2023-03-15 12:00:00', '3', 'n'],
        ['1'] + message + ['3', 'first', 'second', 'third'],
        ['3', '7', '12', '99', '65001;1', 'subject.txt', '1000', '400', '2', 'z', '?'],
        ['0', 'Anna', 'anna@example.org', 'm', '', 'vtq', '450'],
        ['31337', stamp],
        [stamp],
    ]
    out = []
    for kind, lines in enumerate(kinds):
        text = utf8('\r\n'.join(lines) + '\r\n')
        for version in (0, 1):
            out.append(bytes([version, kind]) + text)
        out.append(bytes([1, (kind + 1) % len(kinds)]) + text)
        out.append(bytes([1, kind]) + text[:len(text) // 2])
    return thin(out)


def seeds_ini_values():
    # The settings texts of the tests that hold numbered keys, under each bound.
    t = ROOT / 'tests'
    texts = [x for x in literals(t / 'platform/mem_ini_file_test.cpp', t / 'data/vanto_flavor_test.cpp',
                                 t / 'shell/history_menus_test.cpp', t / 'shell/docking_layout_menu_test.cpp')
             if 'Count=' in x or 'Item' in x]
    return thin(bytes([bound]) + utf8(text) for text in texts for bound in (0, 100, 255))


def seeds_desktop_entry():
    # The desktop entries, Exec lines and file URLs of the settings tests, each as every part.
    d = ROOT / 'tests/settings/data'
    files = [p.read_bytes() for p in sorted(d.rglob('*')) if p.is_file() and p.suffix.lower() == '.desktop']
    texts = [utf8(t) for t in literals(ROOT / 'tests/settings/shell_test.cpp') if '%' in t or 'file:' in t or ' ' in t]
    seeds = [bytes([0]) + f for f in files]
    seeds += [bytes([part]) + t for t in texts[:200] for part in (1, 2)]
    return thin(seeds)


def seeds_syntax_colors_ini():
    # Scheme sections: every category with colours and styles, the style
    # letters of the colour tests, damaged values; under each editor byte.
    styles = [t for t in literals(ROOT / 'tests/syntax/syntax_colors_test.cpp') if len(t) <= 4 and t.strip('BIU- ') == '']
    whole = '[Scheme]\n' + ''.join(f'FG{i}={i * 4099}\nBG{i}={16777215 - i}\nStyle{i}={styles[i % len(styles)]}\n'
                                    for i in range(60))
    damaged = '[A]\nFG0=red\nBG1=-1\nStyle2=BIUBIU\nFG99999999999=1\n[B]\nFG0=0x10\nStyle0=\n'
    return thin(bytes([bits]) + utf8(text) for text in (whole, damaged) for bits in (0, 1, 31))


def seeds_proxy_server():
    # The proxy settings of the proxy tests.
    texts = literals(ROOT / 'tests/forum/net/proxy_settings_test.cpp')
    return thin(utf8(t) for t in texts if ':' in t or '=' in t)


def seeds_html_charset():
    # The pages of the detector's tests under each switch and store encoding.
    texts = [t for t in literals(ROOT / 'tests/regex/html_encoding_detector_test.cpp') if '<' in t]
    return thin(bytes([force, encoding]) + utf8(t) for t in texts for force in (0, 1) for encoding in range(3))


def seeds_ansi_strings():
    # The texts of the byte-string list tests, and every line-break kind.
    texts = literals(ROOT / 'tests/text/byte_string_list_files_test.cpp', ROOT / 'tests/text/byte_string_list_test.cpp')
    seeds = [utf8(t) for t in texts]
    seeds += [b'one\r\ntwo\rthree\nfour', b'\r\n\r\n', b'last\r', b'\x00a\r\n\xff\xfe']
    return thin(seeds)


def seeds_filesearch_action():
    # The documents of the action XML tests, with a declaration, and the
    # golden file's attributes on an action root.
    decl = '<?xml version="1.0" encoding="UTF-8"?>'
    texts = [t for t in literals(ROOT / 'tests/filesearch/model/brontavel_action_xml_test.cpp') if t.startswith('<')]
    seeds = [utf8(decl + t) for t in texts]
    for row in tsv_rows(ROOT / 'tests/filesearch/model/data/action_xml_golden.tsv'):
        seeds.append(utf8(decl + row[1].replace('<part', '<action', 1)))
    return thin(seeds)


def seeds_http_headers():
    # The answer heads of the header tests, and heads of the usual kinds.
    texts = [t for t in literals(ROOT / 'tests/forum/net/http_client_test.cpp') if t.startswith(('HTTP/', 'Content'))]
    seeds = [utf8(t if t.endswith('\n') else t + '\r\n') for t in texts]
    seeds += [b'HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1024\r\n\r\n',
              b'HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\nHTTP/2 200\r\n\r\n',
              b'HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm="x"\r\n\r\n']
    return thin(seeds)


def seeds_shell_link():
    # The desktop entries of the settings tests, an application and a link
    # entry of our own, each under a few hot keys.
    files = sorted((ROOT / 'tests/settings/data').rglob('*.desktop')) + sorted((ROOT / 'tests/settings/data').glob('*.DESKTOP'))
    texts = [p.read_bytes() for p in files]
    texts += [b'[Desktop Entry]\nType=Application\nExec="/opt/my app/run" --x "a b" \\"q\\" %f\nComment=c\nIcon=i\nPath=/tmp\n',
              b'[Desktop Entry]\nType=Link\nURL=file:///home/u/a%20b.txt\nName=n\n']
    return thin(bytes(key) + t for t in texts for key in ((0, 0), (0x41, 0x03), (0x70, 0x07)))


def seeds_unicode_category_choice():
    # The property texts of the category choice tests under each flavor and
    # mode byte, and every category name in both property forms.
    texts = [t for t in literals(ROOT / 'tests/panels/insert_choices_test.cpp') if '\\p' in t or '\\P' in t]
    names = ['L', 'Lu', 'Ll', 'Lt', 'L&', 'Lm', 'Lo', 'M', 'Mn', 'Mc', 'Me', 'N', 'Nd', 'Nl', 'No', 'P', 'Pc', 'Pd',
             'Ps', 'Pe', 'Pi', 'Pf', 'Po', 'S', 'Sm', 'Sc', 'Sk', 'So', 'Z', 'Zs', 'Zl', 'Zp', 'C', 'Cc', 'Cf', 'Cs',
             'Co', 'Cn']
    texts += ['[' + ''.join('\\p{%s}' % n for n in names[i:i + 3]) + ']' for i in range(0, len(names), 3)]
    texts += ['\\P{^%s}\\p%s' % (n, n[0]) for n in names]
    return thin(bytes([mode]) + utf8(t) for t in texts for mode in (0, 0x11, 0x32, 0x63, 0x74))


def seeds_navigator_data():
    # Outlines of a few shapes: nested and sorted children, ranges that nest,
    # cross and share starts, moves, look-ups, a clear and a take-over.
    grow = bytes([0, 0, 0, 4, 0, 0, 2, 4, 0, 1, 3, 0, 0, 1, 8, 1])
    ranges = bytes([1, 1, 0, 20, 2, 1, 2, 5, 9, 0, 1, 1, 5, 2, 0, 1, 0, 3, 4, 1, 1, 3, 1, 30, 3])
    looks = bytes([3, 0, 0, 3, 5, 0, 3, 7, 1, 3, 40, 0, 3, 255, 1])
    moves = bytes([2, 0, 10, 3, 2, 3, 0, 50, 3, 12, 0])
    other = bytes([6]) + grow + bytes([6, 5, 1, 5, 3])
    return [grow, grow + ranges, grow + ranges + looks, grow + ranges + moves + looks,
            grow + ranges + bytes([4]) + grow + ranges, grow + ranges + other + looks]


def seeds_hand_off():
    # Link records as a second instance sends them, cut short, with more behind
    # them, with a count beyond the limit, an odd count and no closing zero.
    def record(code, link, count=None):
        text = link.encode('utf-16-le', errors='surrogatepass') + b'\0\0'
        n = len(text) if count is None else count
        return code.to_bytes(8, 'little') + n.to_bytes(4, 'little') + text
    links = ['view/1', 'https://example.com/forum/group/7?message=12', '', 'λ/中文/\U0001F600', 'a' * 300]
    out = [record(code, link) for code in (256, 257, 0, 2**64 - 1) for link in links]
    full = record(256, 'view/2')
    out += [full[:5], full[:12], full[:-1], full + record(257, 'next'), full[:12] + b'x' * 7]
    out += [record(256, 'big', 65537), record(256, 'odd', 5), record(256, 'x' * 32768, 65536)[:12 + 65536],
            record(256, 'rest', 2**32 - 1)]
    return out


def seeds_editor_blocks():
    # Editor data blocks of a few encodings, line-break styles and kinds
    # (headers of every length), folding blocks of both versions, markers.
    text = 'Zeile eins\r\nline two\r\n中文 αβγ\r\n'
    blocks = []
    for encoding, data in ((0, b'\x00\x01\xff\xfe bytes'), (1, text.encode('utf-8')),
                           (6, text.encode('utf-16-le')), (7, text.encode('utf-16-be')),
                           (4, text.encode('utf-32-le')), (10, text.encode('cp1252', errors='replace')),
                           (250, b'unknown')):
        for style, kind in ((0, 0), (1, 1), (2, 4), (3, 2)):
            blocks.append(bytes([3, encoding, style, kind]) + data)
        blocks.append(bytes([1, encoding]) + data)
        blocks.append(bytes([2, encoding, 1]) + data)
        blocks.append(bytes([9, encoding, 0, 0, 0, 0, 0, 0, 0, 0]) + data)
    folds = []
    for ranges in ([(0, 3, 1)], [(0, 9, 0), (2, 4, 1), (5, 5, 1)], [(-1, 2**31 - 1, 255)]):
        v1 = b'\x01' + len(ranges).to_bytes(4, 'little')
        v2 = b'\x02' + len(ranges).to_bytes(8, 'little')
        for first, last, folded in ranges:
            v1 += (first % 2**32).to_bytes(4, 'little') + (last % 2**32).to_bytes(4, 'little') + bytes([folded])
            v2 += (first % 2**64).to_bytes(8, 'little') + (last % 2**64).to_bytes(8, 'little') + bytes([folded])
        folds += [v1, v2, v1[:-1], v2 + b'\0']
    folds += [b'\x01' + (0).to_bytes(4, 'little'), b'\x03\0\0\0\0']
    markers = [(w % 2**32).to_bytes(4, 'little') + bytes(4) for w in (0, 2, 80, 65535, 65536, 2**31 - 1, -1)]
    markers += [b'', b'\x05']
    return ([bytes([0]) + b for b in blocks] + [bytes([1]) + b for b in folds] +
            [bytes([2]) + b for b in markers])


def seeds_text_layouts_ini():
    # The settings texts of the layout tests, under each section and prefix
    # (the texts name them as the tests do: "Prefs", "Print" or "P").
    t = ROOT / 'tests/editor/controls'
    texts = [x for x in literals(t / 'config_test.cpp', t / 'apply_test.cpp', t / 'print_preview_test.cpp')
             if 'TextLayout' in x and ('[' in x or '=' in x)]
    out = []
    for text in texts:
        place = 1 if '[Print' in text else 2 if '[P]' in text or '[PTextLayout' in text else 0
        out.append(bytes([place]) + utf8(text))
    return thin(out)


def write(target, seeds):
    folder = FUZZ / 'corpus' / target
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    regressions = FUZZ / 'regressions' / target
    extra = sorted(regressions.iterdir()) if regressions.exists() else []
    for seed in list(seeds) + [p.read_bytes() for p in extra]:
        (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
    print(f'{target}: {len(list(folder.iterdir()))} seeds')


def seeds_source_templates():
    """The golden template and the program's own templates, each also cut short
    and with its version line changed."""
    files = [ROOT / 'tests/codegen/data/golden_v6.vqsct'] + sorted((ROOT / 'codegen/templates').glob('*.vqsct'))
    out = []
    for path in files:
        data = path.read_bytes()
        out.append(data)
        out.append(data[:len(data) // 2])
        for version in ('1', '3', '7'):
            out.append(data.replace('\r\n6\r\n'.encode('utf-16-le'), ('\r\n' + version + '\r\n').encode('utf-16-le'), 1))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--conformance', type=pathlib.Path, default=ROOT.parent / 'shared' / 'conformance')
    args = parser.parse_args()
    pool = regex_seeds(args.conformance)
    write('regex_base', seeds_regex_base(pool))
    write('regex_flavored', seeds_regex_flavored(pool))
    replace = seeds_replace_base(pool)
    write('replace_base', replace)
    write('replace_flavored', seeds_replace_flavored(replace))
    write('file_masks', seeds_file_masks())
    write('encodings', seeds_encodings())
    write('char_reader', seeds_char_reader())
    data = seeds_data_files()
    write('xml_reader', data)
    write('clip_readers', data)
    write('ini_reader', seeds_ini())
    write('action_readers', seeds_actions())
    write('action_source', seeds_action_source())
    write('cscs_scheme', seeds_cscs())
    write('syntax_colors_ini', seeds_syntax_colors_ini())
    write('forum_reply', seeds_forum_reply())
    write('forum_records', seeds_forum_records())
    write('ini_values', seeds_ini_values())
    write('desktop_entry', seeds_desktop_entry())
    write('proxy_server', seeds_proxy_server())
    write('html_charset', seeds_html_charset())
    write('ansi_strings', seeds_ansi_strings())
    write('filesearch_action', seeds_filesearch_action())
    write('forum_store', seeds_forum_store())
    write('source_templates', seeds_source_templates())
    write('http_headers', seeds_http_headers())
    write('unicode_category_choice', seeds_unicode_category_choice())
    write('shell_link', seeds_shell_link())
    write('navigator_data', seeds_navigator_data())
    write('hand_off', seeds_hand_off())
    write('editor_blocks', seeds_editor_blocks())
    write('text_layouts_ini', seeds_text_layouts_ini())


if __name__ == '__main__':
    main()
