# SPDX-License-Identifier: MIT
"""A keep-alive HTTP/1.1 test client over one socket that reads responses
byte by byte, so that chunk edges, missing lengths, closes and resets stay
visible to the test (for the simulator's self-test)."""

import socket

SOCKET_TIMEOUT = 15.0


class Response:
    def __init__(self, status, header_lines, body, chunks, closed):
        self.status = status
        self.header_lines = header_lines
        self.body = body
        self.chunks = chunks  # chunk sizes of a chunked body, else None
        self.closed = closed  # the server closed the connection after it

    def header(self, name):
        for line in self.header_lines:
            key, _, value = line.partition(":")
            if key.lower() == name.lower():
                return value.strip()
        return None


class Client:
    """A keep-alive HTTP/1.1 client over one socket, reading the response
    bytes by hand so that framing oddities stay visible."""

    def __init__(self, host_port, wrap=None):
        """`wrap`, if given, turns the connected socket into the one to use
        (for instance an ssl context's wrap_socket)."""
        self.sock = socket.create_connection(host_port, timeout=SOCKET_TIMEOUT)
        if wrap is not None:
            self.sock = wrap(self.sock)
        self.buffer = b""
        self.host = "%s:%d" % host_port

    def close(self):
        self.sock.close()

    def send(self, target, headers=(), method="GET"):
        lines = ["%s %s HTTP/1.1" % (method, target), "Host: " + self.host] + list(headers)
        self.sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))

    def _fill(self):
        data = self.sock.recv(65536)
        self.buffer += data
        return bool(data)

    def _line(self):
        while b"\r\n" not in self.buffer:
            if not self._fill():
                raise EOFError("closed inside the head")
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line.decode("latin-1")

    def _exactly(self, count):
        while len(self.buffer) < count:
            if not self._fill():
                break
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def _to_close(self):
        while self._fill():
            pass
        data, self.buffer = self.buffer, b""
        return data

    def get(self, target, headers=(), method="GET"):
        self.send(target, headers, method)
        return self.response(method)

    def response(self, method="GET"):
        status = int(self._line().split(" ")[1])
        header_lines = []
        while True:
            line = self._line()
            if not line:
                break
            header_lines.append(line)
        probe = Response(status, header_lines, b"", None, False)
        chunks = None
        if method == "HEAD":
            body = b""
        elif (probe.header("Transfer-Encoding") or "").lower() == "chunked":
            chunks, parts = [], []
            while True:
                size = int(self._line(), 16)
                if size == 0:
                    self._line()
                    break
                chunks.append(size)
                parts.append(self._exactly(size))
                self._line()
            body = b"".join(parts)
        elif probe.header("Content-Length") is not None:
            body = self._exactly(int(probe.header("Content-Length")))
        else:
            body = self._to_close()
        closed = (probe.header("Connection") or "").lower() == "close"
        return Response(status, header_lines, body, chunks, closed)
