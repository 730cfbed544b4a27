#!/usr/bin/env python3
"""Groups the .cpp files of one target into unity batches.

Usage: unity_batches.py <batch size> <source root> <file>...
Prints one line per batch: the files' paths below the source root, separated
by spaces. Files keep their sorted order, except that a file never joins a
batch holding another file that defines one of its file-local names (a helper
in an anonymous namespace, a static function, a constant, a macro): such a
file goes to the next batch that is free of them. The names are found by
reading the declarations that start in the first column, which is how the
code of this project is laid out; two files that include the same .inc table
are kept apart too.
"""
import os
import re
import sys

DECLARATION = re.compile(
    r"(?:static\s+|inline\s+|\[\[[\w:]+\]\]\s+)*(?:constexpr\s+|constinit\s+|const\s+|thread_local\s+)*"
    r"(?:(?:struct|class|union|enum(?:\s+class)?)\s+(?P<type>\w+)\s*(?:final\s*)?[{:;]"
    r"|using\s+(?P<alias>\w+)\s*="
    r"|[\w:<>,\s*&]+?[\s*&](?P<name>\w+)\s*(?:\(|=|\[|\{|;))")
INTERNAL = re.compile(r"(?:static|constexpr|const|constinit)\b")
SKIP = ("//", "}", "namespace", "TEST", "template", "using namespace", "extern", "return", "#")


def local_names(path):
    names = set()
    anonymous = 0  # depth of anonymous namespaces open at the first column
    with open(path, encoding="utf-8", errors="replace") as src:
        for line in src:
            if re.match(r"namespace\s*\{", line):
                anonymous += 1
                continue
            if anonymous and re.match(r"\}\s*//\s*namespace\s*$", line):
                anonymous -= 1
                continue
            m = re.match(r"#\s*define\s+(\w+)", line)
            if m:
                names.add("#" + m.group(1))
                continue
            m = re.match(r'#\s*include\s+"([^"]+\.inc)"', line)
            if m:  # a table of definitions: two includers may not meet
                names.add(m.group(1))
                continue
            if not line or line[0].isspace() or line.startswith(SKIP):
                continue
            if not anonymous and not INTERNAL.match(line):
                continue  # a name of the namespace, shared with the whole program anyway
            m = DECLARATION.match(line)
            if m:
                names.add(m.group("type") or m.group("alias") or m.group("name"))
    return names


def batches(size, root, files):
    result = []  # [names, [paths]]
    for path in sorted(files):
        names = local_names(path)
        rel = os.path.relpath(path, root)
        for batch in result:
            if len(batch[1]) < size and not (batch[0] & names):
                break
        else:
            batch = [set(), []]
            result.append(batch)
        batch[0] |= names
        batch[1].append(rel)
    return [b[1] for b in result]


def main():
    size, root, files = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    for batch in batches(size, root, files):
        print(" ".join(batch))


if __name__ == "__main__":
    main()
