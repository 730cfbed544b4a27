#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the scheme download tests.

Usage: scheme_server.py <work folder>

It writes its port to <work folder>/port once it listens. Every GET appends
its query (the text after "?") as a line to requests.txt and answers with the
bytes of reply-<operation>.bin, the operation being the third number of the
query (an empty answer when there is no such file).
"""
import http.server
import os
import socketserver
import sys

WORK = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        query = self.path.split("?", 1)[1] if "?" in self.path else ""
        with open(os.path.join(WORK, "requests.txt"), "a", encoding="utf-8") as f:
            f.write(query + "\n")
        parts = query.split("+")
        name = os.path.join(WORK, "reply-%s.bin" % (parts[2] if len(parts) > 2 else "x"))
        body = b""
        if os.path.exists(name):
            with open(name, "rb") as f:
                body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
tmp = os.path.join(WORK, "port.tmp")
with open(tmp, "w") as f:
    f.write(str(server.server_address[1]))
os.replace(tmp, os.path.join(WORK, "port"))
server.serve_forever()
