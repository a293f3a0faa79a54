# SPDX-License-Identifier: MIT
"""The record of every request the simulator received, as JSON lines.

One JSON object per line, written and flushed when the request has been
read and classified (before its answer is sent, so a stalled request is on
record at once).  Writes from the connection threads are serialised.
"""

import json
import threading
import time


class RequestLog:
    def __init__(self, path=None, echo=None):
        """`path`: the JSON-lines file, or None; `echo`: a text stream that
        gets one short line per request (for a person watching), or None."""
        self._lock = threading.Lock()
        self._handle = open(path, "a", encoding="utf-8") if path else None
        self._echo = echo
        self._sequence = 0

    def add(self, entry):
        """Number `entry`, stamp it and append it to the record."""
        with self._lock:
            self._sequence += 1
            entry = dict(seq=self._sequence, time=round(time.time(), 6), **entry)
            if self._handle:
                self._handle.write(json.dumps(entry, ensure_ascii=False) + "\n")
                self._handle.flush()
            if self._echo:
                self._echo.write(summary_line(entry) + "\n")
                self._echo.flush()
            return entry

    def close(self):
        with self._lock:
            if self._handle:
                self._handle.close()
                self._handle = None


def summary_line(entry):
    """One line saying what a request was and how it was answered."""
    status = "-" if entry.get("status") is None else str(entry["status"])
    if entry.get("kind") == "page":
        what = "%s page %s" % (entry.get("engine"), entry.get("page") or "?")
        if entry.get("links") is not None:
            what += ", %d links" % len(entry["links"])
    else:
        what = "%s %s" % (entry.get("kind"), entry.get("target") or "")
    if entry.get("api") == "current":
        what += " (today's endpoint)"
    if entry.get("refusal"):
        what += " [refused: %s]" % entry["refusal"]
    if entry.get("fault"):
        what += " [fault %s]" % entry["fault"]
    if entry.get("problem"):
        what += " (%s)" % entry["problem"]
    return "%s #%d %s" % (status, entry["seq"], what)
