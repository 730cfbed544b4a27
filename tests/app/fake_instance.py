#!/usr/bin/env python3
"""A running instance as the hand-off sender sees it: a local socket at
<path> that answers every record with <answer> and appends "<socket name>
<code> <link>" to <log>. It writes <path>.ready once it listens."""
import os
import socket
import struct
import sys

path, answer, log = sys.argv[1], int(sys.argv[2]), sys.argv[3]
server = socket.socket(socket.AF_UNIX)
server.bind(path)
server.listen(5)
open(path + '.ready', 'w').close()
while True:
    conn, _ = server.accept()
    data = b''
    while len(data) < 12:
        data += conn.recv(12 - len(data))
    code, count = struct.unpack('<QI', data)
    text = b''
    while len(text) < count:
        text += conn.recv(count - len(text))
    with open(log, 'a') as f:
        f.write('%s %d %s\n' % (os.path.basename(path), code, text[:-2].decode('utf-16-le')))
    conn.sendall(struct.pack('<Q', answer))
    conn.close()
