#!/usr/bin/env python3
"""Draws the images of middle-button scrolling into resources/editor: the
anchor shown where the middle button went down (middle_scroll_anchor.png)
and the three cursors for resting, scrolling up and scrolling down
(middle_scroll.png, middle_scroll_up.png, middle_scroll_down.png). 32 by 32
pixels, black shapes with a white outline on a transparent ground."""
import os
import struct
import zlib

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
out = os.path.join(root, 'resources', 'editor')
SIZE = 32
C = 15.5  # centre


def png(pixels):
    raw = b''.join(b'\0' + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


def inside_up(x, y, top):
    # A triangle pointing up with its tip at `top`, 5 pixels high.
    return top <= y <= top + 5 and abs(x - C) <= (y - top) + 0.5


def shape(name):
    def f(x, y):
        d = ((x - C) ** 2 + (y - C) ** 2) ** 0.5
        dot = d <= 2.5
        ring = name == 'anchor' and 9 <= d <= 10.5
        up = name in ('anchor', 'rest', 'up') and inside_up(x, y, 3)
        down = name in ('anchor', 'rest', 'down') and inside_up(x, SIZE - 1 - y, 3)
        return dot or ring or up or down
    return f


def draw(name):
    f = shape(name)
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if f(x, y):
                row.append((0, 0, 0, 255))
            elif any(f(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                row.append((255, 255, 255, 255))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return png(rows)


os.makedirs(out, exist_ok=True)
for file, name in [('middle_scroll_anchor.png', 'anchor'), ('middle_scroll.png', 'rest'),
                   ('middle_scroll_up.png', 'up'), ('middle_scroll_down.png', 'down')]:
    with open(os.path.join(out, file), 'wb') as fh:
        fh.write(draw(name))
