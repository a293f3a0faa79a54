"""The record of every request the simulator received, as JSON lines.

One JSON object per line, written and flushed when the request has been
read and classified (before its answer is sent, so a stalled request is on
record at once).  Writes from the connection threads are serialised.
"""

import json
import threading
import time


class RequestLog:
    def __init__(self, path=None):
        self._lock = threading.Lock()
        self._handle = open(path, "a", encoding="utf-8") if path else None
        self._sequence = 0

    def add(self, entry):
        """Number `entry`, stamp it and append it to the record."""
        with self._lock:
            self._sequence += 1
            entry = dict(seq=self._sequence, time=round(time.time(), 6), **entry)
            if self._handle:
                self._handle.write(json.dumps(entry, ensure_ascii=False) + "\n")
                self._handle.flush()
            return entry

    def close(self):
        with self._lock:
            if self._handle:
                self._handle.close()
                self._handle = None
