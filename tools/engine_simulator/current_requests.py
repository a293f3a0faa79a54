# SPDX-License-Identifier: MIT
"""Today's search requests of the four engines, beside the classic
templates of request_templates.py (which stay as they are).

Every page of today's endpoints is one template with a result offset (or,
for 360, the number of results received); the keyword is percent-encoded as
UTF-8 for every engine.  Today's requests carry a current desktop browser's
agent, Accept-Language "zh-CN,zh;q=0.9,en;q=0.8" and "Referer: BASE/"
instead of the classic three headers; Baidu's acjson names its index page
as Referer and accepts JSON as a browser's script does.
"""

import re

from request_templates import (KW, PageMatch, _decode_keyword, encode_request_target,
                               format_path, loose_keyword_hex, nearest_difference,
                               percent_encode_keyword)

ACCEPT_LANGUAGE = "zh-CN,zh;q=0.9,en;q=0.8"
# What the self-test and the documentation send as a current browser.
BROWSER_AGENT = ("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                 "Gecko) Chrome/131.0.0.0 Safari/537.36")
_BROWSER_MARKS = ("Chrome/", "Firefox/", "Safari/", "Edg/")

OFFSET = ("num", "offset")
GSM = ("hex", "offset")  # Baidu's gsm: the offset in lower-case hexadecimal
RECEIVED = ("num", "received")  # 360: the results received so far (pn and sn alike)

JSON_ACCEPT = "application/json, text/plain, */*"


class CurrentTemplate:
    def __init__(self, engine, name, pieces, step, form, first=0, cumulative=False):
        self.engine = engine
        self.name = name
        self.pieces = pieces
        self.step = step  # results per page; 0: a first page without offset
        self.form = form  # "json" or "html": what the request asks for
        self.first = first  # the offset of the first page this template serves
        self.cumulative = cumulative  # the page follows from the results received
        parts = []
        for piece in pieces:
            if piece == KW:
                parts.append("((?:%[0-9A-F]{2})*)")
            elif piece == GSM:
                parts.append("([0-9a-f]+)")
            elif isinstance(piece, tuple):
                parts.append("(0|[1-9][0-9]*)")
            else:
                parts.append(re.escape(encode_request_target(piece)))
        self.pattern = re.compile("".join(parts))


# Today's requests as maintained clients sent them in 2025 and 2026: Baidu's index page renders
# the first 30 records and its script asks acjson from pn=30 on; Bing's first counts from 1;
# Sogou's /pics page carries its records in __INITIAL_STATE__ (napi forbids non-browsers);
# 360's /j carries the number of results received, and its list holds all of them.
CURRENT_TEMPLATES = (
    CurrentTemplate("baidu", "BI", ("/search/index?tn=baiduimage&word=", KW), 0, "html"),
    CurrentTemplate("baidu", "BA", (
        "/search/acjson?tn=resultjson_com&ipn=rj&ct=201326592&fp=result&queryWord=", KW,
        "&cl=2&lm=-1&ie=utf-8&oe=utf-8&st=-1&ic=0&word=", KW,
        "&face=0&istype=2&nc=1&pn=", OFFSET, "&rn=30&gsm=", GSM, "&newReq=1"), 30, "json",
        first=30),
    CurrentTemplate("bing", "GA", (
        "/images/async?q=", KW, "&async=1&first=", OFFSET, "&count=35&mkt=zh-CN"), 35, "html",
        first=1),
    CurrentTemplate("sogou", "SN", (
        "/napi/pc/searchList?mode=1&start=", OFFSET, "&xml_len=48&query=", KW), 48, "json"),
    CurrentTemplate("sogou", "SH", ("/pics?query=", KW, "&start=", OFFSET), 48, "html"),
    CurrentTemplate("360", "QJ", ("/j?q=", KW, "&src=srp&pn=", RECEIVED, "&sn=", RECEIVED), 60,
                    "json", cumulative=True),
)
_BY_NAME = {t.name: t for t in CURRENT_TEMPLATES}
# The templates today's crawl asks: its first page, then its follow-ups.
FIRST_TEMPLATES = {"baidu": "BI", "bing": "GA", "sogou": "SH", "360": "QJ"}
FOLLOW_UP_TEMPLATES = {"baidu": "BA", "bing": "GA", "sogou": "SH", "360": "QJ"}
# Where a target is taken for one of today's requests even when it fits no template.
_CURRENT_PREFIXES = {"/search/acjson?": "baidu", "/search/index?": "baidu", "/napi/": "sogou"}


def template_named(name):
    return _BY_NAME[name]


def current_engine_of_target(target):
    """The engine of a target that only today's endpoints use, or None."""
    for prefix, engine in _CURRENT_PREFIXES.items():
        if target.startswith(prefix):
            return engine
    return None


def _numbers(template, page, received):
    offset = template.step * (page - 1) + (1 if template.first == 1 else 0)
    return {"offset": offset, "received": received}


def current_target(engine, page, keyword, template=None, received=None):
    """The exact target of today's page `page` (1 = first page) of
    `engine` (the template its crawl asks for that page, or the one named
    `template`); `received` (for 360) defaults to 60 per earlier page."""
    if template is None:
        template = FIRST_TEMPLATES[engine] if page == 1 else FOLLOW_UP_TEMPLATES[engine]
    chosen = _BY_NAME[template]
    numbers = _numbers(chosen, page, 60 * (page - 1) if received is None else received)
    path = format_path(chosen, percent_encode_keyword(keyword, "utf-8"), numbers)
    return encode_request_target(path)


def _page_of(template, numbers):
    """(page, problem) of a request's numbers."""
    if template.cumulative or not template.step:
        return 1, None  # a cumulative page follows from the scenario (see handlers)
    offset = numbers["offset"]
    if offset < template.first:
        return None, "offset %d: this endpoint is asked from %d on" % (offset, template.first)
    if (offset - (1 if template.first == 1 else 0)) % template.step:
        return None, "offset %d is no multiple of %d%s" % (
            offset, template.step, " plus 1" if template.first == 1 else "")
    return (offset - (1 if template.first == 1 else 0)) // template.step + 1, None


def match_current_request(target, keyword=None):
    """Check `target` against today's templates; a PageMatch whose
    template is None when none fits."""
    for template in CURRENT_TEMPLATES:
        found = template.pattern.fullmatch(target)
        if not found:
            continue
        values = list(found.groups())
        keywords, numbers, problem = [], {}, None
        for piece in template.pieces:
            if piece == KW:
                keywords.append(values.pop(0))
            elif piece == GSM:
                gsm = values.pop(0)
                if gsm != "%x" % numbers.get("offset", -1):
                    problem = "gsm %s is not pn in hexadecimal" % gsm
            elif isinstance(piece, tuple):
                value = int(values.pop(0))
                if piece[1] in numbers and numbers[piece[1]] != value:
                    problem = "pn and sn differ"
                numbers[piece[1]] = value
        result = PageMatch(engine=template.engine, template=template.name, numbers=numbers,
                           keyword_hex=keywords[0],
                           keyword=_decode_keyword(keywords[0], "utf-8"))
        if any(k != keywords[0] for k in keywords):
            result.problem = "the two keyword fields differ"
        elif keyword is not None and result.keyword != keyword:
            result.problem = "keyword %r, expected %r" % (result.keyword, keyword)
        elif problem:
            result.problem = problem
        else:
            result.page, result.problem = _page_of(template, numbers)
        result.matched = result.problem is None
        return result
    return PageMatch(engine=None)


def current_difference(target, engine):
    """Where `target` leaves the nearest of `engine`'s current templates."""
    keyword_hex = loose_keyword_hex(target)
    return nearest_difference(target, [
        (t.name, encode_request_target(format_path(t, keyword_hex, _numbers(t, 1, 0))))
        for t in CURRENT_TEMPLATES if t.engine == engine])


def referer_of(found, base):
    """The Referer today's request `found` must carry: Baidu's acjson names
    its index page, everything else the home page."""
    if found is not None and found.template == "BA":
        return base + current_target("baidu", 1, found.keyword)
    return base + "/"


def check_current_headers(header_lines, base, found=None):
    """None when the request carries a current browser's agent, the
    Accept-Language and its Referer (referer_of), once each, and for
    Baidu's acjson the Accept of a script that asks for JSON; otherwise
    what is wrong."""
    expected = {"user-agent": None, "accept-language": ACCEPT_LANGUAGE,
                "referer": referer_of(found, base)}
    if found is not None and found.template == "BA":
        expected["accept"] = JSON_ACCEPT
    for name, value in expected.items():
        lines = [line for line in header_lines
                 if line.split(":", 1)[0].strip().lower() == name]
        if len(lines) != 1:
            return "%d %s headers, expected one" % (len(lines), name)
        text = lines[0].split(":", 1)[1].strip()
        if value is None:
            if "MSIE" in text or not text.startswith("Mozilla/5.0 (") or not any(
                    mark in text for mark in _BROWSER_MARKS):
                return "user agent %r is not a current desktop browser's" % text
        elif text != value:
            return "%s %r, expected %r" % (name, text, value)
    return None


def current_headers(base, referer_path="/", accept=None):
    """The header lines a test sends as today's browser."""
    lines = ["User-Agent: " + BROWSER_AGENT, "Accept-Language: " + ACCEPT_LANGUAGE,
             "Referer: " + base + referer_path]
    return lines + (["Accept: " + accept] if accept else [])
