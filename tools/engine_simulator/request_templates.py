# SPDX-License-Identifier: MIT
"""The engines' request paths, as the harvest forms and sends them.

Each template is a sequence of pieces: literal text, the percent-encoded
keyword, a decimal number, or the Sogou host name.  The harvest formats the
template and its HTTP client percent-encodes the bytes that may not stand
raw in a request target (`encode_request_target`), so the tabs and blanks
of the templates arrive as %09 and %20.  `match_page_request` checks a
received target against every template of the engine it names, exactly,
and returns what it asked for or why it does not fit.
"""

import re
from dataclasses import dataclass, field
from typing import Optional

ENGINES = ("baidu", "bing", "sogou", "360")

# Keyword encoding per engine: the byte encoding whose percent-escapes the
# harvest puts into the path ("ansi" is the ANSI code page, GB18030 here).
KEYWORD_ENCODING = {"baidu": "utf-8", "bing": "utf-8", "sogou": "ansi", "360": "utf-8"}

PAGE_REQUEST_HEADERS = (
    "Connection: Keep-Alive",
    "Accept: */*",
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)",
)

T6 = "\t" * 6 + " "  # run of six tabs and one blank (first pages)
T7 = "\t" * 7 + " "  # run of seven tabs and one blank (follow-up pages)

KW = ("kw",)
HOST = ("host",)


def NUM(name):
    return ("num", name)


@dataclass(frozen=True)
class Template:
    engine: str
    name: str
    pieces: tuple
    first_page: bool


TEMPLATES = (
    Template("baidu", "B1", (
        "/i?tn=baiduimage&ipn=r&ct=201326592&cl=2&lm=-1&st=-1&fm=result" + T6
        + "&fr=&sf=1&fmq=1425437734117_R&pv=&ic=0&nc=1&z=&se=1&showtab=0" + T6
        + "&fb=0&width=&height=&face=0&istype=2" + T6 + "&ie=utf-8&word=", KW), True),
    Template("baidu", "B2", (
        "/i?tn=resultjson_com&ipn=rj&ct=201326592&cl=2&lm=-1&st=-1" + T7
        + "&fm=result&fr=&sf=1&fmq=1425437734117_R&pv=&ic=0&nc=1&z=&se=1" + T7
        + "&showtab=0&fb=0&width=&height=&face=0&istype=2&ie=utf-8&word=", KW,
        T7 + "&oe=utf-8&rn=", NUM("rn"), "&pn=", NUM("pn")), False),
    Template("bing", "G1", (
        "/images/search?q=", KW, "&go=%E6%8F%90%E4%BA%A4" + T6 + "&qs=n&form=QBILPG&pq=", KW,
        "&sc=8-3&sp=-1&sk="), True),
    Template("bing", "G2", (
        "/images/async?q=", KW, "&async=content&first=", NUM("first"), "&count=", NUM("count"),
        T7 + "&dgst=ro_u775*&IID=images.1&SFX=2&IG=9e1d3c7a5f2b8e0d6c4a9f1e3b7d5c2a" + T7
        + "&CW=1423&CH=772&CT=1425625978733&dgsrr=false&form=QBILPG"), False),
    Template("sogou", "S1", (
        "/pics?query=", KW, "&p=40030500&dp=1&di=2&_asf=", HOST,
        T6 + "&_ast=1425633817&w=05009900&sut=1&sst0=1425634130613"), True),
    Template("sogou", "S2", (
        "/pics?query=", KW, "&mood=0&picformat=0&mode=1&di=2&p=40030500&dp=1" + T7
        + "&w=05009900&dr=1&_asf=", HOST, "&_ast=1425634154&start=", NUM("start"),
        "&reqType=ajax&tn=0&reqFrom=result"), False),
    Template("360", "Q1", ("/i?q=", KW, "&src=srp"), True),
    Template("360", "Q2", ("/j?q=", KW, "&src=srp&sn=", NUM("sn"), "&pn=", NUM("pn")), False),
)

# Follow-up page k (k >= 1) of each engine: its numbers, in template order.
_FOLLOW_UP_NUMBERS = {
    "baidu": lambda k: {"rn": 60, "pn": 60 * k},
    "bing": lambda k: {"first": 35 * k + 1, "count": 35},
    "sogou": lambda k: {"start": 48 * k},
    "360": lambda k: {"sn": 30 * k, "pn": 30},
}


def _follow_up_index(engine, numbers):
    """k of a follow-up page from its numbers, or None when they fit no k."""
    if engine == "baidu":
        k, rest = divmod(numbers["pn"], 60)
        ok = numbers["rn"] == 60 and rest == 0
    elif engine == "bing":
        k, rest = divmod(numbers["first"] - 1, 35)
        ok = numbers["count"] == 35 and rest == 0
    elif engine == "sogou":
        k, rest = divmod(numbers["start"], 48)
        ok = rest == 0
    else:
        k, rest = divmod(numbers["sn"], 30)
        ok = numbers["pn"] == 30 and rest == 0
    return k if ok and k >= 1 else None


# Bytes the client escapes in a request target: controls, the blank, DEL,
# everything beyond ASCII and the characters "<>\^`{|}.
_ESCAPED = set(range(0x00, 0x21)) | set(range(0x7F, 0x100)) | set(b'"<>\\^`{|}')


def encode_request_target(text):
    """The request target the client sends for the formatted path `text`:
    escaped bytes become %XX (uppercase), everything else, an existing %XX
    included, goes as it is."""
    data = text.encode("utf-8") if isinstance(text, str) else bytes(text)
    return "".join("%%%02X" % b if b in _ESCAPED else chr(b) for b in data)


def percent_encode_keyword(keyword, encoding):
    """What the harvest's keyword encoders give: every byte as %XX."""
    return "".join("%%%02X" % b for b in keyword.encode(encoding))


def format_path(template, keyword_hex, numbers=None, host=""):
    """The path the harvest formats from `template`, before the client's
    escaping."""
    out = []
    for piece in template.pieces:
        if piece == KW:
            out.append(keyword_hex)
        elif piece == HOST:
            out.append(host)
        elif isinstance(piece, tuple):
            value = numbers[piece[1]]
            out.append("%x" % value if piece[0] == "hex" else str(value))
        else:
            out.append(piece)
    return "".join(out)


def template_for(engine, first_page):
    return next(t for t in TEMPLATES if t.engine == engine and t.first_page == first_page)


def expected_target(engine, page, keyword, host="127.0.0.1", ansi_encoding="gb18030"):
    """The exact request target of `engine`'s page `page` (1 = first page)
    for `keyword` (text), as it arrives at the simulator."""
    encoding = ansi_encoding if KEYWORD_ENCODING[engine] == "ansi" else "utf-8"
    keyword_hex = percent_encode_keyword(keyword, encoding)
    template = template_for(engine, page == 1)
    numbers = None if page == 1 else _FOLLOW_UP_NUMBERS[engine](page - 1)
    return encode_request_target(format_path(template, keyword_hex, numbers, host))


def engine_of_target(target):
    """The engine a request target is meant for, by its path, or None."""
    if target.startswith("/i?tn="):
        return "baidu"
    if target.startswith("/images/"):
        return "bing"
    if target.startswith("/pics?"):
        return "sogou"
    if target.startswith("/i?q=") or target.startswith("/j?q="):
        return "360"
    return None


def _pattern(template):
    parts = []
    for piece in template.pieces:
        if piece == KW:
            parts.append("((?:%[0-9A-F]{2})*)")
        elif piece == HOST:
            parts.append(r"([A-Za-z0-9.\-\[\]:]*)")
        elif isinstance(piece, tuple):
            parts.append("(0|[1-9][0-9]*)")
        else:
            parts.append(re.escape(encode_request_target(piece)))
    return re.compile("".join(parts))


_PATTERNS = {t.name: _pattern(t) for t in TEMPLATES}


@dataclass
class PageMatch:
    """The outcome of checking one page request."""
    engine: Optional[str]
    matched: bool = False
    template: Optional[str] = None
    page: Optional[int] = None
    keyword_hex: Optional[str] = None
    keyword: Optional[str] = None
    numbers: dict = field(default_factory=dict)
    problem: Optional[str] = None


def _decode_keyword(keyword_hex, encoding):
    raw = bytes(int(keyword_hex[i + 1:i + 3], 16) for i in range(0, len(keyword_hex), 3))
    return raw.decode(encoding, errors="replace")


def loose_keyword_hex(target):
    """The percent-encoded keyword of a target that fits no template."""
    loose = re.search(r"(?:word|q|query)=((?:%[0-9A-Fa-f]{2})*)", target)
    return loose.group(1) if loose else ""


def nearest_difference(target, candidates):
    """Where `target` leaves the nearest of `candidates` ((template name,
    expected target) pairs), for the record."""
    best = None
    for name, expected in candidates:
        common = 0
        while common < min(len(expected), len(target)) and expected[common] == target[common]:
            common += 1
        if best is None or common > best[0]:
            best = (common, name, expected)
    common, name, expected = best
    return "differs from %s at offset %d: expected %r, got %r" % (
        name, common, expected[common:common + 24], target[common:common + 24])


def _first_difference(target, engine, host):
    keyword_hex = loose_keyword_hex(target)
    candidates = []
    for template in (t for t in TEMPLATES if t.engine == engine):
        numbers = None if template.first_page else _FOLLOW_UP_NUMBERS[engine](1)
        candidates.append((template.name, encode_request_target(
            format_path(template, keyword_hex, numbers, host))))
    return nearest_difference(target, candidates)


def match_page_request(target, sogou_host, ansi_encoding="gb18030", keyword=None):
    """Check `target` against the templates of the engine its path names.

    `sogou_host` is the host name the Sogou paths must carry; `keyword`, when
    given, is the text the keyword must decode to."""
    engine = engine_of_target(target)
    result = PageMatch(engine=engine)
    if engine is None:
        result.problem = "no engine serves this path"
        return result
    encoding = ansi_encoding if KEYWORD_ENCODING[engine] == "ansi" else "utf-8"
    for template in (t for t in TEMPLATES if t.engine == engine):
        found = _PATTERNS[template.name].fullmatch(target)
        if not found:
            continue
        values = list(found.groups())
        keywords, numbers, hosts = [], {}, []
        for piece in template.pieces:
            if piece == KW:
                keywords.append(values.pop(0))
            elif piece == HOST:
                hosts.append(values.pop(0))
            elif isinstance(piece, tuple):
                numbers[piece[1]] = int(values.pop(0))
        result.template = template.name
        result.numbers = numbers
        result.keyword_hex = keywords[0]
        result.keyword = _decode_keyword(keywords[0], encoding)
        if any(k != keywords[0] for k in keywords):
            result.problem = "the two keyword fields differ"
        elif hosts and hosts[0] != sogou_host:
            result.problem = "Sogou host name %r, expected %r" % (hosts[0], sogou_host)
        elif keyword is not None and result.keyword != keyword:
            result.problem = "keyword %r, expected %r" % (result.keyword, keyword)
        elif template.first_page:
            result.page = 1
        else:
            k = _follow_up_index(engine, numbers)
            if k is None:
                result.problem = "page numbers %r fit no follow-up page" % (numbers,)
            else:
                result.page = k + 1
        result.matched = result.problem is None
        return result
    result.problem = _first_difference(target, engine, sogou_host)
    return result


def check_page_headers(header_lines):
    """None when the request carries the page fetcher's three headers exactly
    once each, verbatim and in order; otherwise what is wrong."""
    positions = []
    for expected in PAGE_REQUEST_HEADERS:
        name = expected.split(":", 1)[0].lower()
        same_name = [i for i, line in enumerate(header_lines)
                     if line.split(":", 1)[0].strip().lower() == name]
        if len(same_name) != 1:
            return "%d %s headers, expected one %r" % (len(same_name), name, expected)
        line = header_lines[same_name[0]]
        if line != expected:
            return "header %r, expected %r" % (line, expected)
        positions.append(same_name[0])
    if positions != sorted(positions):
        return "headers out of order, expected %r" % (PAGE_REQUEST_HEADERS,)
    return None
