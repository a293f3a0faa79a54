# SPDX-License-Identifier: MIT
"""What the simulator answers: engine pages, pictures, faults and a few
control paths.  Every request gets one record entry (see README)."""

import functools
import json
import sys
import traceback
from urllib.parse import parse_qsl

import current_pages
import engine_pages
import faults
import pictures
from current_requests import (check_current_headers, current_difference,
                              current_engine_of_target, match_current_request, template_named)
from refusals import serve_refusal, set_cookie_header
from request_templates import ENGINES, check_page_headers, engine_of_target, match_page_request
from scenario import parse_fault_text

PICTURE_FORMAT_CYCLE = ("jpg", "png", "gif")
CACHED_PICTURE_BYTES = 1024 * 1024


@functools.lru_cache(maxsize=64)
def _picture(name, picture_format, size, width, height):
    return pictures.make_picture(name, picture_format, size, width, height)


def _picture_content(scenario, name, size=None):
    picture_format = pictures.picture_format_for(name, scenario.picture_format
                                                 if scenario.picture_format != "mixed" else "jpg")
    size = scenario.picture_bytes if size is None else size
    # Big pictures are made afresh each time rather than kept in the cache.
    make = _picture if size <= CACHED_PICTURE_BYTES else pictures.make_picture
    body = make(name, picture_format, size, scenario.picture_width, scenario.picture_height)
    return faults.Content(body, pictures.CONTENT_TYPES[picture_format])


def _picture_extension(scenario, index):
    if scenario.picture_format == "mixed":
        return PICTURE_FORMAT_CYCLE[(index - 1) % len(PICTURE_FORMAT_CYCLE)]
    return scenario.picture_format


def _picture_base(exchange, position):
    """The base of the picture at `position` (0, 1, ... over the engine's pages)."""
    bases = exchange.scenario.picture_bases
    return bases[position % len(bases)] if bases else exchange.base


def picture_links(exchange, engine, page, count):
    """The picture addresses that page `page` of `engine` offers."""
    scenario = exchange.scenario
    settings = scenario.engines[engine]
    links = []
    for index in range(1, count + 1):
        name = "page%d-%d.%s" % (page, index, _picture_extension(scenario, index))
        fault = settings.picture_fault(page, index)
        if fault:
            fault_name, _, query = fault.partition("?")
            link = "%s/fault/%s/%s" % (exchange.base, fault_name, name)
            link += "?" + query if query else ""
        else:
            link = "%s/pic/%s/%s" % (_picture_base(exchange, (page - 1) * count + index - 1),
                                     engine, name)
        suffix = scenario.link_suffix
        if "?" in link and suffix.startswith("?"):
            suffix = "&" + suffix[1:]  # the fault link has its query already
        links.append(link + suffix)
    return links


def _plain(exchange, status, text):
    exchange.respond(status, (text + "\n").encode("utf-8"), "text/plain; charset=utf-8")


def _offered_links(exchange, engine, page):
    """The links page `page` of `engine` offers; past the last page none,
    or the last page's once more for an engine that repeats itself."""
    settings = exchange.scenario.engines[engine]
    count = 0 if settings.no_results else settings.pictures_per_page
    if page > settings.pages:
        if not settings.repeat_when_dry or settings.pages < 1:
            count = 0
        page = settings.pages
    return picture_links(exchange, engine, page, count)


def _refused(exchange, engine, api, extra=()):
    """Serve the scenario's refusal of `engine` if it applies to this
    request; True when it did."""
    settings = exchange.scenario.engines[engine]
    refusal = settings.refusal()
    if refusal is None or settings.refuse_scope not in (api, "all"):
        return False
    kind, limit = refusal
    if not exchange.server.engine_state.take_refusal(engine, limit):
        return False
    exchange.record["refusal"] = kind
    serve_refusal(exchange, engine, kind, extra)
    return True


def _serve_page(exchange, engine, page, body, content_type, extra=()):
    fault = exchange.scenario.engines[engine].page_faults.get(page)
    if fault:
        name, params = parse_fault_text(fault)
        exchange.record["fault"] = name
        faults.serve_fault(exchange, name, params, faults.Content(body, content_type))
    else:
        exchange.respond(200, body, content_type, extra)


def _answer_page(exchange, engine):
    scenario, request, record = exchange.scenario, exchange.request, exchange.record
    record.update(kind="page", cookie=request.header("Cookie"))
    sogou_host = scenario.sogou_host_name or exchange.host_name
    found = match_page_request(request.target, sogou_host, scenario.ansi_encoding,
                               scenario.keyword)
    if found.template is None:
        current = match_current_request(request.target, scenario.keyword)
        if current.template is not None or current_engine_of_target(request.target):
            _answer_current_page(exchange, engine, current)
            return
    header_problem = check_page_headers(request.header_lines)
    record.update(engine=engine, template=found.template, page=found.page,
                  keyword=found.keyword, keyword_hex=found.keyword_hex,
                  matched=found.matched and header_problem is None,
                  problem=found.problem or header_problem, api="classic")
    if not record["matched"]:
        _plain(exchange, 400, "Bad request: " + record["problem"])
        return
    settings = scenario.engines[engine]
    state = exchange.server.engine_state
    extra = []
    if settings.require_cookie and not state.has_valid_cookie(engine, record["cookie"]):
        extra.append(set_cookie_header(engine, state.issue_cookie(engine)))
    if _refused(exchange, engine, "classic", extra):
        return
    page = found.page
    links = _offered_links(exchange, engine, page)
    if settings.era == "current":
        if engine == "bing":
            body, content_type = current_pages.bing_classic_in_current_era(
                exchange.base, found.keyword, page, links)
        else:
            links = []
            body, content_type = current_pages.modern_shell(engine, found.keyword)
    else:
        body, content_type = engine_pages.build_page(engine, exchange.base, found.keyword, page,
                                                     links)
    record["links"] = links
    _serve_page(exchange, engine, page, body, content_type, extra)


def _current_links(exchange, engine, found):
    """(page, links) today's request `found` is answered with."""
    settings = exchange.scenario.engines[engine]
    template = template_named(found.template)
    if template.cumulative:
        # 360: the results received tell the page; the list holds every result up to it.
        per_page = max(settings.pictures_per_page, 1)
        page = found.numbers["received"] // per_page + 1
        links = []
        for earlier in range(1, page + 1):
            links += [link for link in _offered_links(exchange, engine, earlier)
                      if link not in links]
        return page, links
    page = found.page
    if engine == "bing" and not exchange.server.engine_state.has_valid_cookie(
            engine, exchange.record["cookie"]):
        # Without a browser session Bing answers every first with its first batch.
        exchange.record["session"] = False
        page = 1
    return page, _offered_links(exchange, engine, page)


def _answer_current_page(exchange, engine, found):
    scenario, request, record = exchange.scenario, exchange.request, exchange.record
    header_problem = check_current_headers(request.header_lines, exchange.base,
                                           found if found.template else None)
    problem = found.problem if found.template else current_difference(request.target, engine)
    record.update(engine=engine, template=found.template, page=found.page,
                  keyword=found.keyword, keyword_hex=found.keyword_hex,
                  matched=found.matched and header_problem is None,
                  problem=problem or header_problem, api="current")
    if not record["matched"]:
        _plain(exchange, 400, "Bad request: " + record["problem"])
        return
    settings = scenario.engines[engine]
    if settings.require_cookie and not exchange.server.engine_state.has_valid_cookie(
            engine, record["cookie"]):
        record.update(refusal="no-cookie", problem="no cookie of the engine's home page")
        serve_refusal(exchange, engine, "forbidden")
        return
    if _refused(exchange, engine, "current"):
        return
    if found.template == "SN":
        # Sogou's napi answers nobody but its own page's script.
        record.update(refusal="napi-forbidden", links=[])
        exchange.respond(200, current_pages.SOGOU_NAPI_FORBIDDEN, current_pages.CONTENT_TYPES["json"])
        return
    page, links = _current_links(exchange, engine, found)
    record.update(page=page, links=links)
    body, content_type = current_pages.build_current_page(
        template_named(found.template), exchange.base, found.keyword, page, links)
    _serve_page(exchange, engine, page, body, content_type)


def _answer_home(exchange):
    """The engines' home page: it hands out every engine's cookie."""
    exchange.record.update(kind="home", cookie=exchange.request.header("Cookie"))
    state = exchange.server.engine_state
    extra = [set_cookie_header(engine, state.issue_cookie(engine)) for engine in ENGINES]
    body, content_type = current_pages.home_page(ENGINES)
    exchange.respond(200, body, content_type, extra)


def _answer_picture(exchange, path):
    scenario, record = exchange.scenario, exchange.record
    thumbnail = path.startswith("/thumb/")
    record["kind"] = "thumbnail" if thumbnail else "picture"
    segments = path.split("/")
    record["engine"] = segments[2] if len(segments) > 3 else None
    name = segments[-1] or "picture.jpg"
    content = _picture_content(scenario, name, size=0 if thumbnail else None)
    if scenario.picture_file and not thumbnail:
        content = faults.folder_content(exchange, scenario.picture_file)
    if scenario.picture_delay and not thumbnail:
        exchange.wait(scenario.picture_delay, 200)
    exchange.respond(200, content.body, content.content_type)


def _answer_fault(exchange, path, query):
    record = exchange.record
    record["kind"] = "fault"
    name, _, file_name = path[len("/fault/"):].partition("/")
    params = dict(parse_qsl(query, keep_blank_values=True))
    record["fault"] = name
    exchange.fault_file = file_name or None
    try:
        size = int(params["bytes"]) if "bytes" in params else None
        if size is not None and not 0 <= size <= 256 * 1024 * 1024:
            raise faults.FaultError("bytes must lie between 0 and 256 MiB")
        if file_name and pictures.picture_format_for(file_name, "") in pictures.CONTENT_TYPES:
            content = _picture_content(exchange.scenario, file_name, size)
        else:
            content = faults.Content(
                faults.filler_bytes(faults.DEFAULT_FILLER_BYTES if size is None else size),
                "text/plain; charset=utf-8")
        faults.serve_fault(exchange, name, params, content)
    except (faults.FaultError, ValueError) as error:
        if exchange.recorded:
            raise
        record["problem"] = str(error)
        _plain(exchange, 400, "Bad fault request: %s" % error)


def handle_exchange(exchange):
    """Answer one request; the single entry point of the transport."""
    request, record = exchange.request, exchange.record
    target = request.target
    path, _, query = target.partition("?")
    record.update(method=request.method, target=target, version=request.version,
                  header_lines=request.header_lines, headers=request.headers,
                  user_agent=request.raw_header_value("User-Agent"), kind="unknown")
    try:
        if request.method not in ("GET", "HEAD"):
            record["problem"] = "method not allowed"
            exchange.respond(405, b"", None, extra=[("Allow", "GET, HEAD")])
            return
        engine = engine_of_target(target) or current_engine_of_target(target)
        if engine is not None:
            _answer_page(exchange, engine)
        elif path == "/":
            _answer_home(exchange)
        elif path.startswith("/captcha/"):
            record["kind"] = "verification"
            exchange.respond(200, current_pages.VERIFICATION_PAGE, "text/html; charset=utf-8")
        elif path.startswith("/pic/") or path.startswith("/thumb/"):
            _answer_picture(exchange, path)
        elif path.startswith("/fault/"):
            _answer_fault(exchange, path, query)
        elif path == "/__sim/health":
            record["kind"] = "control"
            _plain(exchange, 200, "ok")
        elif path == "/__sim/scenario":
            record["kind"] = "control"
            body = json.dumps(exchange.scenario.to_json(), ensure_ascii=False, indent=1)
            exchange.respond(200, body.encode("utf-8"), "application/json; charset=utf-8")
        elif path.startswith(("/source/", "/similar/")):
            record["kind"] = "decoy"
            exchange.respond(200, b"<html><body>source page</body></html>", "text/html")
        else:
            record["problem"] = "no such path"
            _plain(exchange, 404, "Not found: no such simulator path")
    except OSError:
        raise
    except Exception as error:  # a simulator bug: answer 500 and say why
        traceback.print_exc(file=sys.stderr)
        record["problem"] = "simulator error: %s" % error
        if not exchange.recorded:
            _plain(exchange, 500, "Simulator error: %s" % error)
        exchange.close_after = True
