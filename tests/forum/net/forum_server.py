#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the forum network tests.

Usage: forum_server.py <work folder>

It writes its port to <work folder>/port once it listens. A POST to
/cgi-bin/ForumServer is taken apart with Python's own zlib as an independent
reader: the body goes to request.bin, what was found in it to request.txt
("key=value" lines) and the decompressed request text to request_text.bin.
The answer is the bytes of reply.bin (empty when there is none).

GET /hello answers "hello" and keeps the request's headers in get.txt;
/redirect sends there; /set-cookie sets a cookie and /show-cookie answers
the Cookie header it got; /status/<code> answers with that status.

A request for an absolute address ("http://...") is taken as one sent to a
proxy: it needs a digest login (user "digestuser", password "digest-secret")
and is then answered as if sent directly; proxied.txt counts such requests.
"""
import hashlib
import http.server
import os
import socketserver
import struct
import sys
import time
import zlib

WORK = sys.argv[1]


def path(name):
    return os.path.join(WORK, name)


def write_file(name, data):
    tmp = path(name + ".tmp")
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path(name))


def analyse(body):
    facts = {"body": len(body)}
    if len(body) < 4:
        facts["error"] = "short"
        return facts, b""
    n = struct.unpack("<I", body[:4])[0]
    facts["attachment"] = n
    write_file("request_attachment.bin", body[4:4 + n])
    rest = body[4 + n:]
    if len(rest) >= 2:
        facts["cmf"] = rest[0]
        facts["flevel"] = rest[1] >> 6
        facts["header_ok"] = int((rest[0] * 256 + rest[1]) % 31 == 0)
    d = zlib.decompressobj(15)
    try:
        plain = d.decompress(rest)
    except zlib.error as e:
        facts["error"] = "zlib"
        return facts, b""
    facts["complete"] = int(d.eof and not d.unused_data)
    if len(plain) >= 4:
        m = struct.unpack("<i", plain[:4])[0]
        facts["length"] = m
        facts["rest"] = len(plain) - 4
        return facts, plain[4:]
    return facts, b""


REALM = "vtq-test"
NONCE = "5f0a8c2d9e1b4a7c"
USER = "digestuser"
PASSWORD = "digest-secret"


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def digest_fields(header):
    if not header.startswith("Digest "):
        return {}
    fields = {}
    for part in header[7:].split(","):
        if "=" in part:
            k, v = part.strip().split("=", 1)
            fields[k] = v.strip('"')
    return fields


def digest_ok(method, header):
    f = digest_fields(header or "")
    if f.get("username") != USER or f.get("realm") != REALM or f.get("nonce") != NONCE:
        return False
    ha1 = md5("%s:%s:%s" % (USER, REALM, PASSWORD))
    ha2 = md5("%s:%s" % (method, f.get("uri", "")))
    if f.get("qop") == "auth":
        expected = md5("%s:%s:%s:%s:auth:%s" % (ha1, NONCE, f.get("nc", ""), f.get("cnonce", ""), ha2))
    else:
        expected = md5("%s:%s:%s" % (ha1, NONCE, ha2))
    return f.get("response") == expected


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def as_proxy(self):
        """False when the request was refused as a proxy request."""
        if not self.path.startswith("http://"):
            return True
        if not digest_ok(self.command, self.headers.get("Proxy-Authorization")):
            self.answer(407, b"login needed", [
                ("Proxy-Authenticate",
                 'Digest realm="%s", nonce="%s", qop="auth", algorithm=MD5' % (REALM, NONCE))])
            return False
        self.path = "/" + self.path.split("/", 3)[3]
        try:
            count = int(open(path("proxied.txt")).read())
        except (FileNotFoundError, ValueError):
            count = 0
        write_file("proxied.txt", str(count + 1).encode())
        return True

    def log_message(self, *args):
        pass

    def answer(self, code, data, headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if not self.as_proxy():
            return
        if self.path != "/cgi-bin/ForumServer":
            self.answer(404, b"")
            return
        write_file("request.bin", body)
        facts, text = analyse(body)
        write_file("request_text.bin", text)
        write_file("request.txt", "".join("%s=%s\n" % kv for kv in facts.items()).encode())
        try:
            with open(path("reply.bin"), "rb") as f:
                reply = f.read()
        except FileNotFoundError:
            reply = b""
        self.answer(200, reply)

    def do_GET(self):
        if not self.as_proxy():
            return
        if self.path == "/hello":
            write_file("get.txt", str(self.headers).encode())
            self.answer(200, b"hello")
        elif self.path == "/redirect":
            self.answer(302, b"", [("Location", "/hello")])
        elif self.path == "/set-cookie":
            self.answer(200, b"set", [("Set-Cookie", "session=abc123; Path=/")])
        elif self.path == "/show-cookie":
            self.answer(200, self.headers.get("Cookie", "").encode())
        elif self.path == "/silent":
            time.sleep(600)
        elif self.path == "/trickle":
            self.send_response(200)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            for _ in range(1000000):
                self.wfile.write(b"x")
                self.wfile.flush()
                time.sleep(0.4)
        elif self.path == "/endless":
            self.send_response(200)
            self.end_headers()
            self.close_connection = True
            chunk = b"x" * 65536
            while True:
                self.wfile.write(chunk)
        elif self.path == "/announced-large":
            self.send_response(200)
            self.send_header("Content-Length", str(1 << 40))
            self.end_headers()
            self.wfile.write(b"x" * 1024)
            time.sleep(600)
        elif self.path.startswith("/status/"):
            self.answer(int(self.path[8:]), b"status")
        else:
            self.answer(404, b"")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    write_file("port", str(server.server_address[1]).encode())
    server.serve_forever()


if __name__ == "__main__":
    main()
