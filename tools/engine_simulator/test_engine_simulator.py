# SPDX-License-Identifier: MIT
"""Self-test of the running engine simulator: the engines' pages and request
checks, the record, the faults, scenarios and the start-up protocol.
Standard library only; every exchange is on loopback and bounded by socket
time-outs (a stall that is not ended by its bound fails, never hangs).
"""

import json
import os
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

import faults
import request_templates as rt
from harvest_emulation import harvest_links, path_of
from raw_http_client import Client
from simulator_control import SCRIPT, Simulator

KEYWORD = "树莓派"
PAGE_HEADERS = list(rt.PAGE_REQUEST_HEADERS)


class ServerTestCase(unittest.TestCase):
    arguments = []

    @classmethod
    def setUpClass(cls):
        cls.sim = Simulator(cls.arguments + ["--max-seconds", "300"]).start()

    @classmethod
    def tearDownClass(cls):
        cls.sim.close()

    def client(self):
        client = Client(self.sim.host_port)
        self.addCleanup(client.close)
        return client

    def records_for(self, target):
        return [r for r in self.sim.records() if r["target"] == target]

    def page(self, client, engine, page, keyword=KEYWORD):
        return client.get(rt.expected_target(engine, page, keyword), PAGE_HEADERS)


class EnginePagesTest(ServerTestCase):
    arguments = ["--pictures-per-page", "4", "--pages", "2"]

    def test_every_engine_pages_on_one_connection(self):
        for engine in rt.ENGINES:
            client = self.client()
            for page, expected_links in ((1, 4), (2, 4), (3, 0), (4, 0)):
                with self.subTest(engine=engine, page=page):
                    response = self.page(client, engine, page)
                    self.assertEqual(response.status, 200)
                    self.assertFalse(response.closed)
                    links = harvest_links(engine, response.body)
                    self.assertEqual(len(links), expected_links)
                    base = self.sim.base_url
                    self.assertEqual(links, ["%s/pic/%s/page%d-%d.jpg" % (base, engine, page, i)
                                             for i in range(1, expected_links + 1)])
            records = [r for r in self.sim.records()
                       if r["engine"] == engine and r["kind"] == "page"]
            self.assertEqual([r["page"] for r in records[-4:]], [1, 2, 3, 4])
            self.assertTrue(all(r["matched"] and r["status"] == 200 for r in records[-4:]))
            self.assertEqual(len({r["connection"] for r in records[-4:]}), 1)
            self.assertEqual([r["connection_request"] for r in records[-4:]], [1, 2, 3, 4])
            self.assertEqual(records[-1]["keyword"], KEYWORD)

    def test_links_serve_pictures(self):
        client = self.client()
        for engine in rt.ENGINES:
            for link in harvest_links(engine, self.page(client, engine, 1).body)[:2]:
                with self.subTest(link=link):
                    picture = client.get(path_of(link), ["User-Agent:  Wendar/1.0 "])
                    self.assertEqual(picture.status, 200)
                    self.assertEqual(picture.header("Content-Type"), "image/jpeg")
                    self.assertTrue(picture.body.startswith(b"\xff\xd8"))
                    record = self.records_for(path_of(link))[-1]
                    self.assertEqual(record["kind"], "picture")
                    self.assertEqual(record["user_agent"], " Wendar/1.0 ")

    def test_same_place_gives_the_same_picture_at_every_engine(self):
        # The duplicate checks of a run need one picture under several links.
        client = self.client()
        bodies = {}
        for engine in rt.ENGINES:
            for name in ("page1-1.jpg", "page1-2.jpg"):
                response = client.get("/pic/%s/%s" % (engine, name), ["User-Agent: t"])
                self.assertEqual(response.status, 200)
                bodies.setdefault(name, set()).add(response.body)
        self.assertEqual(len(bodies["page1-1.jpg"]), 1)
        self.assertEqual(len(bodies["page1-2.jpg"]), 1)
        self.assertNotEqual(bodies["page1-1.jpg"], bodies["page1-2.jpg"])

    def test_page_encodings(self):
        client = self.client()
        sogou = self.page(client, "sogou", 1)
        self.assertIn("charset=GBK", sogou.header("Content-Type"))
        self.assertIn(KEYWORD.encode("gbk"), sogou.body)
        self.assertNotIn(KEYWORD.encode("utf-8"), sogou.body)
        self.assertIn("搜狗图片", sogou.body.decode("gbk"))
        self.assertIn(b"http:\\/\\/", self.page(client, "sogou", 2).body)
        for engine in ("baidu", "bing", "360"):
            body = self.page(client, engine, 2).body
            with self.subTest(engine):
                self.assertIn(KEYWORD, body.decode("utf-8"))
        follow_up = json.loads(self.page(client, "baidu", 2).body)
        self.assertEqual(len([d for d in follow_up["data"] if "objURL" in d]), 4)
        self.assertIn(b"\\/", self.page(client, "360", 2).body)

    def test_wrong_requests_are_refused_and_recorded(self):
        good = rt.expected_target("baidu", 1, KEYWORD)
        rows = [
            ("raw tabs", good.replace("%09", "\t"), PAGE_HEADERS, 400),
            ("wrong offset", rt.expected_target("360", 2, KEYWORD).replace("pn=30", "pn=29"),
             PAGE_HEADERS, 400),
            ("header missing", good, PAGE_HEADERS[1:], 400),
            ("wrong agent", good, PAGE_HEADERS[:2] + ["User-Agent: curl/8"], 400),
            ("no engine path", "/images", PAGE_HEADERS, 404),
        ]
        for name, target, headers, status in rows:
            with self.subTest(name):
                client = self.client()
                response = client.get(target, headers)
                self.assertEqual(response.status, status)
                record = self.records_for(target)[-1]
                self.assertEqual(record["status"], status)
                self.assertTrue(record["problem"])
                if status == 400:
                    self.assertIs(record["matched"], False)
                    self.assertEqual(record["kind"], "page")

    def test_sogou_host_name_is_the_host_headers(self):
        client = self.client()
        target = rt.expected_target("sogou", 1, KEYWORD, host="pic.example")
        self.assertEqual(client.get(target, PAGE_HEADERS).status, 400)
        client.host = "pic.example:%d" % self.sim.host_port[1]
        response = client.get(target, PAGE_HEADERS)
        self.assertEqual(response.status, 200)
        self.assertTrue(harvest_links("sogou", response.body)[0].startswith("http://pic.example:"))

    def test_record_format(self):
        client = self.client()
        client.get("/__sim/health")
        record = self.records_for("/__sim/health")[-1]
        for key in ("seq", "time", "connection", "connection_request", "client", "method",
                    "target", "version", "header_lines", "headers", "user_agent", "kind",
                    "engine", "page", "template", "keyword", "keyword_hex", "matched",
                    "problem", "links", "fault", "status", "api", "refusal", "cookie"):
            self.assertIn(key, record)
        self.assertEqual((record["kind"], record["status"], record["method"]),
                         ("control", 200, "GET"))
        sequence = [r["seq"] for r in self.sim.records()]
        self.assertEqual(sequence, sorted(sequence))


class FaultTest(ServerTestCase):
    arguments = ["--max-stall-seconds", "2"]

    def fault(self, target, headers=()):
        response = self.client().get(target, headers)
        record = self.records_for(target)[-1]
        self.assertEqual(record["kind"], "fault")
        self.assertEqual(record["status"], response.status)
        return response

    def test_error_texts(self):
        gbk_marker = faults.GBK_SERVER_ERROR_MARKER
        rows = [
            ("not-found-text", 200, lambda b: b == b"404 File Not Found"),
            ("not-found-text-newline", 200, lambda b: b == b"404 File Not Found\r\n"),
            ("server-error-gbk", 404, lambda b: gbk_marker in b and b"404" in b),
            ("server-error-gbk-no404", 500, lambda b: gbk_marker in b and b"404" not in b),
            ("server-error-utf8", 404, lambda b: gbk_marker not in b and
             "<h1>服务器错误</h1>".encode() in b and b"404" in b),
            ("server-error-after-nul", 404, lambda b: gbk_marker not in b.split(b"\0")[0]
             and gbk_marker in b),
            ("server-error-late?offset=9000", 200, lambda b: b.find(gbk_marker) > 9000),
            ("not-found-html", 404, lambda b: b.startswith(b"<html>")),
            ("status?code=503", 503, lambda b: b"503" in b),
            ("empty", 200, lambda b: b == b""),
        ]
        self.assertEqual(len(gbk_marker), 19)
        for name, status, check in rows:
            with self.subTest(name):
                response = self.fault("/fault/" + name)
                self.assertEqual(response.status, status)
                self.assertTrue(check(response.body), response.body[:80])
                if name == "empty":
                    self.assertEqual(response.header("Content-Length"), "0")

    def test_chunked_bodies(self):
        response = self.fault("/fault/chunked?bytes=20000")
        self.assertIn("Transfer-Encoding: chunked", response.header_lines)
        self.assertIsNone(response.header("Content-Length"))
        self.assertGreater(len(response.chunks), 4)
        self.assertEqual(response.body, faults.filler_bytes(20000))
        lower = self.fault("/fault/chunked-lowercase/cat.png")
        self.assertIn("transfer-encoding: chunked", lower.header_lines)
        self.assertNotIn("Transfer-Encoding: chunked", lower.header_lines)
        self.assertTrue(lower.body.startswith(b"\x89PNG"))
        sized = self.fault("/fault/chunked-lowercase-sized?bytes=5000")
        self.assertEqual(sized.header("Content-Length"), "5000")
        self.assertEqual(sized.body, faults.filler_bytes(5000))

    def test_badly_sized_bodies(self):
        client = Client(self.sim.host_port)
        self.addCleanup(client.close)
        client.send("/fault/unsized?bytes=7000")
        unsized = client.response()
        self.assertIsNone(unsized.header("Content-Length"))
        self.assertTrue(unsized.closed)
        self.assertEqual(unsized.body, faults.filler_bytes(7000))
        rows = [("oversized?bytes=6000", "3000", 6000),
                ("overlong-length?bytes=100", "2147483648", 100),
                ("stall-body?bytes=1000&seconds=0.2", "1000", 500)]
        for name, declared, sent in rows:
            with self.subTest(name):
                client = Client(self.sim.host_port)
                self.addCleanup(client.close)
                client.send("/fault/" + name)
                head = client.response()  # reads the declared length or to the close
                self.assertEqual(head.header("Content-Length"), declared)
                self.assertEqual(head.header("Connection"), "close")
                received = head.body + client._to_close()
                self.assertEqual(received, faults.filler_bytes(sent))

    def test_redirects(self):
        base = self.sim.base_url
        rows = [
            ("redirect/a.jpg", 302, base + "/pic/redirected/a.jpg"),
            ("redirect/a.jpg?code=301", 301, base + "/pic/redirected/a.jpg"),
            ("redirect-chain/b.gif?hops=2", 302, base + "/fault/redirect-chain/b.gif?hops=1"),
            ("redirect-chain/b.gif?hops=1", 302, base + "/pic/redirected/b.gif"),
            ("redirect-loop", 302, base + "/fault/redirect-loop"),
            ("redirect-ftp/c.jpg", 302, "ftp://%s/pic/redirected/c.jpg" % base[7:]),
            ("redirect-file", 302, "file:///etc/hostname"),
        ]
        for name, status, location in rows:
            with self.subTest(name):
                response = self.fault("/fault/" + name)
                self.assertEqual(response.status, status)
                self.assertEqual(response.header("Location"), location)
                self.assertIn(b"moved here", response.body)
        end = self.fault("/fault/redirect-chain/b.gif?hops=0")
        self.assertTrue(end.body.startswith(b"GIF89a"))

    def test_reset_resets(self):
        for name in ("reset", "reset-body?bytes=9000"):
            with self.subTest(name):
                client = Client(self.sim.host_port)
                self.addCleanup(client.close)
                client.send("/fault/" + name)
                with self.assertRaises(ConnectionResetError):
                    while client._fill():
                        pass
                self.assertEqual(self.records_for("/fault/" + name)[-1]["kind"], "fault")

    def test_stalls_are_bounded(self):
        # The socket time-out (15 s) fails the test if the stall is not ended
        # by its bound (2 s here).
        for name in ("stall", "stall?seconds=0.3", "stall-headers?bytes=10"):
            with self.subTest(name):
                client = Client(self.sim.host_port)
                self.addCleanup(client.close)
                client.send("/fault/" + name)
                data = b""
                while client._fill():
                    data = client.buffer
                if name.startswith("stall-headers"):
                    self.assertIn(b"Content-Length: 10\r\n", data)
                    self.assertFalse(data.endswith(faults.filler_bytes(10)))
                else:
                    self.assertEqual(data, b"")
                records = self.records_for("/fault/" + name)
                self.assertEqual(len(records), 1)
                self.assertEqual(records[0]["status"], 200 if "headers" in name else None)

    def test_bad_fault_requests(self):
        for target in ("/fault/no-such-fault", "/fault/status?code=abc", "/fault/chunked?bytes=-1"):
            with self.subTest(target):
                response = self.client().get(target)
                self.assertEqual(response.status, 400)

    def test_slow_picture_arrives(self):
        response = self.fault("/fault/slow/x.jpg?seconds=0.2&bytes=5000")
        self.assertEqual(len(response.body), 5000)
        self.assertTrue(response.body.startswith(b"\xff\xd8"))


class ScenarioTest(ServerTestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        path = os.path.join(cls.folder.name, "scenario.json")
        with open(path, "w", encoding="utf-8") as handle:
            json.dump({"pictures_per_page": 2, "engines": {
                "bing": {"no_results": True},
                "baidu": {"page_faults": {"2": "chunked"}, "picture_faults": {"2": "not-found-text",
                                                                           "2:1": "slow?seconds=0.1"}},
                "sogou": {"pages": 1, "page_faults": {"1": "server-error-gbk"}},
            }}, handle)
        cls.arguments = ["--scenario", path, "--engine-pictures", "360=5",
                         "--page-fault", "360:2=reset", "--link-suffix", "?w=300",
                         "--picture-format", "mixed", "--picture-bytes", "6000",
                         "--keyword", KEYWORD]
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.folder.cleanup()

    def test_no_results(self):
        response = self.page(self.client(), "bing", 1)
        self.assertEqual(response.status, 200)
        self.assertEqual(harvest_links("bing", response.body), [])

    def test_page_and_picture_faults(self):
        client = self.client()
        base = self.sim.base_url
        first = self.page(client, "baidu", 1)
        self.assertIsNone(first.chunks)
        self.assertEqual(harvest_links("baidu", first.body),
                         [base + "/pic/baidu/page1-1.jpg", base + "/fault/not-found-text/page1-2.png"])
        second = self.page(client, "baidu", 2)
        self.assertTrue(second.chunks)
        # The suffix joins the fault's own query; the clean-up keeps a query
        # whose last "." comes after its "?".
        slow_link, not_found_link = harvest_links("baidu", second.body)
        self.assertEqual(slow_link, base + "/fault/slow/page2-1.jpg?seconds=0.1&w=300")
        self.assertEqual(not_found_link, base + "/fault/not-found-text/page2-2.png")
        self.assertTrue(self.client().get(path_of(slow_link)).body.startswith(b"\xff\xd8"))
        self.assertEqual(self.client().get("/fault/not-found-text/page1-2.png").body,
                         b"404 File Not Found")
        sogou = self.page(self.client(), "sogou", 1)
        self.assertEqual(sogou.status, 404)
        self.assertIn(faults.GBK_SERVER_ERROR_MARKER, sogou.body)

    def test_engine_pictures_link_suffix_and_formats(self):
        client = self.client()
        body = self.page(client, "360", 1).body
        self.assertIn(b"page1-1.jpg?w=300", body)
        links = harvest_links("360", body)
        self.assertEqual([link.rsplit(".", 1)[1] for link in links], ["jpg", "png", "gif", "jpg", "png"])
        for link, magic in zip(links[:3], (b"\xff\xd8", b"\x89PNG", b"GIF8")):
            picture = client.get(path_of(link) + "?w=300")
            self.assertTrue(picture.body.startswith(magic))
            self.assertEqual(len(picture.body), 6000)
        reset_client = self.client()
        reset_client.send(rt.expected_target("360", 2, KEYWORD), PAGE_HEADERS)
        with self.assertRaises(ConnectionResetError):
            while reset_client._fill():
                pass

    def test_required_keyword(self):
        response = self.page(self.client(), "360", 1, keyword="猫")
        self.assertEqual(response.status, 400)


class PictureBaseTest(ServerTestCase):
    arguments = ["--pictures-per-page", "3", "--picture-base",
                 "http://127-0-0-2.loopback.test:81,https://127.0.0.1:8443"]

    def test_links_take_the_bases_in_turn_over_the_pages(self):
        first = harvest_links("bing", self.page(self.client(), "bing", 1).body)
        second = harvest_links("bing", self.page(self.client(), "bing", 2).body)
        self.assertEqual(first + second, [
            "http://127-0-0-2.loopback.test:81/pic/bing/page1-1.jpg",
            "https://127.0.0.1:8443/pic/bing/page1-2.jpg",
            "http://127-0-0-2.loopback.test:81/pic/bing/page1-3.jpg",
            "https://127.0.0.1:8443/pic/bing/page2-1.jpg",
            "http://127-0-0-2.loopback.test:81/pic/bing/page2-2.jpg",
            "https://127.0.0.1:8443/pic/bing/page2-3.jpg",
        ])


class IdleConnectionTest(ServerTestCase):
    arguments = ["--idle-seconds", "0.5"]

    def test_idle_connection_is_closed(self):
        client = self.client()
        self.assertEqual(client.get("/__sim/health").status, 200)
        self.assertFalse(client._fill())  # closed by the simulator, not by the time-out

    def test_silent_connection_is_recorded(self):
        # What a client that followed a redirect to ftp:// looks like.
        client = self.client()
        self.assertFalse(client._fill())
        silent = [r for r in self.sim.records() if r["kind"] == "silent"]
        self.assertEqual(len(silent), 1)
        self.assertIsNone(silent[0]["status"])


@unittest.skipUnless(shutil.which("openssl"), "needs the openssl command to make a certificate")
class TlsTest(ServerTestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.cert = os.path.join(cls.folder.name, "cert.pem")
        key = os.path.join(cls.folder.name, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cls.cert], check=True, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.arguments = ["--tls-cert", cls.cert, "--tls-key", key]
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.folder.cleanup()

    def tls_client(self, context):
        client = Client(self.sim.host_port,
                        lambda sock: context.wrap_socket(sock, server_hostname="127.0.0.1"))
        self.addCleanup(client.close)
        return client

    def test_https_with_a_trusted_certificate(self):
        self.assertTrue(self.sim.base_url.startswith("https://127.0.0.1:"))
        client = self.tls_client(ssl.create_default_context(cafile=self.cert))
        response = client.get(rt.expected_target("360", 1, KEYWORD), PAGE_HEADERS)
        self.assertEqual(response.status, 200)
        links = harvest_links("360", response.body)
        self.assertTrue(links and all(link.startswith("https://127.0.0.1:") for link in links))
        self.assertTrue(client.get(path_of(links[0])).body.startswith(b"\xff\xd8"))

    def failed_handshakes(self):
        return [r for r in self.sim.records() if r["kind"] == "tls-failed"]

    def test_unknown_certificate_is_refused_and_recorded(self):
        before = len(self.failed_handshakes())
        with self.assertRaises(ssl.SSLCertVerificationError):
            self.tls_client(ssl.create_default_context())
        plain = self.client()  # plain HTTP to the HTTPS port
        plain.send("/__sim/health")
        with self.assertRaises((EOFError, ConnectionResetError)):
            plain.response()
        # The first refusal is recorded by the server's thread in its own time.
        deadline = time.monotonic() + 10
        while len(self.failed_handshakes()) < before + 2 and time.monotonic() < deadline:
            time.sleep(0.05)
        failed = self.failed_handshakes()[before:]
        self.assertEqual(len(failed), 2)
        self.assertTrue(all(r["problem"] and r["status"] is None for r in failed))


class StartUpTest(unittest.TestCase):
    def run_simulator(self, *arguments):
        return subprocess.Popen([sys.executable, "-B", SCRIPT] + list(arguments),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def test_ready_line_ready_file_and_stop_signals(self):
        for stop_signal in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(stop_signal.name), tempfile.TemporaryDirectory() as folder:
                ready_file = os.path.join(folder, "ready")
                process = self.run_simulator("--ready-file", ready_file, "--max-seconds", "120")
                try:
                    line = process.stdout.readline().decode()
                    self.assertRegex(line, r"^READY http://127\.0\.0\.1:[0-9]+\n$")
                    with open(ready_file, encoding="utf-8") as handle:
                        self.assertEqual(handle.read(), line)
                    host, port = line.split()[1][7:].split(":")
                    client = Client((host, int(port)))  # accepts connections
                    self.assertEqual(client.get("/__sim/health").body, b"ok\n")
                    client.close()
                finally:
                    process.send_signal(stop_signal)
                    self.assertEqual(process.wait(30), 0)
                    process.stdout.close()

    def test_stdin_end_stops_it(self):
        process = subprocess.Popen([sys.executable, "-B", SCRIPT, "--stop-on-stdin-eof"],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL)
        self.assertTrue(process.stdout.readline().startswith(b"READY "))
        process.stdin.close()
        self.assertEqual(process.wait(30), 0)
        process.stdout.close()

    def test_max_seconds_ends_it(self):
        process = self.run_simulator("--max-seconds", "0.5")
        self.assertTrue(process.stdout.readline().startswith(b"READY "))
        self.assertEqual(process.wait(30), 0)
        process.stdout.close()

    def test_bad_options_report_an_error_line(self):
        for arguments in (["--no-results", "yahoo"], ["--page-fault", "baidu:x=reset"],
                          ["--picture-fault", "bing:2=no-such-fault"],
                          ["--bind", "0.0.0.0"], ["--port", "x"], ["--no-such-option"],
                          ["--picture-base", "ftp://127.0.0.1"]):
            with self.subTest(arguments):
                process = self.run_simulator(*arguments)
                self.assertTrue(process.stdout.readline().startswith(b"ERROR "))
                self.assertEqual(process.wait(30), 2)
                process.stdout.close()


class DemoHintTest(unittest.TestCase):
    """The demo's hint names a quillmoth-cli that can be run from where it is read."""

    def setUp(self):
        import engine_simulator
        self.cli_command = engine_simulator.cli_command
        self.checkout = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.checkout)
        self.saved_path = os.environ.get("PATH", "")
        self.addCleanup(os.environ.__setitem__, "PATH", self.saved_path)
        os.environ["PATH"] = os.path.join(self.checkout, "empty")  # no quillmoth-cli on it

    def place_program(self, relative, mode=0o755):
        program = os.path.join(self.checkout, relative)
        os.makedirs(os.path.dirname(program))
        with open(program, "w") as out:
            out.write("#!/bin/sh\n")
        os.chmod(program, mode)
        return program

    def test_names_a_program_that_exists(self):
        cases = [
            ([], None),
            (["build/normal/bin/quillmoth-cli"], "build/normal/bin/quillmoth-cli"),
            (["build/normal/bin/quillmoth-cli", "build/release/bin/quillmoth-cli"],
             "build/release/bin/quillmoth-cli"),
        ]
        for placed, expected in cases:
            with self.subTest(placed=placed):
                shutil.rmtree(os.path.join(self.checkout, "build"), ignore_errors=True)
                for relative in placed:
                    self.place_program(relative)
                command = self.cli_command(self.checkout)
                if expected is None:
                    self.assertIsNone(command)
                    continue
                self.assertTrue(os.access(command, os.X_OK), command)
                self.assertEqual(os.path.realpath(command),
                                 os.path.realpath(os.path.join(self.checkout, expected)))

    def test_a_file_that_cannot_run_is_no_program(self):
        self.place_program("build/release/bin/quillmoth-cli", mode=0o644)
        self.assertIsNone(self.cli_command(self.checkout))

    def test_prefers_the_program_on_the_path(self):
        self.place_program("build/release/bin/quillmoth-cli")
        os.environ["PATH"] = os.path.join(self.checkout, "build/release/bin")
        self.assertEqual(self.cli_command(self.checkout), "quillmoth-cli")


if __name__ == "__main__":
    unittest.main()
