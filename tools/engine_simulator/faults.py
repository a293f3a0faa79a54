# SPDX-License-Identifier: MIT
"""Broken and odd responses, served at /fault/NAME[/FILE][?PARAMS] and as
engine-page or picture faults of a scenario.

A fault either replaces the content (error pages, redirects, stalls,
resets) or delivers the content it is given in an odd way (chunked,
unsized, wrongly sized).  At /fault/ the content is a picture when FILE has
a picture extension, otherwise `filler_bytes`; as a scenario fault it is
the page or picture that would have been served.  Every wait is bounded by
the scenario's max_stall_seconds and ends when the simulator stops.
"""

import os
from dataclasses import dataclass

# "<h1>服务器错误</h1>" in GBK: the error-page marker of the picture download.
GBK_SERVER_ERROR_MARKER = "<h1>服务器错误</h1>".encode("gbk")
NOT_FOUND_TEXT = b"404 File Not Found"

_FILLER_LINE = b"Quillmoth engine simulator filler 0123456789 abcdefghijklmnopq.\n"
DEFAULT_FILLER_BYTES = 20000
DEFAULT_OVERLONG_LENGTH = 2 * 1024 * 1024 * 1024  # 2 GiB announced, never sent
CHUNK_SIZES = (3000, 1, 4096, 777)  # cycled, so chunk edges fall unevenly


def filler_bytes(count):
    """The first `count` bytes of the 64-byte filler line repeated."""
    repeats = count // len(_FILLER_LINE) + 1
    return (_FILLER_LINE * repeats)[:count]


@dataclass
class Content:
    body: bytes
    content_type: str
    status: int = 200


class FaultError(ValueError):
    """A fault name or parameter that cannot be served."""


def _number_param(params, key, default, kind):
    value = params.get(key)
    if value is None or value == "":
        return default
    try:
        return kind(value)
    except ValueError:
        raise FaultError("%s must be a number, not %r" % (key, value)) from None


def _int_param(params, key, default):
    return _number_param(params, key, default, int)


def _float_param(params, key, default):
    return _number_param(params, key, default, float)


def _html(title, text):
    return ("<html><head><title>%s</title></head><body><p>%s</p></body></html>" % (
        title, text)).encode("utf-8")


# ------------------------------------------------------ replacing faults ----

def not_found_text(exchange, content, params):
    exchange.respond(_int_param(params, "status", 200), NOT_FOUND_TEXT, "text/plain")


def not_found_text_newline(exchange, content, params):
    exchange.respond(_int_param(params, "status", 200), NOT_FOUND_TEXT + b"\r\n", "text/plain")


def _server_error_page(encoding, with_404):
    number = "404 - " if with_404 else ""
    return ("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=%s\">"
            "<title>服务器错误</title></head><body><h1>服务器错误</h1><h2>%s找不到文件或目录。"
            "</h2><h3>您要查找的资源可能已被删除，已更改名称或者暂时不可用。</h3></body></html>" % (
                encoding, number)).encode(encoding)


def server_error_gbk(exchange, content, params):
    exchange.respond(_int_param(params, "status", 404), _server_error_page("gbk", True),
                     "text/html; charset=gbk")


def server_error_gbk_no404(exchange, content, params):
    exchange.respond(_int_param(params, "status", 500), _server_error_page("gbk", False),
                     "text/html; charset=gbk")


def server_error_utf8(exchange, content, params):
    exchange.respond(_int_param(params, "status", 404), _server_error_page("utf-8", True),
                     "text/html; charset=utf-8")


def server_error_after_nul(exchange, content, params):
    body = b"<html>\x00" + _server_error_page("gbk", True)
    exchange.respond(_int_param(params, "status", 404), body, "text/html; charset=gbk")


def server_error_late(exchange, content, params):
    offset = _int_param(params, "offset", 10000)
    body = filler_bytes(offset) + _server_error_page("gbk", True)
    exchange.respond(_int_param(params, "status", 200), body, "text/html; charset=gbk")


def not_found_html(exchange, content, params):
    exchange.respond(404, _html("404 Not Found", "<h1>Not Found</h1>The requested URL was not "
                                "found on this server."), "text/html; charset=utf-8")


def status(exchange, content, params):
    code = _int_param(params, "code", 500)
    if not 100 <= code <= 599:
        raise FaultError("code must lie between 100 and 599")
    exchange.respond(code, _html("Status %d" % code, "Status %d" % code),
                     "text/html; charset=utf-8")


def empty(exchange, content, params):
    exchange.respond(_int_param(params, "status", 200), b"", content.content_type)


def _redirect(exchange, location, params, default_code=302):
    code = _int_param(params, "code", default_code)
    if code not in (301, 302, 303, 307, 308):
        raise FaultError("code must be 301, 302, 303, 307 or 308")
    body = _html("Moved", '<a href="%s">moved here</a>' % location)
    exchange.respond(code, body, "text/html; charset=utf-8", extra=[("Location", location)])


def _file_part(exchange):
    return exchange.fault_file or "target.jpg"


def redirect(exchange, content, params):
    to = params.get("to") or "/pic/redirected/" + _file_part(exchange)
    _redirect(exchange, exchange.absolute(to), params)


def redirect_chain(exchange, content, params):
    hops = _int_param(params, "hops", 3)
    if hops <= 0:
        exchange.respond(content.status, content.body, content.content_type)
        return
    if hops == 1:
        to = "/pic/redirected/" + _file_part(exchange)
    else:
        to = "/fault/redirect-chain/%s?hops=%d" % (_file_part(exchange), hops - 1)
    _redirect(exchange, exchange.absolute(to), params)


def redirect_loop(exchange, content, params):
    _redirect(exchange, exchange.absolute(exchange.target), params)


def redirect_ftp(exchange, content, params):
    _redirect(exchange, "ftp://%s/pic/redirected/%s" % (exchange.host, _file_part(exchange)),
              params)


def redirect_file(exchange, content, params):
    _redirect(exchange, "file:///etc/hostname", params)


def stall(exchange, content, params):
    exchange.wait(_float_param(params, "seconds", exchange.max_stall))
    exchange.close_after = True


def stall_headers(exchange, content, params):
    seconds = _float_param(params, "seconds", exchange.max_stall)
    exchange.send_head(200, content.content_type, [("Content-Length", str(len(content.body)))],
                       close=True)
    exchange.wait(seconds)


def reset(exchange, content, params):
    exchange.reset()


# ----------------------------------------------------- delivering faults ----

def _chunked(exchange, content, params, header_name, sized):
    fixed = _int_param(params, "chunk", 0)
    extra = [(header_name, "chunked")]
    if sized:
        extra.append(("Content-Length", str(len(content.body))))
    exchange.send_head(content.status, content.content_type, extra)
    body, offset, turn = content.body, 0, 0
    while offset < len(body):
        size = fixed if fixed > 0 else CHUNK_SIZES[turn % len(CHUNK_SIZES)]
        piece = body[offset:offset + size]
        exchange.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
        offset += len(piece)
        turn += 1
    exchange.write(b"0\r\n\r\n")


def chunked(exchange, content, params):
    _chunked(exchange, content, params, "Transfer-Encoding", sized=False)


def chunked_lowercase(exchange, content, params):
    _chunked(exchange, content, params, "transfer-encoding", sized=False)


def chunked_lowercase_sized(exchange, content, params):
    _chunked(exchange, content, params, "transfer-encoding", sized=True)


def unsized(exchange, content, params):
    exchange.send_head(content.status, content.content_type, [], close=True)
    exchange.write(content.body)


def oversized(exchange, content, params):
    declared = _int_param(params, "declared", len(content.body) // 2)
    exchange.send_head(content.status, content.content_type,
                       [("Content-Length", str(declared))], close=True)
    exchange.write(content.body)


def overlong_length(exchange, content, params):
    declared = _int_param(params, "declared", DEFAULT_OVERLONG_LENGTH)
    exchange.send_head(content.status, content.content_type,
                       [("Content-Length", str(declared))], close=True)
    exchange.write(content.body)


def stall_body(exchange, content, params):
    seconds = _float_param(params, "seconds", exchange.max_stall)
    exchange.send_head(content.status, content.content_type,
                       [("Content-Length", str(len(content.body)))], close=True)
    exchange.write(content.body[:len(content.body) // 2])
    exchange.wait(seconds)


def reset_body(exchange, content, params):
    exchange.send_head(content.status, content.content_type,
                       [("Content-Length", str(len(content.body)))])
    exchange.write(content.body[:len(content.body) // 2])
    exchange.reset()


_FOLDER_TYPES = {".jpg": "image/jpeg", ".jpeg": "image/jpeg", ".png": "image/png",
                 ".gif": "image/gif", ".webp": "image/webp", ".bmp": "image/bmp",
                 ".tif": "image/tiff", ".tiff": "image/tiff", ".svg": "image/svg+xml"}


def _chosen_content(exchange, content, params):
    """The picture folder's file name= (a plain name: no folder, not hidden), else `content`."""
    name = params.get("name")
    if name is None:
        return content
    return folder_content(exchange, name)


def folder_content(exchange, name):
    """The picture folder's file `name` as content; FaultError when there is none."""
    folder = exchange.scenario.picture_folder
    if not folder:
        raise FaultError("name= needs --picture-folder")
    if not name or "/" in name or "\\" in name or name.startswith("."):
        raise FaultError("name= must be a plain file name, not %r" % name)
    try:
        with open(os.path.join(folder, name), "rb") as handle:
            body = handle.read()
    except OSError as error:
        raise FaultError("cannot read %r: %s" % (name, error.strerror)) from None
    extension = os.path.splitext(name)[1].lower()
    return Content(body, _FOLDER_TYPES.get(extension, "application/octet-stream"))


def _robots_tag(params):
    tag = params.get("tag")
    return [("X-Robots-Tag", tag)] if tag else []


def picture_file(exchange, content, params):
    chosen = _chosen_content(exchange, content, params)
    exchange.respond(chosen.status, chosen.body, chosen.content_type, _robots_tag(params))


def opt_out(exchange, content, params):
    chosen = _chosen_content(exchange, content, params)
    tag = params.get("tag") or "noai"
    exchange.respond(chosen.status, chosen.body, chosen.content_type, [("X-Robots-Tag", tag)])


def truncated(exchange, content, params):
    chosen = _chosen_content(exchange, content, params)
    percent = _int_param(params, "percent", 50)
    if not 1 <= percent <= 99:
        raise FaultError("percent must lie between 1 and 99")
    body = chosen.body[:max(1, len(chosen.body) * percent // 100)]
    exchange.respond(chosen.status, body, chosen.content_type)


def broken_body(exchange, content, params):
    chosen = _chosen_content(exchange, content, params)
    body = bytearray(chosen.body)
    # From a third of the way on, but for its last two bytes (a JPEG's end marker stays).
    for position in range(len(body) // 3, max(len(body) // 3, len(body) - 2)):
        body[position] = (position * 131 + 7) & 0xFF
    exchange.respond(chosen.status, bytes(body), chosen.content_type)


def slow(exchange, content, params):
    exchange.wait(_float_param(params, "seconds", 2.0), content.status)
    exchange.respond(content.status, content.body, content.content_type)


FAULTS = {
    "not-found-text": (not_found_text, 'body exactly "404 File Not Found" (status 200)'),
    "not-found-text-newline": (not_found_text_newline, 'body "404 File Not Found" CR LF'),
    "server-error-gbk": (server_error_gbk, "404, GBK page with <h1>服务器错误</h1> and 404"),
    "server-error-gbk-no404": (server_error_gbk_no404, "500, GBK marker page without 404"),
    "server-error-utf8": (server_error_utf8, "404, the same page in UTF-8"),
    "server-error-after-nul": (server_error_after_nul, "404, a zero byte before the GBK page"),
    "server-error-late": (server_error_late, "filler of offset= bytes, then the GBK page"),
    "not-found-html": (not_found_html, "404 with an HTML body"),
    "status": (status, "status code= with a small HTML body"),
    "empty": (empty, "Content-Length: 0"),
    "redirect": (redirect, "code= (302) to to= (the picture FILE)"),
    "redirect-chain": (redirect_chain, "hops= (3) redirects in a row, then the picture"),
    "redirect-loop": (redirect_loop, "redirects to itself for ever"),
    "redirect-ftp": (redirect_ftp, "redirect to ftp://"),
    "redirect-file": (redirect_file, "redirect to file:///etc/hostname"),
    "stall": (stall, "sends nothing for seconds= (max stall), then closes"),
    "stall-headers": (stall_headers, "headers, then nothing; closes after seconds="),
    "reset": (reset, "resets the connection (RST) instead of answering"),
    "chunked": (chunked, "Transfer-Encoding: chunked (chunk= fixes the chunk size)"),
    "chunked-lowercase": (chunked_lowercase, "transfer-encoding: chunked, no length"),
    "chunked-lowercase-sized": (chunked_lowercase_sized, "lower-case chunked and a length"),
    "unsized": (unsized, "no length, body, connection closed"),
    "oversized": (oversized, "body longer than its Content-Length (declared=), closed"),
    "overlong-length": (overlong_length, "Content-Length declared= (2 GiB), short body, closed"),
    "stall-body": (stall_body, "half the body, then nothing for seconds="),
    "reset-body": (reset_body, "half the body, then a reset"),
    "slow": (slow, "the content after seconds= (2)"),
    "file": (picture_file, "the picture folder's file name= (tag= adds an X-Robots-Tag)"),
    "opt-out": (opt_out, "the content (or name=) with X-Robots-Tag: tag= (noai)"),
    "truncated": (truncated, "percent= (50) of the content (or name=), sized as sent: cut short"),
    "broken-body": (broken_body, "the content (or name=) with its last two thirds scrambled"),
}


def serve_fault(exchange, fault_name, params, content):
    """Answer `exchange` with fault `fault_name`; raises FaultError for an
    unknown fault or a bad parameter before anything is sent."""
    entry = FAULTS.get(fault_name)
    if entry is None:
        raise FaultError("unknown fault %r" % fault_name)
    entry[0](exchange, content, params)
