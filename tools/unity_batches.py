#!/usr/bin/env python3
"""Groups the .cpp files of one target into unity batches.

Usage: unity_batches.py <batch size> <source root> <file>...
Prints one line per batch: the files' paths below the source root, separated
by spaces. Files keep their sorted order, except that a file never joins a
batch holding another file that defines one of its file-local names (a helper
in an anonymous namespace, a static function, a constant, a macro): such a
file goes to the next batch that is free of them. The names are found by
reading the declarations that start in the first column, which is how the
code of this project is laid out (a using-declaration counts as a name of
the file); two files that include the same .inc table
are kept apart too, and so are a file that names gtest's testing:: unqualified
and one that opens a namespace of that name (vtq::testing) that would hide it.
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
            m = re.match(r"using\s+([\w:]+)::(\w+)\s*;", line)
            if m:  # a name brought in: it meets a local one of that name, not the same using
                names.add(m.group(2) + "=" + m.group(1))
                continue
            if not line or line[0].isspace() or line.startswith(SKIP):
                continue
            if not anonymous and not INTERNAL.match(line):
                continue  # a name of the namespace, shared with the whole program anyway
            m = DECLARATION.match(line)
            if m:
                names.add(m.group("type") or m.group("alias") or m.group("name"))
    return names


NAMESPACE = re.compile(r"^\s*namespace\s+(?:vtq::)?(\w+)\s*\{", re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
_namespaces = {}


def declared_namespaces(root, path, seen=None):
    """The namespaces a file and the project headers it includes open (one
    named like GoogleTest's hides ::testing from unqualified uses in vtq)."""
    if path in _namespaces:
        return _namespaces[path]
    seen = seen if seen is not None else set()
    seen.add(path)
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except OSError:
        return set()
    found = set(NAMESPACE.findall(text))
    for inc in INCLUDE.findall(text):
        for target in (os.path.join(os.path.dirname(path), inc), os.path.join(root, inc)):
            if os.path.isfile(target):
                if target not in seen:
                    found |= declared_namespaces(root, target, seen)
                break
    _namespaces[path] = found
    return found


def used_namespaces(path):
    """The namespaces a file names unqualified: gtest's testing:: for one."""
    text = open(path, encoding="utf-8", errors="replace").read()
    return {"testing"} if re.search(r"(?<![:\w])testing::", text) else set()


def meets(a, b):
    """Whether two sets of file-local names clash. "Name=Where" stands for a
    using-declaration: it meets a defined Name or a Name from elsewhere, but
    not the same using-declaration."""
    def split(names):
        defined = {n for n in names if "=" not in n}
        imported = {n for n in names if "=" in n}
        return defined, imported, {n.split("=")[0] for n in imported}
    da, ia, ba = split(a)
    db, ib, bb = split(b)
    if da & db or da & bb or ba & db:
        return True
    return bool({n.split("=")[0] for n in ia - ib} & bb)


def batches(size, root, files):
    result = []  # [names, opened namespaces, used namespaces, [paths]]
    for path in sorted(files):
        names = local_names(path)
        opened = declared_namespaces(root, path)
        used = used_namespaces(path) - opened
        rel = os.path.relpath(path, root)
        for batch in result:
            if (len(batch[3]) < size and not meets(batch[0], names) and not (batch[1] & used)
                    and not (batch[2] & opened)):
                break
        else:
            batch = [set(), set(), set(), []]
            result.append(batch)
        batch[0] |= names
        batch[1] |= opened
        batch[2] |= used
        batch[3].append(rel)
    return [b[3] for b in result]


def main():
    size, root, files = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    for batch in batches(size, root, files):
        print(" ".join(batch))


if __name__ == "__main__":
    main()
