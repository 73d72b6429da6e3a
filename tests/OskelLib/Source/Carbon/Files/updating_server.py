#!/usr/bin/env python3
"""Loopback web server for the updating file and folder tests.

Serves the files under <folder>/www with an ETag (a digest of the content)
and answers If-None-Match with 304. Every request is logged to
<folder>/requests.log as one JSON line (path, If-None-Match, Authorization).
Paths starting with "/_" are crafted answers. Prints {"port": N} and serves
until its standard input closes."""
import hashlib
import http.server
import json
import os
import sys
import threading
import time

folder = sys.argv[1]
www = os.path.join(folder, "www")
os.makedirs(www, exist_ok=True)
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body=b"", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        if code != 304:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if code != 304:
            self.wfile.write(body)

    def do_GET(self):
        with log_lock, open(os.path.join(folder, "requests.log"), "a") as f:
            f.write(json.dumps({"path": self.path, "inm": self.headers.get("If-None-Match"),
                                "auth": self.headers.get("Authorization")}) + "\n")
        if self.path == "/_empty":
            return self.answer(200, b"", [("ETag", '"empty"')])
        if self.path == "/_noetag":
            return self.answer(200, b"no etag here")
        if self.path == "/_slow":
            time.sleep(0.5)
            return self.answer(200, b"slow", [("ETag", '"slow"')])
        if self.path == "/_redirect":
            return self.answer(301, b"", [("Location", "/elsewhere")])
        path = os.path.normpath(os.path.join(www, self.path.lstrip("/")))
        if not path.startswith(www) or not os.path.isfile(path):
            return self.answer(404, b"not found")
        with open(path, "rb") as f:
            body = f.read()
        etag = '"%s"' % hashlib.sha1(body).hexdigest()[:16]
        if self.headers.get("If-None-Match") == etag:
            return self.answer(304, b"", [("ETag", etag)])
        return self.answer(200, body, [("ETag", etag)])

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        reply = b"%s %s %s" % (self.path.encode(), self.headers.get("Content-Type", "").encode(), body)
        return self.answer(201, reply)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
print(json.dumps({"port": server.server_address[1]}), flush=True)
sys.stdin.read()
