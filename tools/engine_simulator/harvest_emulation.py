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
