# SPDX-License-Identifier: MIT
"""Start and stop the engine simulator from Python, and read its record.

    with Simulator(["--pages", "1"]) as sim:
        sim.base_url          # "http://127.0.0.1:PORT"
        sim.records()         # one dict per request received so far

The simulator runs as a child process; `start` waits for its READY line.
"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import threading

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "engine_simulator.py")
ENGINE_HOST_SETTINGS = ("QUILLMOTH_BAIDU_HOST", "QUILLMOTH_BING_HOST", "QUILLMOTH_SOGOU_HOST",
                        "QUILLMOTH_360_HOST")


class SimulatorError(RuntimeError):
    """The simulator did not start or did not stop as it should."""


class Simulator:
    def __init__(self, arguments=(), start_timeout=20.0, python=sys.executable):
        self.arguments = list(arguments)
        self.start_timeout = start_timeout
        self.python = python
        self.process = None
        self.base_url = None
        self._folder = None
        self.record_path = None

    def start(self):
        self._folder = tempfile.TemporaryDirectory(prefix="engine-simulator-")
        self.record_path = os.path.join(self._folder.name, "record.jsonl")
        self._stderr = open(os.path.join(self._folder.name, "stderr.txt"), "w+b")
        command = [self.python, "-B", SCRIPT, "--record", self.record_path] + self.arguments
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self._stderr,
                                        stdin=subprocess.DEVNULL)
        line = self._first_line()
        if not line.startswith("READY "):
            self.stop()
            raise SimulatorError("simulator did not start: %r %s" % (line, self.stderr_text()))
        self.base_url = line.split(" ", 1)[1]
        return self

    def _first_line(self):
        found = []
        reader = threading.Thread(target=lambda: found.append(self.process.stdout.readline()),
                                  daemon=True)
        reader.start()
        reader.join(self.start_timeout)
        if not found:
            return ""
        return found[0].decode("utf-8", errors="replace").strip()

    @property
    def host_port(self):
        """(host, port) of the simulator."""
        host, _, port = self.base_url.split("://", 1)[1].rpartition(":")
        return host.strip("[]"), int(port)

    def engine_environment(self):
        """The four engine-host settings pointing at this simulator."""
        return {name: self.base_url for name in ENGINE_HOST_SETTINGS}

    def records(self):
        """Every record entry written so far, in order."""
        if not self.record_path or not os.path.exists(self.record_path):
            return []
        with open(self.record_path, encoding="utf-8") as handle:
            return [json.loads(line) for line in handle if line.strip()]

    def stderr_text(self):
        self._stderr.flush()
        self._stderr.seek(0)
        return self._stderr.read().decode("utf-8", errors="replace")

    def stop(self, timeout=15.0):
        """SIGTERM, then the exit status (a kill after `timeout` seconds)."""
        if self.process is None:
            return None
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                raise SimulatorError("simulator ignored SIGTERM")
        self.process.stdout.close()
        return self.process.returncode

    def close(self):
        try:
            return self.stop()
        finally:
            if self._folder is not None:
                self._stderr.close()
                self._folder.cleanup()
                self._folder = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()
