#!/usr/bin/env python3
"""A fake forum server on 127.0.0.1 for the worker-thread tests.

Usage: fake_forum_server.py <work folder>

It writes its port to <work folder>/port once it listens. Every POST to
/cgi-bin/ForumServer is decoded (attachment size and bytes, then one zlib
stream holding the text's length and the text in UTF-8) and appended to
<work folder>/requests.txt as one line: the request's lines separated by tabs
(a backslash written as two, a tab as backslash t), then a tab, "#" and the
attachment in hexadecimal.

The answer comes from <work folder>/script.json, read at every request:
{"<COMMAND>": [answer, answer, ...], ...}. The n-th request of a command
since the script last changed gets the n-th answer (the last one again once
they are used up). An answer is
{"lines": [...], "attachment": "<hex>"} (a reply in the forum's body format),
{"status": 500} (an HTTP error), or {"wait": "<file>", "then": answer}, which
holds the request until <work folder>/<file> exists. A command the script
does not know gets HTTP status 500.
"""
import http.server
import json
import os
import socketserver
import struct
import sys
import threading
import time
import zlib

WORK = sys.argv[1]
counts = {}
script_text = [None]
lock = threading.Lock()


def path(name):
    return os.path.join(WORK, name)


def decode(body):
    size = struct.unpack('<I', body[:4])[0]
    attachment = body[4:4 + size]
    plain = zlib.decompressobj().decompress(body[4 + size:])
    length = struct.unpack('<i', plain[:4])[0]
    text = plain[4:4 + length].decode('utf-8')
    lines = text.split('\r\n')
    if lines and lines[-1] == '':
        lines.pop()
    return lines, attachment


def encode(lines, attachment):
    text = ''.join(line + '\r\n' for line in lines).encode('utf-8')
    return struct.pack('<i', len(attachment)) + attachment + zlib.compress(struct.pack('<i', len(text)) + text)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def answer(self, code, data):
        self.send_response(code)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        lines, attachment = decode(body)
        command = lines[1] if len(lines) > 1 else ''
        try:
            with open(path('script.json'), encoding='utf-8') as f:
                text = f.read()
        except OSError:
            text = ''
        with lock:
            if text != script_text[0]:
                script_text[0] = text
                counts.clear()
            fields = [line.replace('\\', '\\\\').replace('\t', '\\t') for line in lines]
            with open(path('requests.txt'), 'a', encoding='utf-8') as f:
                f.write('\t'.join(fields + ['#' + attachment.hex()]) + '\n')
            n = counts.get(command, 0)
            counts[command] = n + 1
        try:
            answers = json.loads(text).get(command)
        except ValueError:
            answers = None
        if not answers:
            self.answer(500, b'no script')
            return
        reply = answers[min(n, len(answers) - 1)]
        while 'wait' in reply:
            deadline = time.time() + 30
            while not os.path.exists(path(reply['wait'])) and time.time() < deadline:
                time.sleep(0.01)
            reply = reply['then']
        if 'status' in reply:
            self.answer(reply['status'], b'failed')
            return
        self.answer(200, encode(reply['lines'], bytes.fromhex(reply.get('attachment', ''))))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(('127.0.0.1', 0), Handler)
    tmp = path('port.tmp')
    with open(tmp, 'w') as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, path('port'))
    server.serve_forever()


if __name__ == '__main__':
    main()
