#!/usr/bin/env python3
"""Loopback HTTPS server and request reader for the crash-report upload tests.

serve DIR CERT KEY: answers POSTs on 127.0.0.1 (port written to DIR/port).
  The first path segment names the case: "s<status>-..." answers with that
  status, "close-..." drops the connection without a reply. Each request is
  kept as DIR/<segment>.req (JSON) before the answer goes out.
parse FILE: prints what the test checks, one "key=hex(value)" per line.
"""
import base64
import http.server
import json
import os
import re
import ssl
import sys
import xml.etree.ElementTree as ET


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        segment = self.path.strip("/").split("/")[0]
        record = {
            "requestline": self.requestline,
            "headers": [[k, v] for k, v in self.headers.raw_items()],
            "body": base64.b64encode(body).decode(),
        }
        target = os.path.join(self.server.folder, segment + ".req")
        with open(target + ".tmp", "w") as f:
            json.dump(record, f)
        os.replace(target + ".tmp", target)
        if segment.startswith("close"):
            self.close_connection = True
            self.connection.shutdown(2)
            return
        match = re.match(r"s(\d+)", segment)
        status = int(match.group(1)) if match else 200
        reply = b"ok"
        self.send_response(status)
        if 300 <= status < 400:
            self.send_header("Location", "https://localhost/elsewhere/")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


def serve(folder, cert, key):
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    server.folder = folder
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(os.path.join(folder, "port.tmp"), "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
    server.serve_forever()


def emit(key, value):
    if isinstance(value, str):
        value = value.encode("utf-8")
    print(key + "=" + value.hex())


def parse(path):
    with open(path) as f:
        record = json.load(f)
    body = base64.b64decode(record["body"])
    emit("requestline", record["requestline"])
    content_type = ""
    for name, value in record["headers"]:
        emit("header:" + name, value)
        if name == "Content-type":
            content_type = value
    match = re.fullmatch(r"multipart/form-data; boundary=(.+)", content_type)
    boundary = match.group(1) if match else ""
    emit("boundary", boundary)
    head = b"--" + boundary.encode() + b'\r\nContent-Disposition: form-data; name="xmlstring"\r\n\r\n'
    tail = b"\r\n--" + boundary.encode() + b"--\r\n"
    framed = bool(boundary) and body.startswith(head) and body.endswith(tail)
    emit("framed", "1" if framed else "0")
    if not framed:
        return
    document = body[len(head):len(body) - len(tail)]
    emit("xml", document)
    try:
        root = ET.fromstring(document)
    except ET.ParseError as error:
        emit("parseerror", str(error))
        return
    emit("root", root.tag)
    emit("children", ",".join(child.tag for child in root))
    for child in root:
        emit("field:" + child.tag, child.text or "")


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        parse(sys.argv[2])
