#!/usr/bin/env python3
"""Checks that every library depends only downward.

The folders of the build are listed bottom-up in VTQ_FOLDERS of the top
CMakeLists.txt; each folder's CMakeLists.txt names the libraries it builds on
(vtq_library(... DEPS ...) and target_link_libraries(... vtq_...)). The check
fails when
  - a library names one that comes later in VTQ_FOLDERS (an upward arrow),
  - a library lies inside the folder of a library that comes after it (but
    for the few named in LOWER_INSIDE), or
  - a file of a library includes a header of a folder that is neither its own
    nor one it builds on, directly or through its dependencies.
Usage: tools/check_layers.py [source root]   (exit status 1 on a violation)
"""
import os
import re
import sys


def strip_comments(text):
    return re.sub(r"#[^\n]*", "", text)


# Libraries that lie inside the folder of a library above them on purpose:
# the forum's wire records and transport (forum/net/) sit below its client
# data, store and threads (forum/), which build on them.
LOWER_INSIDE = {"forum/net"}


def read_folders(root):
    text = strip_comments(open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read())
    m = re.search(r"set\(VTQ_FOLDERS\s+([^)]*)\)", text)
    if not m:
        sys.exit("check_layers: no VTQ_FOLDERS in CMakeLists.txt")
    return [f for f in m.group(1).split() if os.path.isfile(os.path.join(root, f, "CMakeLists.txt"))]


def read_library(root, folder):
    """The library a folder builds and the vtq_ libraries it names."""
    text = strip_comments(open(os.path.join(root, folder, "CMakeLists.txt"), encoding="utf-8").read())
    name = None
    deps = []
    m = re.search(r"vtq_library\(\s*(\w+)([^)]*)\)", text)
    if m:
        name = m.group(1)
        deps += re.findall(r"\bvtq_\w+", m.group(2))
    m = re.search(r"add_(?:library|executable)\(\s*(\w+)", text)
    if not name and m:
        name = m.group(1)
    for args in re.findall(r"target_link_libraries\(\s*\w+([^)]*)\)", text):
        deps += re.findall(r"\bvtq_\w+", args)
    return name, [d for d in dict.fromkeys(deps) if d != name]


def owner(path, folders):
    """The folder an include path belongs to (longest matching prefix)."""
    best = None
    for f in folders:
        if path.startswith(f + "/") and (best is None or len(f) > len(best)):
            best = f
    return best


def own_files(root, folder, folders):
    """The sources and headers of a folder, not those of sub-folders that are libraries of their own."""
    base = os.path.join(root, folder)
    for dirpath, dirnames, filenames in os.walk(base):
        rel = os.path.relpath(dirpath, root)
        dirnames[:] = [d for d in dirnames if os.path.join(rel, d) not in folders]
        for name in filenames:
            if name.endswith((".h", ".hpp", ".cpp", ".inc", ".ui")):
                yield os.path.join(dirpath, name)


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"|<header>([^<]+)</header>')


def check(root):
    folders = read_folders(root)
    level = {f: i for i, f in enumerate(folders)}
    lib_folder, lib_deps = {}, {}
    for f in folders:
        name, deps = read_library(root, f)
        if name:
            lib_folder[name] = f
            lib_deps[f] = deps
    errors = []
    reach = {}
    for f in folders:  # bottom-up, so every dependency's closure is known
        closure = {f}
        for d in lib_deps.get(f, []):
            df = lib_folder.get(d)
            if df is None:
                continue  # a library of another kind (tests, tools)
            if level[df] >= level[f]:
                errors.append(f"{f}/CMakeLists.txt: depends on {d} ({df}/), which is not below it")
                continue
            closure |= reach[df]
        reach[f] = closure
    for f in folders:
        # A library inside another's folder is part of that floor or above it:
        # a lower one placed there would make everything that uses it depend
        # on a room of an upper floor.
        parent = owner(f, [p for p in folders if p != f])
        if parent and level[parent] > level[f] and f not in LOWER_INSIDE:
            errors.append(f"{f}/: lies inside {parent}/ but comes before it")
    for f in folders:
        for path in sorted(own_files(root, f, folders)):
            with open(path, encoding="utf-8", errors="replace") as src:
                for n, line in enumerate(src, 1):
                    m = INCLUDE.search(line)
                    if not m:
                        continue
                    target = owner(m.group(1) or m.group(2), folders)
                    if target and target not in reach[f]:
                        where = "above" if level[target] > level[f] else "not among its dependencies"
                        errors.append(f"{os.path.relpath(path, root)}:{n}: includes {target}/ ({where})")
    return errors


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    errors = check(root)
    for e in errors:
        print(e)
    if errors:
        print(f"check_layers: {len(errors)} include(s) or dependencies point the wrong way")
        return 1
    print("check_layers: every library depends only downward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
