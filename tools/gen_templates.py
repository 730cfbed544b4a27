#!/usr/bin/env python3
"""Writes the program's own source-code templates (.vqsct files) from their
readable sources in codegen/templates/*.txt; the output is committed beside
the sources, and the build copies it next to the program.

usage: tools/gen_templates.py codegen/templates codegen/templates/*.txt

A source holds "Key: value" lines for the template's texts (a value in double
quotes keeps its spaces), then "[Param <name>]" sections with "Default:",
and "[Function <description>]" sections with "Purposes:" (match replace
split), "Params:" (up to four parameter names, comma-separated, "-" for an
empty slot), "Flags:" (Modifiers AnchorBegin AnchorEnd) and "Code:" followed
by the code's lines up to a line ".end". Lines starting with "#" outside
code are comments. A first line "Include: <source>" starts from that source's
template (its fields may then be changed, functions added). The output is UTF-16 little-endian with a byte-order
mark and CR LF after every line, version 6.
"""
import os
import sys

HEAD = [
    "Vantorique Source Code Template",
    "You can edit this template with the Vantorique Source Code Template Editor that is part of Vantorique itself",
    "Please see https://www.kavrel.example/vantorique/ for more information",
    "6",
]
MODES1 = ["DotAll", "Caseless", "MultiLine", "FreeSpacing"]
MODES2 = ["ExplicitCapture", "NamedDuplicate", "UnGreedy", "SkipZeroLength", "SplitCapture", "SplitEmpty"]
FIELDS = (["Language", "StringStyle", "SchemeFile", "Comment", "CommentStart", "CommentStop", "CommentXMLBegin",
           "CommentXMLLine", "CommentXMLEnd", "Author", "AuthorEmail", "AuthorWeb"]
          + [m + "On" for m in MODES1] + [m + "Off" for m in MODES1]
          + [m + "On" for m in MODES2] + [m + "Off" for m in MODES2]
          + ["LineBreak%d" % i for i in range(6)] + ["FlavorChoice%d" % i for i in range(7)]
          + ["OptListBegin", "OptListEnd", "OptListDelimit", "OptListBlank", "OptListBreak"])


def value(text):
    text = text[1:] if text.startswith(" ") else text
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        text = text[1:-1]
    return text


def parse(path):
    fields, params, functions = {}, [], []
    current = None
    lines = open(path, encoding="utf-8").read().split("\n")
    if lines and lines[0].startswith("Include:"):
        fields, params, functions = parse(os.path.join(os.path.dirname(path), value(lines[0][8:])))
        lines = lines[1:]
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("[Param "):
            current = {"name": line[7:-1], "Default": ""}
            params.append(current)
            continue
        if line.startswith("[Function "):
            current = {"description": line[10:-1], "Purposes": "", "Params": "", "Flags": "", "code": []}
            functions.append(current)
            continue
        key, sep, rest = line.partition(":")
        if not sep:
            raise SystemExit("%s:%d: no key" % (path, i))
        if key == "Code":
            while lines[i] != ".end":
                current["code"].append(lines[i])
                i += 1
            i += 1
        elif current is None:
            if key not in FIELDS:
                raise SystemExit("%s:%d: unknown key %s" % (path, i, key))
            fields[key] = value(rest)
        else:
            current[key] = value(rest)
    return fields, params, functions


def template_lines(fields, params, functions):
    out = HEAD + [fields.get(f, "") for f in FIELDS[:-1]] + [fields.get("OptListBreak", "0") or "0"]
    params = sorted(params, key=lambda p: p["name"].upper())
    names = [p["name"].upper() for p in params]
    out.append(str(len(params)))
    for p in params:
        out += [p["name"], p["Default"]]
    out.append(str(len(functions)))
    for f in functions:
        purposes = f["Purposes"].split()
        out.append(f["description"])
        out += ["1" if p in purposes else "0" for p in ("match", "replace", "split")]
        slots = [s.strip() for s in f["Params"].split(",")] if f["Params"].strip() else []
        slots += ["-"] * (4 - len(slots))
        out += [str(names.index(s.upper())) if s != "-" else "-1" for s in slots]
        flags = f["Flags"].split()
        out += ["1" if fl in flags else "0" for fl in ("Modifiers", "AnchorBegin", "AnchorEnd")]
        out.append(str(len(f["code"])))
        out += f["code"]
    return out


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for source in sys.argv[2:]:
        lines = template_lines(*parse(source))
        name = os.path.basename(source)[:-len(".txt")] + ".vqsct"
        data = b"\xff\xfe" + "".join(l + "\r\n" for l in lines).encode("utf-16-le")
        target = os.path.join(folder, name)
        if not os.path.exists(target) or open(target, "rb").read() != data:
            with open(target, "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
