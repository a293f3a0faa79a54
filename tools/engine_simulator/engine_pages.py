# SPDX-License-Identifier: MIT
"""Result pages in each engine's own format.

Every page is built so that the engine's link pattern finds exactly the
links it is given, in order, and nothing else: the decoy addresses around
them (thumbnails, source pages) never stand where a pattern looks.

- Baidu: UTF-8; the first page is HTML with the result data embedded, the
  follow-up pages are JSON.  objURL carries the obfuscated address.
- Bing: UTF-8 HTML; each result's m attribute holds imgurl:&quot;...&quot;.
- Sogou: GBK; first page HTML with embedded JSON, follow-ups JSON; links in
  pic_url, followed by similarUrlFirst, with "/" escaped as "\\/".
- 360: UTF-8; first page HTML with embedded JSON, follow-ups JSON; links in
  img, followed by thumb, with "/" escaped as "\\/".
"""

import html
import json
import zlib

from baidu_encoding import encode_obj_url

# The harvest's link patterns, in Python's syntax (same meaning over bytes).
LINK_PATTERNS = {
    "baidu": rb'"objURL":"(\S*?)"',
    "bing": rb'm="\{ns:\S*?imgurl:&quot;(\S*?)&quot;,ow:',
    "sogou": rb'"pic_url":"(\S*?)","similarUrlFirst":',
    "360": rb'","img":"(\S*?)","thumb":',
}

CONTENT_TYPES = {
    ("baidu", True): "text/html; charset=utf-8",
    ("baidu", False): "application/json; charset=utf-8",
    ("bing", True): "text/html; charset=utf-8",
    ("bing", False): "text/html; charset=utf-8",
    ("sogou", True): "text/html; charset=GBK",
    ("sogou", False): "application/json; charset=GBK",
    ("360", True): "text/html; charset=utf-8",
    ("360", False): "application/json; charset=utf-8",
}


def captured_link(engine, link):
    """The text the engine's pattern captures for the picture address `link`."""
    if engine == "baidu":
        return encode_obj_url(link)
    if engine in ("sogou", "360"):
        return link.replace("/", "\\/")
    return link


def _json_text(text):
    """`text` as the inside of a JSON string, characters kept as they are."""
    return json.dumps(text, ensure_ascii=False)[1:-1]


def _escaped(text):
    """A JSON string body with "/" escaped, as Sogou and 360 write them."""
    return _json_text(text).replace("/", "\\/")


def _html_page(title, body, charset="utf-8"):
    """A first result page: a small HTML document around `body`."""
    return ('<!DOCTYPE html>\n<html lang="zh-CN">\n<head>\n<meta http-equiv="Content-Type" '
            'content="text/html; charset=%s">\n<title>%s</title>\n</head>\n<body>\n%s'
            '</body>\n</html>\n') % (charset, html.escape(title), body)


def _token(*parts):
    return "%08x" % (zlib.crc32("/".join(str(p) for p in parts).encode("utf-8")) & 0xFFFFFFFF)


# ----------------------------------------------------------------- Baidu ----

def _baidu_item(base, keyword, page, index, link):
    thumb = "%s/thumb/baidu/page%d-%d.jpg" % (base, page, index)
    return ('{"thumbURL":"%s","middleURL":"%s","largeTnImageUrl":"","hasLarge":0,'
            '"hoverURL":"%s","pageNum":%d,"objURL":"%s","fromURL":"%s",'
            '"fromURLHost":"%s","currentIndex":"","width":640,"height":480,"type":"jpg",'
            '"is_gif":0,"fromPageTitle":"%s 第%d页 第%d张","bdSrcType":"0","di":"%s",'
            '"os":"%s","source_type":""}') % (
        thumb, thumb, thumb, (page - 1) * 60 + index, captured_link("baidu", link),
        encode_obj_url(base + "/source/baidu/%d-%d" % (page, index)),
        encode_obj_url(base), _json_text(keyword), page, index, _token(page, index),
        _token("os", page, index))


def _baidu_page(base, keyword, page, first, links):
    items = [_baidu_item(base, keyword, page, i, link) for i, link in enumerate(links, 1)]
    data = ('{"queryEnc":"%s","queryExt":"%s","listNum":1688,"displayNum":%d,'
            '"gsm":"%x","bdFmtDispNum":"约1,688","bdSearchTime":"","isNeedAsyncRequest":0,'
            '"bdIsClustered":"1","data":[%s]}') % (
        _json_text(keyword), _json_text(keyword), len(links), page * 60,
        ",".join(items + ["{}"]))
    if not first:
        return data
    return _html_page(keyword + "_百度图片搜索", '<div id="imgContainer"></div>\n<script>\n'
                      "app.setData('imgData', %s);\n</script>\n" % data)


# ------------------------------------------------------------------ Bing ----

def _bing_item(base, keyword, page, index, link):
    mid = _token("mid", page, index).upper() * 4
    return ('<li data-idx="%d"><div class="imgpt"><a class="iusc" style="height:180px;'
            'width:240px" m="{ns:&quot;images.1_4&quot;,k:&quot;%d&quot;,mid:&quot;%s&quot;,'
            'surl:&quot;%s/source/bing/%d-%d&quot;,imgurl:&quot;%s&quot;,ow:&quot;640&quot;,'
            'docid:&quot;%s&quot;,oh:&quot;480&quot;,tft:&quot;0&quot;}" '
            'href="/images/search?view=detailv2&amp;id=%s"><img class="mimg" '
            'src="%s/thumb/bing/page%d-%d.jpg" alt="%s 第%d张"></a></div></li>\n') % (
        index, 5000 + index, mid, base, page, index, link, mid, mid, base, page, index,
        html.escape(keyword), index)


def _bing_page(base, keyword, page, first, links):
    items = "".join(_bing_item(base, keyword, page, i, link) for i, link in enumerate(links, 1))
    block = '<div class="dgControl" data-page="%d">\n<ul class="dgControl_list">\n%s</ul>\n</div>\n' % (
        page, items)
    if not first:
        return block
    return _html_page(keyword + " - 必应 图片", '<div id="mmComponent_images_1">\n%s</div>\n' % block)


# ----------------------------------------------------------------- Sogou ----

def _sogou_item(base, keyword, page, index, link):
    return ('{"thumbUrl":"%s","pic_url":"%s","similarUrlFirst":"%s","page_url":"%s",'
            '"title":"%s 第%d张","width":640,"height":480,"index":%d}') % (
        _escaped(base + "/thumb/sogou/page%d-%d.jpg" % (page, index)),
        captured_link("sogou", link),
        _escaped(base + "/similar/sogou/%d-%d" % (page, index)),
        _escaped(base + "/source/sogou/%d-%d" % (page, index)),
        _json_text(keyword), index, (page - 1) * 48 + index)


def _sogou_page(base, keyword, page, first, links):
    items = ",".join(_sogou_item(base, keyword, page, i, link) for i, link in enumerate(links, 1))
    data = '{"totalNum":1688,"startIndex":%d,"maxEnd":%d,"items":[%s]}' % (
        (page - 1) * 48, (page - 1) * 48 + len(links), items)
    if not first:
        return data
    return _html_page(keyword + " - 搜狗图片", "<script>\nvar imgTempData = %s;\n</script>\n" % data,
                      charset="gbk")


# ------------------------------------------------------------------- 360 ----

def _qihoo_item(base, keyword, page, index, link):
    thumb = _escaped(base + "/thumb/360/page%d-%d.jpg" % (page, index))
    return ('{"id":"%s","index":%d,"title":"%s 第%d张","width":"640","height":"480",'
            '"imgtype":"JPEG","link":"%s","dspurl":"127.0.0.1","img":"%s","thumb":"%s",'
            '"_thumb":"%s","imgkey":"%s"}') % (
        _token("id", page, index), (page - 1) * 30 + index, _json_text(keyword), index,
        _escaped(base + "/source/360/%d-%d" % (page, index)), captured_link("360", link),
        thumb, thumb, _token("key", page, index))


def _qihoo_page(base, keyword, page, first, links):
    items = ",".join(_qihoo_item(base, keyword, page, i, link) for i, link in enumerate(links, 1))
    data = '{"total":1688,"end":%s,"lastindex":%d,"list":[%s]}' % (
        "false" if links else "true", (page - 1) * 30 + len(links), items)
    if not first:
        return data
    return _html_page(keyword + "_360图片", "<script>\nvar initData = %s;\n</script>\n" % data)


_BUILDERS = {"baidu": _baidu_page, "bing": _bing_page, "sogou": _sogou_page, "360": _qihoo_page}


def build_page(engine, base, keyword, page, links):
    """The body bytes and content type of `engine`'s result page `page`
    (1 = first page) offering `links` (absolute picture addresses)."""
    first = page == 1
    text = _BUILDERS[engine](base, keyword, page, first, links)
    if engine == "sogou":
        body = text.encode("gbk", errors="replace")
    else:
        body = text.encode("utf-8")
    return body, CONTENT_TYPES[(engine, first)]
