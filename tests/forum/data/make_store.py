#!/usr/bin/env python3
"""Writes the local-store fixtures of the forum tests from the store's
binary forms: store_v1.dat, a store as a version 1 client wrote it (one
zlib stream at level 1), and store_v2_golden.bin, the uncompressed content
that loading it and saving it again must give (version 2: conversation
topics and message edit times present, group 700 dropped)."""
import os
import struct
import zlib

MAX = 2147483647
here = os.path.dirname(os.path.abspath(__file__))


def i32(v): return struct.pack('<i', v)
def dt(v): return struct.pack('<d', v)
def ch(c): return struct.pack('<H', ord(c) if c else 0)
def boolean(v): return struct.pack('B', 1 if v else 0)


def string(s):
    b = s.encode('utf-8')
    return i32(len(b)) + b


def ranges(pairs):
    return i32(len(pairs)) + b''.join(i32(a) + i32(b) for a, b in pairs)


def attachment(a):
    out = (i32(a['id']) + i32(a['group']) + i32(a['conv']) + i32(a['msg']) + string(a['details']) +
           string(a['name']) + i32(len(a['data'])) + i32(0) + i32(a['kind']) + ch('') + ch(a['status']))
    if a['id'] == 0:
        out += a['data']
    return out


def message(m, version):
    out = (i32(m['id']) + i32(m['group']) + i32(m['conv']) + string(m['author']) + boolean(m['mine']) +
           i32(450) + dt(m['posted']))
    if version >= 2:
        out += dt(m['posted'])  # a version 1 message was never edited
    out += string(m['summary']) + i32(0) + ch(m['status'])
    out += i32(len(m['attachments'])) + b''.join(attachment(a) for a in m['attachments'])
    out += i32(len(m['new_attachments'])) + b''.join(attachment(a) for a in m['new_attachments'])
    return out + string(''.join(line + '\r\n' for line in m['text']))


def conversation(c, version):
    out = i32(c['id']) + i32(c['group']) + string('') + string(c['subject'])
    if version >= 2:
        out += string('')  # no topic before version 2
    out += dt(c['started']) + dt(c['last']) + i32(len(c['messages'])) + ch(c['status'])
    out += i32(len(c['messages'])) + b''.join(message(m, version) for m in c['messages'])
    out += i32(len(c['new_messages'])) + b''.join(message(m, version) for m in c['new_messages'])
    return out + dt(c['download'])


def group(g, version):
    out = i32(g['id']) + string(g['name']) + ch(g['status'])
    out += i32(len(g['conversations'])) + b''.join(conversation(c, version) for c in g['conversations'])
    out += ranges(g['conv_ranges']) + dt(45000.0) + i32(5)
    out += i32(50) + ranges(g['msg_ranges']) + dt(45000.0) + i32(50)
    out += i32(7) + ranges(g['att_ranges']) + dt(45000.0) + i32(7)
    return out + i32(0)


def store(groups, version):
    return struct.pack('B', version) + i32(len(groups)) + b''.join(group(g, version) for g in groups)


posted = {'id': 7, 'group': 1, 'conv': 5, 'msg': 50, 'details': 'shot', 'name': 'a.png', 'data': b'12345',
          'kind': 3, 'status': ''}
draft_attachment = {'id': 0, 'group': 1, 'conv': 5, 'msg': 0, 'details': '', 'name': 'b.txt', 'data': b'draft',
                    'kind': 1, 'status': 'E'}
first = {'id': 50, 'group': 1, 'conv': 5, 'author': 'Ann', 'mine': False, 'posted': 45000.5, 'summary': 'Hi',
         'status': '', 'attachments': [posted], 'new_attachments': [], 'text': ['hello', 'world']}
reply = {'id': 0, 'group': 1, 'conv': 5, 'author': 'Me', 'mine': True, 'posted': 45001.25, 'summary': '',
         'status': 'E', 'attachments': [], 'new_attachments': [draft_attachment], 'text': ['unsent 中文']}
general = {'id': 1, 'name': 'General', 'status': 'p',
           'conversations': [{'id': 5, 'group': 1, 'subject': 'Lookbehind', 'started': 45000.5, 'last': 45001.0,
                              'status': 'R', 'messages': [first], 'new_messages': [reply], 'download': 45001.0}],
           'conv_ranges': [(6, MAX)], 'msg_ranges': [(51, MAX)], 'att_ranges': [(8, MAX)]}
dropped = dict(general, id=700, name='Dropped', conversations=[])

with open(os.path.join(here, 'store_v1.dat'), 'wb') as f:
    f.write(zlib.compress(store([general, dropped], 1), 1))
with open(os.path.join(here, 'store_v2_golden.bin'), 'wb') as f:
    f.write(store([general], 2))
