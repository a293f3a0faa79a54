# SPDX-License-Identifier: MIT
"""Engines that refuse a search, and the state that refusals and cookies
need across requests.

A refusal of a scenario answers an engine's page request in one of these
ways instead of with the page (KIND as in --refuse):

| KIND | answer |
|---|---|
| forbidden | 403 with a small HTML page |
| too-many | 429, Retry-After: 5, a small HTML page |
| captcha | 302 to a verification page: for Baidu on the host wappass.invalid, else /captcha/verify on the simulator |
| anti-flag | 200, Baidu's block answer {"antiFlag":1,"message":"Forbid spider access",...} |
| forbid | 200, Sogou's block answer {"status":1,"info":"forbid"} |
| html | 200, an HTML verification page (where the request asked for JSON) |
"""

import json
import threading
from urllib.parse import quote

from current_pages import COOKIE_NAMES, VERIFICATION_PAGE

REFUSAL_KINDS = ("forbidden", "too-many", "captcha", "anti-flag", "forbid", "html")
# Which requests a refusal applies to: today's endpoints, the classic ones, or both.
REFUSAL_SCOPES = ("current", "classic", "all")


def _small_page(title):
    return ("<html><head><title>%s</title></head><body><h1>%s</h1></body></html>" % (
        title, title)).encode("utf-8")


def serve_refusal(exchange, engine, kind, extra=()):
    """Answer `exchange` with refusal `kind` of `engine`."""
    extra = list(extra)
    if kind == "forbidden":
        exchange.respond(403, _small_page("403 Forbidden"), "text/html", extra)
    elif kind == "too-many":
        exchange.respond(429, _small_page("429 Too Many Requests"), "text/html",
                         extra + [("Retry-After", "5")])
    elif kind == "captcha":
        back = quote(exchange.request.target, safe="")
        if engine == "baidu":
            location = "http://wappass.invalid/static/captcha/tuxing.html?ak=sim&backurl=" + back
        else:
            location = exchange.base + "/captcha/verify?from=" + back
        exchange.respond(302, _small_page("302 Found"), "text/html",
                         extra + [("Location", location)])
    elif kind == "anti-flag":
        body = {"antiFlag": 1, "message": "Forbid spider access",
                "bfe_log_id": "%d" % exchange.record.get("connection", 0)}
        exchange.respond(200, json.dumps(body).encode("utf-8"),
                         "application/json; charset=utf-8", extra)
    elif kind == "forbid":
        exchange.respond(200, b'{"status":1,"info":"forbid"}', "application/json; charset=utf-8",
                         extra)
    else:
        exchange.respond(200, VERIFICATION_PAGE, "text/html; charset=utf-8", extra)


class EngineState:
    """What the simulator remembers between requests: the cookies it has
    handed out and how many times each refusal has been served."""

    def __init__(self):
        self._lock = threading.Lock()
        self._issued = {engine: set() for engine in COOKIE_NAMES}
        self._counter = 0
        self._refused = {}

    def issue_cookie(self, engine):
        """A new value of `engine`'s cookie, remembered as valid."""
        with self._lock:
            self._counter += 1
            value = "sim-%s-%d" % (engine, self._counter)
            self._issued[engine].add(value)
            return value

    def has_valid_cookie(self, engine, cookie_header):
        name = COOKIE_NAMES[engine]
        values = [pair.strip().partition("=")[2] for pair in (cookie_header or "").split(";")
                  if pair.strip().partition("=")[0] == name]
        with self._lock:
            return any(value in self._issued[engine] for value in values)

    def take_refusal(self, engine, limit):
        """True when the refusal of `engine` still applies (`limit` None:
        always; N: the first N times), counting this time."""
        with self._lock:
            served = self._refused.get(engine, 0)
            if limit is not None and served >= limit:
                return False
            self._refused[engine] = served + 1
            return True


def set_cookie_header(engine, value):
    return ("Set-Cookie", "%s=%s; Path=/; Max-Age=31536000; HttpOnly" % (COOKIE_NAMES[engine],
                                                                         value))
