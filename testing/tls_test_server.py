# SPDX-License-Identifier: MIT
"""Test support: an HTTPS server on loopback with a fresh self-signed certificate.

Usage: tls_test_server.py [CERTIFICATE_COPY]. Prints "READY https://127.0.0.1:PORT" once
listening (after copying its certificate to CERTIFICATE_COPY, if given, for a client that is to
trust it), answers GET /redirect-to-http?URL with a 302 to URL, GET /session with "resumed" when
the connection resumed an earlier TLS session and "new" when it did not, and every other request
with "ok"; every connection carries one exchange and is closed. It ends on SIGTERM, when its standard input closes, or after two minutes. A client that
verifies certificates against the system's store must refuse it.
"""
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading

folder = tempfile.mkdtemp(prefix="tls_test_server_")


def finish(*_):
    shutil.rmtree(folder, ignore_errors=True)
    os._exit(0)


signal.signal(signal.SIGTERM, finish)
certificate = os.path.join(folder, "certificate.pem")
key = os.path.join(folder, "key.pem")
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                "-out", certificate, "-subj", "/CN=127.0.0.1", "-days", "1",
                "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
if len(sys.argv) > 1:
    shutil.copyfile(certificate, sys.argv[1])
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(f"READY https://127.0.0.1:{listener.getsockname()[1]}", flush=True)
threading.Thread(target=lambda: (sys.stdin.read(), finish()), daemon=True).start()
threading.Timer(120, finish).start()


def serve(connection):
    try:
        with context.wrap_socket(connection, server_side=True) as tls:
            tls.settimeout(10)
            request = tls.recv(65536).split(b"\r\n")[0].split(b" ")
            target = request[1] if len(request) > 1 else b"/"
            if target.startswith(b"/redirect-to-http?"):
                location = target.split(b"?", 1)[1]
                tls.sendall(b"HTTP/1.1 302 Found\r\nLocation: " + location +
                            b"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            else:
                body = b"ok"
                if target == b"/session":
                    body = b"resumed" if tls.session_reused else b"new"
                tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close"
                            b"\r\n\r\n%s" % (len(body), body))
    except (OSError, ssl.SSLError):
        pass


while True:
    accepted, _ = listener.accept()
    threading.Thread(target=serve, args=(accepted,), daemon=True).start()
