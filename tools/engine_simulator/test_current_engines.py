# SPDX-License-Identifier: MIT
"""Self-test of today's engines in the running simulator: today's endpoints
and formats, cookies, refusals, engines that repeat themselves, and classic
paths answered as today's engines answer them.  The classic pages
themselves are tested in test_engine_simulator.
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

import current_requests as cr
import request_templates as rt
from harvest_emulation import current_links, harvest_links
from simulator_control import SCRIPT
from test_engine_simulator import KEYWORD, PAGE_HEADERS, ServerTestCase

class CurrentTestCase(ServerTestCase):
    def browser_headers(self, engine, page, template=None, keyword=KEYWORD):
        """What today's crawl sends: Baidu's acjson names its index page and
        accepts JSON; Bing's requests carry the session the home page gave."""
        if (template or cr.current_target(engine, page, keyword)).startswith("/search/acjson") \
                or template == "BA":
            return cr.current_headers(self.sim.base_url, cr.current_target("baidu", 1, keyword),
                                      cr.JSON_ACCEPT)
        headers = cr.current_headers(self.sim.base_url)
        if engine == "bing":
            if not getattr(self, "_bing_session", None):
                home = self.client().get("/")
                self._bing_session = next(
                    line.split(":", 1)[1].strip().split(";", 1)[0] for line in home.header_lines
                    if line.lower().startswith("set-cookie:") and "MUID=" in line)
            headers.append("Cookie: " + self._bing_session)
        return headers

    def current(self, client, engine, page, template=None, headers=None, keyword=KEYWORD,
                received=None):
        target = cr.current_target(engine, page, keyword, template, received)
        if headers is None:
            headers = self.browser_headers(engine, page, template, keyword)
        return client.get(target, headers)

    def page_records(self, engine):
        return [r for r in self.sim.records() if r["engine"] == engine and r["kind"] == "page"]

    def expected_links(self, engine, page, count):
        return ["%s/pic/%s/page%d-%d.jpg" % (self.sim.base_url, engine, page, index)
                for index in range(1, count + 1)]


class CurrentEndpointsTest(CurrentTestCase):
    arguments = ["--pictures-per-page", "4", "--pages", "2"]

    def test_every_engine_pages_on_one_connection(self):
        for engine in rt.ENGINES:
            client = self.client()
            received = 0
            for page, count in ((1, 4), (2, 4), (3, 0), (4, 0)):
                with self.subTest(engine=engine, page=page):
                    template = cr.template_named(cr.FIRST_TEMPLATES[engine] if page == 1
                                                 else cr.FOLLOW_UP_TEMPLATES[engine])
                    response = self.current(client, engine, page, received=received)
                    self.assertEqual(response.status, 200)
                    self.assertFalse(response.closed)
                    self.assertIsNone(response.header("Set-Cookie"))
                    verdict, reason, links = current_links(engine, response.body,
                                                           template.form == "json")
                    expected = self.expected_links(engine, page, count)
                    if template.cumulative:
                        # 360's list holds every result from the first on.
                        expected = [link for earlier in range(1, 3)
                                    for link in self.expected_links(engine, earlier, 4)
                                    if earlier <= page]
                    self.assertEqual(links, expected)
                    self.assertEqual((verdict, reason),
                                     ("links" if expected else "no-links", None))
                    received = len(links)
                    # Today's formats are what the classic patterns cannot read.
                    self.assertEqual(harvest_links(engine, response.body), [])
            records = self.page_records(engine)[-4:]
            self.assertEqual([r["page"] for r in records], [1, 2, 3, 3 if engine == "360" else 4])
            self.assertTrue(all(r["matched"] and r["api"] == "current" for r in records))
            self.assertEqual({r["template"] for r in records},
                             {cr.FIRST_TEMPLATES[engine], cr.FOLLOW_UP_TEMPLATES[engine]})
            self.assertEqual(len({r["connection"] for r in records}), 1)
            self.assertEqual(records[-1]["keyword"], KEYWORD)

    def test_bing_without_a_session_answers_its_first_batch(self):
        client = self.client()
        for page in (1, 2, 3):
            with self.subTest(page=page):
                response = self.current(client, "bing", page,
                                        headers=cr.current_headers(self.sim.base_url))
                self.assertEqual(current_links("bing", response.body, False)[2],
                                 self.expected_links("bing", 1, 4))
                self.assertIs(self.page_records("bing")[-1]["session"], False)

    def test_sogou_napi_forbids_everyone(self):
        response = self.current(self.client(), "sogou", 1, template="SN")
        self.assertEqual(response.status, 200)
        self.assertEqual(json.loads(response.body), {"status": 1, "info": "forbid", "data": None})
        self.assertEqual(current_links("sogou", response.body)[:2], ("refused", "spider-forbidden"))
        self.assertEqual(self.page_records("sogou")[-1]["refusal"], "napi-forbidden")

    def test_offsets_of_the_pages(self):
        rows = [("baidu", "&pn=60&rn=30&gsm=3c&newReq=1"), ("bing", "&first=71&count=35"),
                ("sogou", "/pics?query=%E6%A0%91%E8%8E%93%E6%B4%BE&start=96"),
                ("360", "&pn=120&sn=120")]
        for engine, text in rows:
            with self.subTest(engine):
                self.assertIn(text, cr.current_target(engine, 3, KEYWORD))

    def test_sogou_html_page_carries_the_initial_state(self):
        response = self.current(self.client(), "sogou", 1, template="SH")
        self.assertEqual(response.status, 200)
        self.assertIn(b"window.__INITIAL_STATE__=", response.body)
        self.assertIn(b"\\u002F", response.body)
        verdict, _, links = current_links("sogou", response.body, asked_json=False)
        self.assertEqual((verdict, links), ("links", self.expected_links("sogou", 1, 4)))
        self.assertEqual(self.records_for(cr.current_target("sogou", 1, KEYWORD, "SH"))[-1]
                         ["template"], "SH")

    def test_bodies_are_shaped_as_the_real_ones(self):
        client = self.client()
        index = self.current(client, "baidu", 1).body
        self.assertIn(b"app.setData('imgData', {", index)
        self.assertEqual(current_links("baidu", index, False)[2], self.expected_links("baidu", 1, 4))
        baidu = self.current(client, "baidu", 2).body
        self.assertIn(b"\\'", baidu)  # Baidu escapes apostrophes: not strict JSON
        with self.assertRaises(ValueError):
            json.loads(baidu)
        record = json.loads(baidu.replace(b"\\'", b"'"))["data"][0]
        self.assertNotIn("objURL", record)
        self.assertEqual(record["replaceUrl"][0]["ObjURL"], self.expected_links("baidu", 2, 1)[0])
        self.assertIn(b'm="{&quot;cid&quot;', self.current(client, "bing", 1).body)
        qihoo = self.current(client, "360", 1).body
        self.assertIn(b'"img":"http:\\/\\/', qihoo)
        self.assertLess(qihoo.index(b'"thumb_bak"'), qihoo.index(b'"thumb"'))
        self.assertIn(b"window.__INITIAL_STATE__=", self.current(client, "sogou", 1).body)

    def test_wrong_requests_are_refused_and_recorded(self):
        good = cr.current_target("360", 1, KEYWORD)
        headers = cr.current_headers(self.sim.base_url)
        rows = [
            ("classic headers", good, PAGE_HEADERS),
            ("no referer", good, headers[:2]),
            ("wrong referer", good, headers[:2] + ["Referer: http://elsewhere.example/"]),
            ("wrong language", good, [headers[0], "Accept-Language: en", headers[2]]),
            ("old agent", good, [PAGE_HEADERS[2]] + headers[1:]),
            ("offset off the step", good.replace("sn=0", "sn=7"), headers),
            ("other page size", cr.current_target("baidu", 2, KEYWORD).replace("rn=30", "rn=60"),
             self.browser_headers("baidu", 2)),
            ("acjson from pn=0", cr.current_target("baidu", 2, KEYWORD).replace(
                "pn=30", "pn=0").replace("gsm=1e", "gsm=0"), self.browser_headers("baidu", 2)),
            ("gsm is not pn", cr.current_target("baidu", 2, KEYWORD).replace("gsm=1e", "gsm=30"),
             self.browser_headers("baidu", 2)),
            ("acjson referring home", cr.current_target("baidu", 2, KEYWORD), headers),
            ("acjson accepting anything", cr.current_target("baidu", 2, KEYWORD),
             cr.current_headers(self.sim.base_url, cr.current_target("baidu", 1, KEYWORD))),
            ("bing first from 0", cr.current_target("bing", 1, KEYWORD).replace(
                "first=1&", "first=0&"), headers),
            ("bing first off the step", cr.current_target("bing", 2, KEYWORD).replace(
                "first=36&", "first=35&"), headers),
            ("napi without its query", "/napi/pc/searchList?mode=1&start=0", headers),
        ]
        for name, target, request_headers in rows:
            with self.subTest(name):
                response = self.client().get(target, request_headers)
                self.assertEqual(response.status, 400)
                record = self.records_for(target)[-1]
                self.assertIs(record["matched"], False)
                self.assertEqual(record["api"], "current")
                self.assertTrue(record["problem"])

    def test_classic_pages_are_as_before(self):
        client = self.client()
        response = self.page(client, "baidu", 1)
        self.assertEqual(response.status, 200)
        self.assertIsNone(response.header("Set-Cookie"))
        self.assertEqual(len(harvest_links("baidu", response.body)), 4)
        self.assertEqual(self.page_records("baidu")[-1]["api"], "classic")


class CookieTest(CurrentTestCase):
    arguments = ["--require-cookie", "baidu,360", "--pages", "1"]

    def cookie_of(self, response, engine):
        name = {"baidu": "BAIDUID", "bing": "MUID", "sogou": "SUV", "360": "QiHooGUID"}[engine]
        for line in response.header_lines:
            key, _, value = line.partition(":")
            if key.lower() == "set-cookie" and value.strip().startswith(name + "="):
                return value.strip().split(";", 1)[0]
        return None

    def test_home_page_sets_every_engines_cookie(self):
        response = self.client().get("/", ["User-Agent: " + cr.BROWSER_AGENT])
        self.assertEqual(response.status, 200)
        for engine in rt.ENGINES:
            with self.subTest(engine):
                self.assertRegex(self.cookie_of(response, engine) or "", r"=sim-%s-\d+$" % engine)
        self.assertIn("Path=/; Max-Age=", response.header("Set-Cookie"))
        self.assertEqual(self.records_for("/")[-1]["kind"], "home")

    def test_today_requests_need_the_cookie(self):
        client = self.client()
        refused = self.current(client, "baidu", 1)
        self.assertEqual(refused.status, 403)
        self.assertEqual(self.page_records("baidu")[-1]["refusal"], "no-cookie")
        cookie = self.cookie_of(self.client().get("/"), "baidu")
        headers = cr.current_headers(self.sim.base_url)
        forged = self.current(client, "baidu", 1, headers=headers + ["Cookie: BAIDUID=made-up"])
        self.assertEqual(forged.status, 403)
        served = self.current(client, "baidu", 1, headers=headers + ["Cookie: x=1; " + cookie])
        self.assertEqual(served.status, 200)
        self.assertEqual(len(current_links("baidu", served.body)[2]), 3)
        record = self.page_records("baidu")[-1]
        self.assertEqual((record["refusal"], record["cookie"]), (None, "x=1; " + cookie))
        # An engine without the requirement serves without a cookie.
        self.assertEqual(self.current(client, "bing", 1).status, 200)

    def test_classic_pages_hand_the_cookie_out(self):
        client = self.client()
        first = self.page(client, "360", 1)
        self.assertEqual(first.status, 200)
        cookie = self.cookie_of(first, "360")
        self.assertTrue(cookie)
        headers = cr.current_headers(self.sim.base_url) + ["Cookie: " + cookie]
        self.assertEqual(self.current(client, "360", 1, headers=headers).status, 200)
        again = client.get(rt.expected_target("360", 2, KEYWORD), PAGE_HEADERS + ["Cookie: " + cookie])
        self.assertIsNone(self.cookie_of(again, "360"))


class RefusalTest(CurrentTestCase):
    arguments = ["--refuse", "baidu=anti-flag", "--refuse", "sogou=forbid:2",
                 "--refuse", "bing:all=too-many:1", "--refuse", "360:classic=captcha"]

    def test_block_answers_until_they_clear(self):
        client = self.client()
        baidu = self.current(client, "baidu", 1)
        self.assertEqual(baidu.status, 200)
        self.assertEqual(json.loads(baidu.body)["antiFlag"], 1)
        self.assertEqual(current_links("baidu", baidu.body)[:2], ("refused", "spider-forbidden"))
        self.assertEqual(self.current(client, "baidu", 1).status, 200)  # never clears
        self.assertEqual(self.page_records("baidu")[-1]["refusal"], "anti-flag")
        # The classic path of Baidu is not in the refusal's scope.
        self.assertEqual(len(harvest_links("baidu", self.page(client, "baidu", 1).body)), 3)
        answers = [self.current(client, "sogou", 1).body for _ in range(3)]
        self.assertEqual(answers[:2], [b'{"status":1,"info":"forbid"}'] * 2)
        self.assertEqual(current_links("sogou", answers[0])[:2], ("refused", "spider-forbidden"))
        self.assertEqual(current_links("sogou", answers[2])[0], "links")
        self.assertEqual([r["refusal"] for r in self.page_records("sogou")[-3:]],
                         ["forbid", "forbid", None])

    def test_status_refusal_on_either_api_and_captcha_redirect(self):
        client = self.client()
        first = self.page(client, "bing", 1)
        self.assertEqual((first.status, first.header("Retry-After")), (429, "5"))
        self.assertEqual(self.current(client, "bing", 1).status, 200)  # cleared after one
        captcha = self.page(client, "360", 1)
        self.assertEqual(captcha.status, 302)
        location = captcha.header("Location")
        self.assertTrue(location.startswith(self.sim.base_url + "/captcha/verify?from=%2Fi%3Fq%3D"))
        verification = self.client().get(location[len(self.sim.base_url):])
        self.assertEqual(verification.status, 200)
        self.assertEqual(current_links("360", verification.body)[:2],
                         ("refused", "not-search-results"))
        self.assertEqual(self.current(client, "360", 1).status, 200)  # classic scope only


class BaiduCaptchaAndHtmlTest(CurrentTestCase):
    arguments = ["--refuse", "baidu=captcha", "--refuse", "360=html"]

    def test_baidu_redirects_to_its_verification_host(self):
        response = self.current(self.client(), "baidu", 1)
        self.assertEqual(response.status, 302)
        self.assertTrue(response.header("Location").startswith(
            "http://wappass.invalid/static/captcha/"))

    def test_html_where_json_was_asked(self):
        response = self.current(self.client(), "360", 1)
        self.assertEqual(response.status, 200)
        self.assertIn("text/html", response.header("Content-Type"))
        self.assertEqual(current_links("360", response.body)[:2], ("refused", "not-search-results"))


class RepeatAndEraTest(CurrentTestCase):
    arguments = ["--pages", "2", "--repeat-when-dry", "bing,360", "--engine-era", "all=current",
                 "--engine-era", "360=classic"]

    def test_dry_engines_repeat_their_last_page(self):
        client = self.client()
        last = current_links("bing", self.current(client, "bing", 2).body, False)[2]
        self.assertEqual(last, self.expected_links("bing", 2, 3))
        for page in (3, 4):
            self.assertEqual(current_links("bing", self.current(client, "bing", page).body,
                                           False)[2], last)
        classic = harvest_links("360", self.page(client, "360", 5).body)
        self.assertEqual(classic, self.expected_links("360", 2, 3))
        self.assertEqual(current_links("sogou", self.current(client, "sogou", 3).body)[2], [])

    def test_classic_paths_answered_as_today(self):
        client = self.client()
        bing = self.page(client, "bing", 1)
        self.assertEqual(harvest_links("bing", bing.body), [])
        self.assertEqual(current_links("bing", bing.body, False)[2],
                         self.expected_links("bing", 1, 3))
        for engine in ("baidu", "sogou"):
            with self.subTest(engine):
                shell = self.page(client, engine, 1)
                self.assertEqual(shell.status, 200)
                self.assertEqual(harvest_links(engine, shell.body), [])
                self.assertEqual(current_links(engine, shell.body, False)[:2], ("no-links", None))
                self.assertEqual(self.page_records(engine)[-1]["links"], [])
        self.assertEqual(len(harvest_links("360", self.page(client, "360", 1).body)), 3)


class CurrentOptionsTest(unittest.TestCase):
    def test_scenario_file_keys(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "scenario.json")
            with open(path, "w", encoding="utf-8") as handle:
                json.dump({"engines": {"all": {"era": "current", "require_cookie": True},
                                       "bing": {"refuse": "captcha:3", "refuse_scope": "all",
                                                "repeat_when_dry": True}}}, handle)
            from simulator_control import Simulator
            with Simulator(["--scenario", path]) as sim:
                from raw_http_client import Client
                client = Client(sim.host_port)
                engines = json.loads(client.get("/__sim/scenario").body)["engines"]
                client.close()
        self.assertEqual(engines["bing"]["refuse"], "captcha:3")
        self.assertEqual(engines["bing"]["refuse_scope"], "all")
        self.assertTrue(engines["bing"]["repeat_when_dry"])
        self.assertEqual({e["era"] for e in engines.values()}, {"current"})
        self.assertTrue(all(e["require_cookie"] for e in engines.values()))

    def test_bad_options_report_an_error_line(self):
        for arguments in (["--refuse", "baidu=nonsense"], ["--refuse", "baidu:somewhere=forbid"],
                          ["--refuse", "baidu=forbid:x"], ["--engine-era", "bing=future"],
                          ["--require-cookie", "yahoo"]):
            with self.subTest(arguments):
                process = subprocess.Popen([sys.executable, "-B", SCRIPT] + arguments,
                                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                self.assertTrue(process.stdout.readline().startswith(b"ERROR "))
                self.assertEqual(process.wait(30), 2)
                process.stdout.close()


if __name__ == "__main__":
    unittest.main()
