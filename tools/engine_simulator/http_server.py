# SPDX-License-Identifier: MIT
"""The HTTP/1.1 transport: a threaded loopback server that reads requests
off kept-alive connections and lets `handlers` answer them.

Requests are read by hand rather than with http.server so that the record
keeps every byte of the request line and the header lines as they came
(a raw tab in a target, a header value with leading blanks).  Input is
bounded: a request line or header line of at most 16 KiB, at most 100
header lines; a new connection that sends no request within 5 s, and a
kept-alive connection idle for longer than the scenario allows, is closed.
"""

import email.utils
import http
import re
import socket
import socketserver
import ssl
import struct
import sys
import threading
import traceback

MAX_LINE = 16 * 1024
MAX_HEADER_LINES = 100
MAX_REQUEST_BODY = 1024 * 1024
FIRST_REQUEST_SECONDS = 5.0
# Every record entry has all of these keys, whatever became of the request.
EMPTY_RECORD = dict(method=None, target=None, version=None, header_lines=[], headers=[],
                    user_agent=None, kind=None, engine=None, page=None, template=None,
                    keyword=None, keyword_hex=None, matched=None, problem=None, links=None,
                    fault=None, api=None, refusal=None, cookie=None)
SERVER_NAME = "QuillmothEngineSimulator/1.0"
_SANE_HOST = re.compile(r"^(?:[A-Za-z0-9.\-]+|\[[0-9A-Fa-f:.]+\])(?::[0-9]{1,5})?$")


class MalformedRequest(Exception):
    """The peer sent something that is not an HTTP request."""


class Request:
    def __init__(self, request_line, method, target, version, header_lines):
        self.request_line = request_line
        self.method = method
        self.target = target
        self.version = version
        self.header_lines = header_lines
        self.headers = []
        for line in header_lines:
            name, sep, value = line.partition(":")
            if not sep or not name or name != name.strip():
                raise MalformedRequest("bad header line %r" % line)
            self.headers.append((name, value.strip(" \t")))

    def header(self, name):
        """The last value of header `name` (any case), or None."""
        found = None
        for key, value in self.headers:
            if key.lower() == name.lower():
                found = value
        return found

    def raw_header_value(self, name):
        """The text after "Name:" with one blank removed, blanks kept
        otherwise (the agent " Wendar/1.0 " arrives with its blanks)."""
        for line in self.header_lines:
            key, _, value = line.partition(":")
            if key.lower() == name.lower():
                return value[1:] if value.startswith(" ") else value
        return None


class _LineReader:
    def __init__(self, sock):
        self._sock = sock
        self._buffer = b""

    @property
    def pending(self):
        """Whether bytes of an unfinished request are waiting."""
        return bool(self._buffer)

    def readline(self):
        """One line without its CR LF; None at a clean end of the stream."""
        while True:
            end = self._buffer.find(b"\n")
            if end >= 0:
                line, self._buffer = self._buffer[:end], self._buffer[end + 1:]
                if len(line) > MAX_LINE:
                    raise MalformedRequest("line too long")
                return line[:-1] if line.endswith(b"\r") else line
            if len(self._buffer) > MAX_LINE:
                raise MalformedRequest("line too long")
            data = self._sock.recv(65536)
            if not data:
                if self._buffer:
                    raise MalformedRequest("connection closed inside a request")
                return None
            self._buffer += data

    def skip(self, count):
        while count > 0:
            if not self._buffer:
                self._buffer = self._sock.recv(65536)
                if not self._buffer:
                    raise MalformedRequest("connection closed inside a request body")
            taken = min(count, len(self._buffer))
            self._buffer = self._buffer[taken:]
            count -= taken

    def read_request(self):
        line = self.readline()
        while line == b"":  # tolerate blank lines between requests
            line = self.readline()
        if line is None:
            return None
        text = line.decode("latin-1")
        # Split at the first and the last blank, so that a target holding raw
        # blanks or tabs is kept for the record instead of being refused.
        method, sep1, rest = text.partition(" ")
        target, sep2, version = rest.rpartition(" ")
        if not sep1 or not sep2 or not target or not version.startswith("HTTP/"):
            raise MalformedRequest("bad request line %r" % text)
        header_lines = []
        while True:
            header = self.readline()
            if header is None:
                raise MalformedRequest("connection closed inside the headers")
            if header == b"":
                break
            if len(header_lines) >= MAX_HEADER_LINES:
                raise MalformedRequest("too many header lines")
            header_lines.append(header.decode("latin-1"))
        request = Request(text, method, target, version, header_lines)
        if request.header("Transfer-Encoding") is not None:
            raise MalformedRequest("request bodies in transfer coding are not taken")
        length = request.header("Content-Length")
        if length is not None:
            if not length.isdigit() or int(length) > MAX_REQUEST_BODY:
                raise MalformedRequest("bad request Content-Length")
            self.skip(int(length))
        return request


class Exchange:
    """One request and its answer.  Handlers answer through it; it writes
    the record entry the first time something is sent (or, for an answer
    that never comes, when the handler starts waiting or resets)."""

    def __init__(self, server, sock, request, record):
        self.server = server
        self.scenario = server.scenario
        self.sock = sock
        self.request = request
        self.target = request.target
        self.record = record
        self.recorded = False
        self.closed = False
        connection = (request.header("Connection") or "").lower()
        if request.version == "HTTP/1.0":
            self.keep_alive = connection == "keep-alive"
        else:
            self.keep_alive = connection != "close"
        self.close_after = not self.keep_alive
        host = request.header("Host") or ""
        self.host = host if _SANE_HOST.match(host) else server.bound_host
        self.base = server.scheme + "://" + self.host
        self.fault_file = None

    @property
    def max_stall(self):
        return self.scenario.max_stall_seconds

    @property
    def host_name(self):
        """The Host header's host without its port."""
        if self.host.startswith("["):
            return self.host[:self.host.index("]") + 1]
        return self.host.rpartition(":")[0] if ":" in self.host else self.host

    def absolute(self, location):
        return self.base + location if location.startswith("/") else location

    def commit_record(self, status=None):
        if not self.recorded:
            self.recorded = True
            self.record["status"] = status
            self.server.log.add(self.record)

    def send_head(self, status, content_type, extra=(), close=False):
        if close:
            self.close_after = True
        self.commit_record(status)
        try:
            reason = http.HTTPStatus(status).phrase
        except ValueError:
            reason = "Status"
        lines = ["HTTP/1.1 %d %s" % (status, reason), "Server: " + SERVER_NAME,
                 "Date: " + email.utils.formatdate(usegmt=True)]
        if content_type:
            lines.append("Content-Type: " + content_type)
        lines.extend("%s: %s" % pair for pair in extra)
        lines.append("Connection: " + ("close" if self.close_after else "keep-alive"))
        self.write(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))

    def respond(self, status, body, content_type, extra=()):
        extra = [("Content-Length", str(len(body)))] + list(extra)
        self.send_head(status, content_type, extra)
        if self.request.method != "HEAD":
            self.write(body)

    def write(self, data):
        self.sock.sendall(data)

    def wait(self, seconds, coming_status=None):
        """Sleep for `seconds`, at most the scenario's max stall, less if the
        simulator stops.  `coming_status` is the status that follows the
        wait, for the record (None: no answer follows)."""
        self.commit_record(coming_status)
        self.server.stop_event.wait(max(0.0, min(seconds, self.max_stall)))

    def reset(self):
        """Abort the connection with a TCP reset instead of a close."""
        self.commit_record()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.sock.close()
        self.closed = True


class _ConnectionHandler(socketserver.BaseRequestHandler):
    def handle(self):
        server = self.server
        with server.counter_lock:
            server.connections += 1
            connection_id = server.connections
        client = "%s:%d" % self.client_address[:2]
        sock = self.request
        # A new connection that sends nothing is most likely a client speaking
        # another protocol after a redirect (ftp://): record it and let go soon.
        sock.settimeout(min(FIRST_REQUEST_SECONDS, server.scenario.idle_seconds))
        if server.tls_context is None:
            self._serve(sock, connection_id, client)
            return
        try:
            sock = server.tls_context.wrap_socket(sock, server_side=True)
        except (ssl.SSLError, OSError) as error:
            # A client that refuses the certificate ends here: on record.
            server.log.add(dict(EMPTY_RECORD, connection=connection_id, connection_request=1,
                                client=client, kind="tls-failed", status=None,
                                problem=str(error)))
            return
        try:
            self._serve(sock, connection_id, client)
        finally:
            sock.close()  # the TLS socket took over the descriptor

    def _serve(self, sock, connection_id, client):
        server = self.server
        reader = _LineReader(sock)
        number = 0
        while not server.stop_event.is_set():
            base_record = dict(EMPTY_RECORD, connection=connection_id,
                               connection_request=number + 1, client=client)
            try:
                request = reader.read_request()
            except MalformedRequest as error:
                self._refuse(sock, base_record, str(error))
                return
            except socket.timeout:
                if number == 0 and not reader.pending:
                    base_record.update(kind="silent", status=None,
                                       problem="no request within %g s" % sock.gettimeout())
                    server.log.add(base_record)
                return
            except OSError:
                return
            if request is None:
                return
            if number == 0:
                sock.settimeout(server.scenario.idle_seconds)
            number += 1
            exchange = Exchange(server, sock, request, base_record)
            try:
                server.handle_exchange(exchange)
                exchange.commit_record()
            except (OSError, socket.timeout):
                return
            if exchange.closed or exchange.close_after:
                return

    def _refuse(self, sock, record, problem):
        record.update(kind="malformed", problem=problem, status=400)
        self.server.log.add(record)
        body = ("Bad request: %s\n" % problem).encode("utf-8", errors="replace")
        head = ("HTTP/1.1 400 Bad Request\r\nServer: %s\r\nContent-Type: text/plain\r\n"
                "Content-Length: %d\r\nConnection: close\r\n\r\n" % (SERVER_NAME, len(body)))
        try:
            sock.sendall(head.encode("latin-1") + body)
        except OSError:
            pass


class SimulatorServer(socketserver.ThreadingMixIn, socketserver.TCPServer):
    """Loopback server on an ephemeral port; `handle_exchange` answers."""

    daemon_threads = True
    block_on_close = False
    allow_reuse_address = True
    request_queue_size = 128

    def __init__(self, scenario, log, handle_exchange, host="127.0.0.1", port=0,
                 tls_context=None):
        """`tls_context`: an ssl.SSLContext to serve HTTPS with, or None."""
        self.scenario = scenario
        self.tls_context = tls_context
        self.scheme = "http" if tls_context is None else "https"
        self.log = log
        self.handle_exchange = handle_exchange
        self.stop_event = threading.Event()
        self.counter_lock = threading.Lock()
        self.connections = 0
        if ":" in host:
            self.address_family = socket.AF_INET6
        super().__init__((host, port), _ConnectionHandler)
        bound_host, bound_port = self.server_address[:2]
        if ":" in bound_host:
            bound_host = "[%s]" % bound_host
        self.bound_host = "%s:%d" % (bound_host, bound_port)
        self.base_url = self.scheme + "://" + self.bound_host

    def handle_error(self, request, client_address):
        # A peer that vanished is not the simulator's failure; anything else is.
        error = sys.exc_info()[1]
        if not isinstance(error, OSError):
            traceback.print_exc(file=sys.stderr)

    def stop(self):
        self.stop_event.set()
        self.shutdown()
        self.server_close()
