#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Local stand-in for the four image-search engines (Baidu, Bing, Sogou,
360) on loopback, for tests and for harvesting without the internet.

Prints "READY http://127.0.0.1:PORT" as the first line of standard output
once it accepts connections, serves until SIGTERM or SIGINT (or until
--max-seconds have passed), and exits with status 0.  See README.md.
"""

import sys

sys.dont_write_bytecode = True  # keep the source folder clean when run by hand

import argparse  # noqa: E402
import os  # noqa: E402
import shutil  # noqa: E402
import signal  # noqa: E402
import ssl  # noqa: E402
import threading  # noqa: E402
import time  # noqa: E402

import handlers  # noqa: E402
from http_server import SimulatorServer  # noqa: E402
from refusals import EngineState  # noqa: E402
from request_log import RequestLog  # noqa: E402
from scenario import (Scenario, ScenarioError, ansi_encoding_from_setting,  # noqa: E402
                      apply_options, apply_scenario_file, demo_scenario)

EXIT_USAGE = 2
STOP_SIGNALS = {signal.SIGTERM, signal.SIGINT}
DEFAULT_MAX_SECONDS = 600.0


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        # The first line of standard output is the start-up protocol's answer.
        sys.stdout.write("ERROR %s\n" % message)
        sys.stdout.flush()
        self.print_usage(sys.stderr)
        sys.exit(EXIT_USAGE)


def parse_arguments(argv):
    parser = _Parser(
        description="Engine simulator: Baidu, Bing, Sogou and 360 image search on loopback.")
    add = parser.add_argument
    add("--bind", default="127.0.0.1", help="address to listen on (loopback only; default 127.0.0.1)")
    add("--port", type=int, default=0, help="port (default 0: an ephemeral port)")
    add("--tls-cert", metavar="PEM", help="serve HTTPS with this certificate chain (with --tls-key)")
    add("--tls-key", metavar="PEM", help="the certificate's private key")
    add("--ready-file", help="also write the READY line to this file (atomically)")
    add("--record", help="append one JSON line per request to this file")
    add("--max-seconds", type=float, default=None,
        help="exit by itself after this many seconds (default 600; 0: never; demo: never)")
    add("--log", action="store_true",
        help="one line per request on standard error (always on with --demo)")
    add("--stop-on-stdin-eof", action="store_true",
        help="also stop when standard input reaches its end (the parent closed the pipe)")
    add("--demo", action="store_true", help="many pages of colourful pictures, runs until Ctrl+C")
    add("--scenario", help="JSON scenario file, applied before the options below")
    add("--pictures-per-page", type=int, help="pictures on every result page (default 3)")
    add("--pages", type=int, help="pages with results per engine (default 2)")
    add("--engine-pictures", action="append", default=[], metavar="ENGINE=N")
    add("--engine-pages", action="append", default=[], metavar="ENGINE=N")
    add("--no-results", action="append", default=[], metavar="ENGINE[,ENGINE]",
        help="the engine's pages hold no link at all")
    add("--page-fault", action="append", default=[], metavar="ENGINE:PAGE=FAULT",
        help="answer that result page with FAULT (name[?params])")
    add("--picture-fault", action="append", default=[], metavar="ENGINE:[PAGE:]INDEX=FAULT",
        help="link picture INDEX (of PAGE, or of every page) to /fault/FAULT")
    add("--engine-era", action="append", default=[], metavar="ENGINE=ERA",
        help="classic (default): classic paths in classic formats; current: as today's engine")
    add("--require-cookie", action="append", default=[], metavar="ENGINE[,ENGINE]",
        help="today's requests must send back the engine's cookie, else 403")
    add("--refuse", action="append", default=[], metavar="ENGINE[:SCOPE]=KIND[:N]",
        help="refuse the engine's page requests (of SCOPE: current, classic, all) N times")
    add("--repeat-when-dry", action="append", default=[], metavar="ENGINE[,ENGINE]",
        help="pages past the last one repeat its links")
    add("--picture-bytes", type=int, help="pad every picture to this many bytes")
    add("--picture-size", metavar="WxH", help="picture dimensions in pixels (default 16x16)")
    add("--picture-format", choices=("jpg", "png", "gif", "mixed"))
    add("--picture-delay", type=float, help="seconds before each picture is answered")
    add("--picture-folder", metavar="DIR",
        help="pictures for the faults file, opt-out, truncated and broken-body (name=FILE)")
    add("--picture-file", metavar="NAME",
        help="every /pic/ link serves this file of --picture-folder")
    add("--link-suffix", help='text appended to every picture link, e.g. "?w=300"')
    add("--picture-base", action="append", default=[], metavar="URL[,URL]",
        help="point the /pic/ links at these scheme://host[:port] bases in turn (repeatable)")
    add("--keyword", help="page requests must carry this keyword")
    add("--sogou-host-name", help="host name the Sogou paths must carry (default: the Host header's)")
    add("--ansi-encoding",
        help="encoding of the Sogou keyword (default: from BRASSWICK_ANSI_CODEPAGE, else gb18030)")
    add("--max-stall-seconds", type=float, help="bound of every stall and delay (default 40)")
    add("--idle-seconds", type=float,
        help="close a kept-alive connection idle this long (default 120)")
    return parser.parse_args(argv)


def build_scenario(options):
    scenario = demo_scenario() if options.demo else Scenario()
    scenario.ansi_encoding = ansi_encoding_from_setting(os.environ.get("BRASSWICK_ANSI_CODEPAGE"))
    if options.scenario:
        apply_scenario_file(scenario, options.scenario)
    apply_options(scenario, options)
    return scenario


def write_ready_file(path, line):
    temporary = "%s.%d.tmp" % (path, os.getpid())
    with open(temporary, "w", encoding="utf-8") as handle:
        handle.write(line + "\n")
    os.replace(temporary, path)


def _tls_context(options):
    if not options.tls_cert and not options.tls_key:
        return None
    if not options.tls_cert or not options.tls_key:
        raise ValueError("--tls-cert and --tls-key go together")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.tls_cert, options.tls_key)
    return context


def _stop_at_end_of_stdin():
    while sys.stdin.buffer.read(4096):
        pass
    os.kill(os.getpid(), signal.SIGTERM)


def _wait_for_stop(max_seconds):
    """Until a stop signal arrives or `max_seconds` (0: no limit) have passed.

    The stop signals are blocked in every thread and taken here with
    sigtimedwait: a Python signal handler could run while the main thread
    holds a lock the handler needs."""
    deadline = None if max_seconds <= 0 else time.monotonic() + max_seconds
    while True:
        timeout = 1.0 if deadline is None else min(1.0, deadline - time.monotonic())
        if timeout <= 0:
            return
        if signal.sigtimedwait(STOP_SIGNALS, timeout) is not None:
            return


# Where the project's own scripts build quillmoth-cli, relative to the checkout.
CLI_BUILD_PLACES = ("build/release/bin/quillmoth-cli", "build/normal/bin/quillmoth-cli")
CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def cli_command(checkout=CHECKOUT):
    """How to run quillmoth-cli from here: its name when it is on the PATH, else the path of a
    build of this checkout (relative to the working folder where that is shorter), else None."""
    if shutil.which("quillmoth-cli"):
        return "quillmoth-cli"
    for place in CLI_BUILD_PLACES:
        program = os.path.join(checkout, place)
        if os.access(program, os.X_OK):
            relative = os.path.relpath(program)
            return relative if len(relative) < len(program) else program
    return None


def print_demo_help(host):
    cli = cli_command()
    if cli is None:
        run = ("  quillmoth-cli is not built yet: bash scripts/run.sh builds it as\n"
               "  %s\n" % os.path.join(CHECKOUT, CLI_BUILD_PLACES[0]))
    else:
        run = "  %s --keyword 树莓派 --dir /tmp/pics\n" % cli
    sys.stderr.write(
        "Engine simulator demo: serving all four engines at %s until Ctrl+C.\n"
        "In another terminal:\n"
        "  export QUILLMOTH_BAIDU_HOST=%s QUILLMOTH_BING_HOST=%s\n"
        "  export QUILLMOTH_SOGOU_HOST=%s QUILLMOTH_360_HOST=%s\n"
        "%s" % (host, host, host, host, host, run))
    sys.stderr.flush()


def main(argv=None):
    # Blocked before any thread starts, so that every thread inherits the mask.
    signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS)
    options = parse_arguments(sys.argv[1:] if argv is None else argv)
    if options.bind not in ("127.0.0.1", "::1", "localhost"):
        sys.stdout.write("ERROR the simulator listens on loopback only\n")
        return EXIT_USAGE
    try:
        scenario = build_scenario(options)
    except ScenarioError as error:
        sys.stdout.write("ERROR %s\n" % error)
        return EXIT_USAGE
    max_seconds = options.max_seconds
    if max_seconds is None:
        max_seconds = 0.0 if options.demo else DEFAULT_MAX_SECONDS
    try:
        tls_context = _tls_context(options)
    except (OSError, ssl.SSLError, ValueError) as error:
        sys.stdout.write("ERROR TLS: %s\n" % error)
        return EXIT_USAGE
    try:
        log = RequestLog(options.record, sys.stderr if options.log or options.demo else None)
        server = SimulatorServer(scenario, log, handlers.handle_exchange,
                                 host=options.bind, port=options.port, tls_context=tls_context)
        server.engine_state = EngineState()
    except OSError as error:
        sys.stdout.write("ERROR %s\n" % error)
        return 1

    if options.stop_on_stdin_eof:
        threading.Thread(target=_stop_at_end_of_stdin, name="stdin-watch", daemon=True).start()
    serving = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                               name="engine-simulator", daemon=True)
    serving.start()
    ready = "READY " + server.base_url
    if options.ready_file:
        try:
            write_ready_file(options.ready_file, ready)
        except OSError as error:
            server.stop()
            sys.stdout.write("ERROR cannot write the ready file: %s\n" % error)
            return 1
    sys.stdout.write(ready + "\n")
    sys.stdout.flush()
    if options.demo:
        print_demo_help(server.base_url)

    _wait_for_stop(max_seconds)
    server.stop()
    log.close()
    sys.stderr.write("engine simulator stopped\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
