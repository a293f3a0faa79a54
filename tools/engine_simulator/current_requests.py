"""Today's search requests of the four engines, beside the classic
templates of request_templates.py (which stay as they are).

Every page of today's endpoints is one template with a result offset; the
keyword is percent-encoded as UTF-8 for every engine.  Today's requests
carry a current desktop browser's agent, Accept-Language
"zh-CN,zh;q=0.9,en;q=0.8" and "Referer: BASE/" instead of the classic
three headers.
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


class CurrentTemplate:
    def __init__(self, engine, name, pieces, step, form):
        self.engine = engine
        self.name = name
        self.pieces = pieces
        self.step = step  # results per page; 0: a first page without offset
        self.form = form  # "json" or "html": what the request asks for
        parts = []
        for piece in pieces:
            if piece == KW:
                parts.append("((?:%[0-9A-F]{2})*)")
            elif piece == OFFSET:
                parts.append("(0|[1-9][0-9]*)")
            else:
                parts.append(re.escape(encode_request_target(piece)))
        self.pattern = re.compile("".join(parts))


CURRENT_TEMPLATES = (
    CurrentTemplate("baidu", "BA", (
        "/search/acjson?tn=resultjson_com&ipn=rj&ct=201326592&fp=result&queryWord=", KW,
        "&cl=2&lm=-1&ie=utf-8&oe=utf-8&st=-1&ic=0&word=", KW,
        "&face=0&istype=2&nc=1&pn=", OFFSET, "&rn=30"), 30, "json"),
    CurrentTemplate("bing", "GA", (
        "/images/async?q=", KW, "&first=", OFFSET, "&count=35&mmasync=1"), 35, "html"),
    CurrentTemplate("sogou", "SN", (
        "/napi/pc/searchList?mode=1&start=", OFFSET, "&xml_len=48&query=", KW), 48, "json"),
    CurrentTemplate("sogou", "SH", ("/pics?query=", KW), 0, "html"),
    CurrentTemplate("360", "QJ", ("/j?q=", KW, "&src=srp&pn=60&sn=", OFFSET), 60, "json"),
)
_BY_NAME = {t.name: t for t in CURRENT_TEMPLATES}
# Where a target is taken for one of today's requests even when it fits no template.
_CURRENT_PREFIXES = {"/search/acjson?": "baidu", "/napi/": "sogou"}


def template_named(name):
    return _BY_NAME[name]


def current_engine_of_target(target):
    """The engine of a target that only today's endpoints use, or None."""
    for prefix, engine in _CURRENT_PREFIXES.items():
        if target.startswith(prefix):
            return engine
    return None


def current_target(engine, page, keyword, template=None):
    """The exact target of today's page `page` (1 = first page) of
    `engine` (its JSON endpoint, or the template named `template`)."""
    chosen = _BY_NAME[template] if template else next(
        t for t in CURRENT_TEMPLATES if t.engine == engine and t.step)
    offset = {"offset": chosen.step * (page - 1)}
    path = format_path(chosen, percent_encode_keyword(keyword, "utf-8"), offset)
    return encode_request_target(path)


def match_current_request(target, keyword=None):
    """Check `target` against today's templates; a PageMatch whose
    template is None when none fits."""
    for template in CURRENT_TEMPLATES:
        found = template.pattern.fullmatch(target)
        if not found:
            continue
        values = list(found.groups())
        keywords, numbers = [], {}
        for piece in template.pieces:
            if piece == KW:
                keywords.append(values.pop(0))
            elif piece == OFFSET:
                numbers["offset"] = int(values.pop(0))
        result = PageMatch(engine=template.engine, template=template.name, numbers=numbers,
                           keyword_hex=keywords[0],
                           keyword=_decode_keyword(keywords[0], "utf-8"))
        if any(k != keywords[0] for k in keywords):
            result.problem = "the two keyword fields differ"
        elif keyword is not None and result.keyword != keyword:
            result.problem = "keyword %r, expected %r" % (result.keyword, keyword)
        elif not template.step:
            result.page = 1
        elif numbers["offset"] % template.step:
            result.problem = "offset %d is no multiple of %d" % (numbers["offset"], template.step)
        else:
            result.page = numbers["offset"] // template.step + 1
        result.matched = result.problem is None
        return result
    return PageMatch(engine=None)


def current_difference(target, engine):
    """Where `target` leaves the nearest of `engine`'s current templates."""
    keyword_hex = loose_keyword_hex(target)
    return nearest_difference(target, [
        (t.name, encode_request_target(format_path(t, keyword_hex, {"offset": 0})))
        for t in CURRENT_TEMPLATES if t.engine == engine])


def check_current_headers(header_lines, base):
    """None when the request carries a current browser's agent, the
    Accept-Language and the Referer "BASE/", once each; otherwise what is
    wrong."""
    expected = {"user-agent": None, "accept-language": ACCEPT_LANGUAGE, "referer": base + "/"}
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


def current_headers(base):
    """The header lines a test sends as today's browser."""
    return ["User-Agent: " + BROWSER_AGENT, "Accept-Language: " + ACCEPT_LANGUAGE,
            "Referer: " + base + "/"]
