# SPDX-License-Identifier: MIT
"""Result pages in the formats the engines serve today, built after the
structure of recorded real answers but with the simulator's own addresses.

- Baidu index page: HTML whose script hands its first records on with
  app.setData('imgData', {...}), the records as acjson's.
- Baidu acjson: JSON, except that apostrophes are escaped as \\' (as Baidu
  writes them); each record carries the picture in replaceUrl[0].ObjURL and
  thumbnails in thumbURL, middleURL and hoverURL; no objURL.  A trailing {}
  closes the data array.
- Bing async: HTML; each result's m attribute holds HTML-escaped JSON with
  the picture in murl (no ns:, no imgurl:).
- Sogou napi: JSON; data.items[] with the picture in oriPicUrl and a
  thumbnail in picUrl.  The HTML page carries window.__INITIAL_STATE__ with
  searchList.searchList[].picUrl, slashes written as \\u002F.
- 360 /j: JSON with "/" escaped as "\\/"; list[] with the picture in img,
  thumbnails in thumb_bak and thumb, in that order.  The list holds every
  result from the first on (the handler hands the builder all of them).

None of them is read by the classic link patterns.  The readers of these
formats are in harvest_emulation.current_links.
"""

import html
import json
import zlib

CONTENT_TYPES = {"json": "application/json; charset=utf-8", "html": "text/html; charset=utf-8"}

# Cookie of each engine, set by its home page (and by its pages when a
# scenario requires the cookie).
COOKIE_NAMES = {"baidu": "BAIDUID", "bing": "MUID", "sogou": "SUV", "360": "QiHooGUID"}


def _token(*parts):
    return "%08x" % (zlib.crc32("/".join(str(p) for p in parts).encode("utf-8")) & 0xFFFFFFFF)


def _dumps(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def _thumb(base, engine, page, index):
    return "%s/thumb/%s/page%d-%d.jpg" % (base, engine, page, index)


def _source(base, engine, page, index):
    return "%s/source/%s/%d-%d" % (base, engine, page, index)


# ----------------------------------------------------------------- Baidu ----

def _baidu_records(base, keyword, page, links):
    records = []
    for index, link in enumerate(links, 1):
        thumb = _thumb(base, "baidu", page, index)
        records.append({
            "adType": "0", "hasAspData": "0", "thumbURL": thumb, "middleURL": thumb,
            "largeTnImageUrl": "", "hasLarge": 0, "hoverURL": thumb,
            "pageNum": (page - 1) * 30 + index,
            "fromURL": _source(base, "baidu", page, index), "fromURLHost": base,
            "currentIndex": "", "width": 640, "height": 480, "type": "jpg", "is_gif": 0,
            "fromPageTitle": "%s's %d-%d" % (keyword, page, index),
            "fromPageTitleEnc": "%s's 第%d页 第%d张" % (keyword, page, index),
            "bdSrcType": "0", "di": _token(page, index), "os": _token("os", page, index),
            "replaceUrl": [{"ObjURL": link, "FromURL": _source(base, "baidu", page, index)}],
        })
    return records


def _baidu(base, keyword, page, links):
    records = _baidu_records(base, keyword, page, links)
    data = {"queryEnc": keyword, "queryExt": keyword, "listNum": 1688,
            "displayNum": len(links), "gsm": "%x" % (page * 30), "bdFmtDispNum": "约1,688",
            "bdSearchTime": "", "isNeedAsyncRequest": 0, "bdIsClustered": "1",
            "data": records + [{}]}
    return _dumps(data).replace("'", "\\'")


def _baidu_index(base, keyword, page, links):
    """The index page: its first records inline, as its script hands them on."""
    data = {"queryEnc": keyword, "displayNum": len(links), "isNeedAsyncRequest": 1,
            "data": _baidu_records(base, keyword, page, links) + [{}]}
    return ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>%s_百度图片搜索</title>'
            '</head><body><div id="imgContainer"></div>\n<script>app.setData(\'imgData\', %s);'
            '</script>\n</body></html>\n') % (html.escape(keyword),
                                              _dumps(data).replace("</", "<\\/"))


# ------------------------------------------------------------------ Bing ----

def _bing(base, keyword, page, links):
    items = []
    for index, link in enumerate(links, 1):
        mid = _token("mid", page, index).upper() * 4
        metadata = {"cid": _token("cid", page, index), "purl": _source(base, "bing", page, index),
                    "murl": link, "turl": _thumb(base, "bing", page, index), "md5": mid.lower(),
                    "shkey": "", "t": "%s's picture %d" % (keyword, index), "mid": mid,
                    "desc": ""}
        items.append(
            '<li data-idx="%d"><div class="iuscp isv"><div class="imgpt"><a class="iusc" '
            'style="height:180px;width:240px" m="%s" mad="%s" href="/images/search?view='
            'detailV2&amp;id=%s"><img class="mimg" src="%s" alt="%s"></a></div></div></li>\n' % (
                (page - 1) * 35 + index, html.escape(_dumps(metadata)),
                html.escape(_dumps({"turl": metadata["turl"], "maw": 240, "mah": 180})), mid,
                html.escape(metadata["turl"]), html.escape(keyword)))
    return ('<div class="dgControl" data-nextUrl="" data-iid="images.5%03d">\n'
            '<ul class="dgControl_list">\n%s</ul>\n</div>\n') % (page, "".join(items))


# ----------------------------------------------------------------- Sogou ----

def _sogou_napi(base, keyword, page, links):
    items = [{"title": "%s %d" % (keyword, index), "thumbUrl": _thumb(base, "sogou", page, index),
              "picUrl": _thumb(base, "sogou", page, index), "oriPicUrl": link, "width": 640,
              "height": 480, "docid": _token("doc", page, index),
              "link": _source(base, "sogou", page, index), "index": (page - 1) * 48 + index}
             for index, link in enumerate(links, 1)]
    return _dumps({"status": 0, "info": "ok", "data": {
        "adPic": [], "totalNum": 1688, "isQcResult": "0", "items": items}})


def _sogou_html(base, keyword, page, links):
    records = [{"picUrl": link, "thumbUrl": _thumb(base, "sogou", page, index),
                "title": "%s %d" % (keyword, index), "width": 640, "height": 480}
               for index, link in enumerate(links, 1)]
    state = _dumps({"searchList": {"searchList": records, "totalNum": 1688},
                    "query": keyword}).replace("/", "\\u002F")
    return ('<!DOCTYPE html>\n<html lang="zh-CN"><head><meta charset="utf-8"><title>%s - '
            '搜狗图片</title></head><body><div id="app"></div>\n<script>window.__INITIAL_STATE__'
            '=%s;(function(){var s;(s=document.currentScript||document.scripts[document.scripts'
            '.length-1]).parentNode.removeChild(s);}());</script>\n</body></html>\n') % (
        html.escape(keyword), state)


# ------------------------------------------------------------------- 360 ----

def _qihoo(base, keyword, page, links):
    records = []
    for index, link in enumerate(links, 1):
        thumb = _thumb(base, "360", page, index)
        records.append({
            "id": _token("id", page, index), "index": (page - 1) * 60 + index,
            "title": "%s %d" % (keyword, index), "width": "640", "height": "480",
            "imgsize": "32KB", "imgtype": "JPEG", "dspurl": "127.0.0.1",
            "link": _source(base, "360", page, index), "source": 2, "img": link,
            "thumb_bak": thumb, "thumb": thumb, "_thumb": thumb,
            "key": _token("key", page, index)})
    data = {"total": 1688, "end": not links, "sid": _token("sid", page), "ran": 0, "ras": 0,
            "cn": len(links), "lastindex": (page - 1) * 60 + len(links), "list": records}
    return _dumps(data).replace("/", "\\/")


_BUILDERS = {"BI": _baidu_index, "BA": _baidu, "GA": _bing, "SN": _sogou_napi,
             "SH": _sogou_html, "QJ": _qihoo}

# What Sogou's napi answers every client that is not its own page's script.
SOGOU_NAPI_FORBIDDEN = b'{"status":1,"info":"forbid","data":null}'


def build_current_page(template, base, keyword, page, links):
    """The body and content type of today's page `page` of `template`."""
    return _BUILDERS[template.name](base, keyword, page, links).encode("utf-8"), \
        CONTENT_TYPES[template.form]


def modern_shell(engine, keyword):
    """What today's engine answers on a classic path that it no longer
    serves results on: a page its scripts fill in, with no record in it."""
    text = ('<!DOCTYPE html>\n<html lang="zh-CN"><head><meta charset="utf-8"><title>%s</title>'
            '</head><body><div id="root" data-engine="%s"></div><script src="/static/app.%s.js">'
            '</script></body></html>\n') % (html.escape(keyword), engine, _token(engine))
    return text.encode("utf-8"), CONTENT_TYPES["html"]


def bing_classic_in_current_era(base, keyword, page, links):
    """Bing's classic paths answered as today's Bing does: the same
    results in today's format."""
    return _bing(base, keyword, page, links).encode("utf-8"), CONTENT_TYPES["html"]


def home_page(engine_names):
    text = ('<!DOCTYPE html>\n<html lang="zh-CN"><head><meta charset="utf-8"><title>Quillmoth '
            'engine simulator</title></head><body><p>%s</p></body></html>\n') % (
        " · ".join(engine_names))
    return text.encode("utf-8"), CONTENT_TYPES["html"]


VERIFICATION_PAGE = ('<!DOCTYPE html>\n<html lang="zh-CN"><head><meta charset="utf-8"><title>'
                     '安全验证</title></head><body><div id="verify">请完成安全验证</div></body>'
                     '</html>\n').encode("utf-8")


if __name__ == "__main__":
    # python3 current_pages.py TEMPLATE BASE KEYWORD PAGE COUNT: that page's body on standard
    # output, offering COUNT pictures (for tests of the harvest's readers without a server).
    import sys

    from current_requests import template_named
    name, base, keyword, page, count = sys.argv[1:6]
    offered = ["%s/pic/%s/page%s-%d.jpg" % (base, template_named(name).engine, page, index)
               for index in range(1, int(count) + 1)]
    sys.stdout.buffer.write(build_current_page(template_named(name), base, keyword, int(page),
                                               offered)[0])
