#!/usr/bin/env python3
"""Loopback servers for the WinHTTP tests.

Makes its certificates with the openssl tool in the folder given (a private
CA, a second CA nobody trusts, a localhost certificate, one for another host,
an expired one and a client certificate in PKCS#12 form), starts one listener
per certificate plus a plain one and one that requires a client certificate,
prints the ports as one JSON line and serves until its standard input closes.

The answer depends on the request path: crafted responses, an echo of the
request, silence, or a body without Content-Length."""
import json
import os
import socket
import ssl
import subprocess
import sys
import threading

folder = sys.argv[1]
CLIENT_PASSWORD = "Pfx4Tests0nlyAbCdEf9"


def openssl(*args):
    subprocess.run(["openssl", *args], cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca(name):
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
            name + ".key", "-out", name + ".pem", "-subj", "/CN=" + name, "-days", "30")


def make_leaf(name, ca, san, days="30", usage="serverAuth"):
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", name + ".key",
            "-out", name + ".csr", "-subj", "/CN=" + name)
    with open(os.path.join(folder, name + ".ext"), "w") as f:
        if san:
            f.write("subjectAltName=" + san + "\n")
        f.write("extendedKeyUsage=" + usage + "\n")
    openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key", "-CAcreateserial",
            "-out", name + ".pem", "-days", days, "-extfile", name + ".ext")


make_ca("ca")
make_ca("otherca")
make_leaf("good", "ca", "DNS:localhost,IP:127.0.0.1")
make_leaf("wronghost", "ca", "DNS:wrong.example")
make_leaf("expired", "ca", "DNS:localhost,IP:127.0.0.1", days="-1")
make_leaf("unknownca", "otherca", "DNS:localhost,IP:127.0.0.1")
make_leaf("client", "ca", None, usage="clientAuth")
openssl("pkcs12", "-export", "-in", "client.pem", "-inkey", "client.key", "-out", "client.p12", "-passout",
        "pass:" + CLIENT_PASSWORD)

RESPONSES = {
    "/ok": b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
    "/lower": b"HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello",
    "/code2": b"HTTP/1.1 20 OK\r\nContent-Length: 0\r\n\r\n",
    "/code4": b"HTTP/1.1 2000 OK\r\nContent-Length: 0\r\n\r\n",
    "/longvalue": b"HTTP/1.1 200 OK\r\nX-Long: " + b"v" * 4000 + b"\r\nContent-Length: 2\r\n\r\nok",
    "/longname": b"HTTP/1.1 200 OK\r\n" + b"X" * 300 + b": yes\r\nContent-Length: 2\r\n\r\nok",
    "/hugevalue": b"HTTP/1.1 200 OK\r\nX-Huge: " + b"v" * (70 * 1024) + b"\r\n\r\n",
    "/nospace": b"HTTP/1.1 200 OK\r\nContent-Length:5\r\n\r\nhello",
    "/lonecr": b"HTTP/1.1 200 OK\r\nX-A: b\rc\r\nContent-Length: 0\r\n\r\n",
    "/nocolon": b"HTTP/1.1 200 OK\r\nNoColonHere\r\n\r\n",
    "/twospaces": b"HTTP/1.1 200 OK\r\nX-A:  b\r\nContent-Length: 0\r\n\r\n",
    "/empty": b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
    "/short": b"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
    "/notmodified": b"HTTP/1.1 304 Not Modified\r\nETag: \"x\"\r\n\r\n",
}


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None, b""
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    return head + b"\r\n\r\n", rest


def serve(conn):
    try:
        head, rest = read_head(conn)
        if head is None:
            return
        lines = head.split(b"\r\n")
        path = lines[0].split(b" ")[1].decode() if len(lines[0].split(b" ")) > 1 else ""
        if path == "/silent":
            conn.settimeout(60)
            while conn.recv(4096):
                pass
            return
        if path == "/nolength":
            conn.sendall(b"HTTP/1.1 200 OK\r\nX-Kind: to-the-end\r\n\r\n" + b"0123456789" * 1000)
            return
        if path == "/echo":
            length = 0
            for line in lines[1:]:
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":", 1)[1])
            body = rest
            while len(body) < length:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                body += chunk
            payload = head + body
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(payload) + payload)
            return
        if path == "/sni":
            body = (getattr(conn, "sni", None) or "(none)").encode()
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
            return
        if path == "/peer":
            cert = conn.getpeercert() if isinstance(conn, ssl.SSLSocket) else None
            subject = ""
            if cert:
                subject = dict(x[0] for x in cert["subject"]).get("commonName", "")
            body = subject.encode()
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
            return
        conn.sendall(RESPONSES.get(path, b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"))
    except (OSError, ssl.SSLError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def listener(context):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    sock.listen(64)

    def loop():
        while True:
            conn, _ = sock.accept()

            def handle(conn=conn):
                if context is not None:
                    try:
                        conn.settimeout(20)
                        conn = context.wrap_socket(conn, server_side=True)
                    except (OSError, ssl.SSLError):
                        conn.close()
                        return
                serve(conn)

            threading.Thread(target=handle, daemon=True).start()

    threading.Thread(target=loop, daemon=True).start()
    return sock.getsockname()[1]


def tls(name, require_client=False):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key"))
    def remember_sni(sock, name, _context):
        sock.sni = name

    context.sni_callback = remember_sni
    if require_client:
        context.verify_mode = ssl.CERT_REQUIRED
        context.load_verify_locations(os.path.join(folder, "ca.pem"))
    return context


def tls11():
    # Only TLS 1.1, which clients must refuse (the control in the test shows
    # the server really speaks it).
    context = tls("good")
    try:
        context.set_ciphers("DEFAULT@SECLEVEL=0")
        context.minimum_version = ssl.TLSVersion.TLSv1_1
        context.maximum_version = ssl.TLSVersion.TLSv1_1
    except (ValueError, ssl.SSLError):
        return 0
    return listener(context)


import warnings
warnings.simplefilter("ignore", DeprecationWarning)

ports = {
    "plain": listener(None),
    "good": listener(tls("good")),
    "wronghost": listener(tls("wronghost")),
    "expired": listener(tls("expired")),
    "unknownca": listener(tls("unknownca")),
    "clientcert": listener(tls("good", require_client=True)),
    "tls11": tls11(),
    "password": CLIENT_PASSWORD,
}
print(json.dumps(ports), flush=True)
sys.stdin.read()
