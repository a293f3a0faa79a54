# SPDX-License-Identifier: MIT
"""The harvest's link extraction in Python: what the program downloads from
a result page (for the simulator's self-test)."""

import re

import baidu_encoding
import engine_pages


def harvest_links(engine, body):
    """The links the harvest downloads from a page: its pattern searched
    from the end of each capture, then its link processing."""
    if engine in ("baidu", "360"):
        text = body.decode("utf-8").encode("gb18030")
    else:
        text = body.split(b"\x00", 1)[0]
    pattern = re.compile(engine_pages.LINK_PATTERNS[engine])
    links, position = [], 0
    while True:
        found = pattern.search(text, position)
        if not found:
            break
        link = found.group(1).decode("gb18030")
        if engine == "baidu":
            link = baidu_encoding.decode_obj_url(link)
        links.append(clean_up_link(link))
        position = found.end(1)
    return links


def clean_up_link(link):
    if link.rfind("?") > link.rfind("."):
        link = link[:link.rfind("?")]
    return link.replace("\\", "")


def path_of(url):
    return "/" + url.split("/", 3)[3]


# ------------------------------------------------- the current formats ----
# What the harvest reads from a page in the engines' current formats (see
# quillmoth/harvest/page_formats/current_formats.h), written afresh with Python's own json
# and html modules: the simulator's self-test checks its pages with it, and
# the harvest's tests use it as an oracle on the recorded real pages.

import html as _html
import json as _json

MAX_LINK_BYTES = 4096


def _plausible(link):
    if not isinstance(link, str) or len(link.encode("utf-8")) > MAX_LINK_BYTES:
        return False
    scheme, sep, rest = link.partition("://")
    if not sep or scheme.lower() not in ("http", "https") or not rest or rest[0] == "/":
        return False
    return not any(ord(ch) <= 0x20 or ord(ch) == 0x7F for ch in link)


def _first(record, names, transform=lambda value: value):
    if not isinstance(record, dict):
        return None
    for name in names:
        value = record.get(name)
        if isinstance(value, str) and _plausible(transform(value)):
            return transform(value)
    return None


def _json_document(text, whole=True):
    try:
        if whole:
            return _json.loads(text)
        return _json.JSONDecoder().raw_decode(text)[0]
    except ValueError:
        return None


def _embedded(text, marker):
    return [_json_document(text[found.end():], whole=False)
            for found in list(re.finditer(marker, text))[:4]]


def _baidu_record(record):
    if not isinstance(record, dict):
        return None
    for replacement in record.get("replaceUrl") or []:
        link = _first(replacement, ("ObjURL", "ObjUrl"))
        if link:
            return link
    obj = record.get("objURL")
    if isinstance(obj, str):
        link = obj if _plausible(obj) else baidu_encoding.decode_obj_url(obj)
        if _plausible(link):
            return link
    return _first(record, ("hoverURL", "middleURL", "thumbURL"))


def _baidu(text):
    """(links, refusal) of a Baidu page."""
    text = re.sub(r"\\(.)", lambda m: m.group(1) if m.group(1) == "'" else m.group(0), text,
                  flags=re.S)
    answer = _json_document(text)
    documents = []
    if answer is not None:
        if isinstance(answer, dict) and answer.get("antiFlag") not in (None, 0, "", "0", False,
                                                                       "false"):
            return [], "spider-forbidden"
        if isinstance(answer, dict) and isinstance(answer.get("data"), list):
            documents.append(answer)
    else:
        documents = _embedded(text, r"'imgData'\s*[,:]\s*")
    links = []
    for document in documents:
        if isinstance(document, dict) and isinstance(document.get("data"), list):
            records = document["data"]
        else:
            records = [document]
        links += [link for link in map(_baidu_record, records) if link]
    if not links and ('"antiFlag":1' in text or "Forbid spider access" in text):
        return [], "spider-forbidden"
    return links, None


def _bing(text):
    links = []
    for found in re.finditer(r'\sm="(\{[^"]*)"', text):
        metadata = _json_document(_html.unescape(found.group(1)))
        link = _first(metadata, ("murl",))
        if link:
            links.append(link)
    return links, None


def _sogou(text):
    answer = _json_document(text)
    if answer is not None:
        ajax = answer if isinstance(answer, list) else (
            answer.get("items") if isinstance(answer, dict) else None)
        if isinstance(ajax, list):
            return [link for link in (_first(i, ("pic_url", "ori_pic_url")) for i in ajax)
                    if link], None
        data = answer.get("data") if isinstance(answer, dict) else None
        items = data.get("items") if isinstance(data, dict) else None
        if isinstance(items, list):
            return [link for link in (_first(i, ("oriPicUrl", "picUrl")) for i in items)
                    if link], None
        status = answer.get("status") if isinstance(answer, dict) else None
        if status not in (None, 0, "", "0", False, "false"):
            info = answer.get("info")
            forbidden = isinstance(info, str) and "forbid" in info.lower()
            return [], "spider-forbidden" if forbidden else "not-search-results"
        return [], None
    links = []
    for state in _embedded(text, r"window\.__INITIAL_STATE__\s*=\s*"):
        outer = state.get("searchList") if isinstance(state, dict) else None
        records = outer.get("searchList") if isinstance(outer, dict) else None
        for record in records if isinstance(records, list) else []:
            link = _first(record, ("picUrl",))
            if link:
                links.append(link)
    return links, None


def _qihoo(text):
    answer = _json_document(text)
    records = answer if isinstance(answer, list) else (
        answer.get("list") if isinstance(answer, dict) else None)
    if not isinstance(records, list):
        return [], None
    unescape = lambda value: value.replace("\\/", "/")
    return [link for link in (_first(r, ("img", "thumb_bak", "thumb"), unescape)
                              for r in records) if link], None


_CURRENT_READERS = {"baidu": _baidu, "bing": _bing, "sogou": _sogou, "360": _qihoo}


def current_links(engine, body, asked_json=True):
    """(verdict, reason, links) of a page (bytes) in `engine`'s current
    formats: verdict "links", "no-links" or "refused"; reason None,
    "spider-forbidden" or "not-search-results"."""
    try:
        text = body.decode("utf-8")
    except UnicodeDecodeError:
        text = None
    links, refusal = _CURRENT_READERS[engine](text) if text is not None else ([], None)
    links = links[:1000]
    if links:
        return "links", None, links
    if refusal:
        return "refused", refusal, []
    if asked_json and body.lstrip(b" \t\r\n").removeprefix(b"\xef\xbb\xbf").lstrip(
            b" \t\r\n").startswith(b"<"):
        return "refused", "not-search-results", []
    return "no-links", None, []


if __name__ == "__main__":
    # python3 harvest_emulation.py ENGINE json|html FILE: the verdict, then one link a line.
    import sys
    engine, asked, path = sys.argv[1:4]
    with open(path, "rb") as handle:
        verdict, reason, found = current_links(engine, handle.read(), asked == "json")
    sys.stdout.write("%s %s\n" % (verdict, reason or "-"))
    for link in found:
        sys.stdout.write(link + "\n")
