"""Test support: an HTTPS server on loopback with a fresh self-signed certificate.

Prints "READY https://127.0.0.1:PORT" once listening, answers every request "ok", and ends on
SIGTERM, when its standard input closes, or after two minutes. A client that verifies
certificates must refuse it.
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
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                certificate, "-out", certificate, "-subj", "/CN=127.0.0.1", "-days", "1",
                "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate)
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
            tls.recv(65536)
            tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")
    except (OSError, ssl.SSLError):
        pass


while True:
    accepted, _ = listener.accept()
    threading.Thread(target=serve, args=(accepted,), daemon=True).start()
