# SPDX-License-Identifier: MIT
"""Self-test of what the simulator builds without a server: Baidu's
obfuscation, the request templates and checks, and the pictures."""

import re
import unittest

import baidu_encoding
import pictures
import request_templates as rt
from scenario import ansi_encoding_from_setting

KEYWORD = "树莓派"
PAGE_HEADERS = list(rt.PAGE_REQUEST_HEADERS)


class BaiduEncodingTest(unittest.TestCase):
    def test_decoding_examples(self):
        rows = [
            ("markers and table", "AzdH3Ft42AzdH3Fw8_z&e3B3r2", "/img/a1.jpg"),
            ("scheme", "ippr_z2C$qAzdH3FAzdH3F", "http://"),
            ("x y z and capitals pass", "xyzXYZ", "xyzXYZ"),
            ("plain address is permuted", "http", "kiit"),
        ]
        for name, encoded, plain in rows:
            with self.subTest(name):
                self.assertEqual(baidu_encoding.decode_obj_url(encoded), plain)

    def test_table_is_a_permutation_with_q_fixed(self):
        table = baidu_encoding.DECODE_TABLE
        self.assertEqual(len(table), 33)
        self.assertEqual(set(table), set(table.values()))
        self.assertEqual([k for k, v in table.items() if k == v], ["q"])

    def test_encoding_round_trips(self):
        rows = [
            "http://127.0.0.1:8080/pic/baidu/page1-1.jpg",
            "https://img.example.com/a/b_c/0123456789.png?w=300&h=2",
            "http://localhost:1/fault/redirect-chain/page2-3.gif?hops=2",
            "http://[::1]:80/XYZ/abcdefghijklmnopqrstuvwxyz.JPG",
        ]
        for address in rows:
            with self.subTest(address):
                encoded = baidu_encoding.encode_obj_url(address)
                self.assertNotIn("/", encoded)
                self.assertNotIn(":", encoded.replace("_z2C$q", ""))
                self.assertEqual(baidu_encoding.decode_obj_url(encoded), address)

    def test_address_that_would_decode_to_a_marker_is_refused(self):
        # "Az2HjF" encodes to the "/" marker text AzdH3F.
        with self.assertRaises(baidu_encoding.NotEncodable):
            baidu_encoding.encode_obj_url("http://h/Az2HjF.jpg")


class RequestTemplateTest(unittest.TestCase):
    def test_client_escaping(self):
        rows = [
            ("tab", "\t", "%09"), ("blank", " ", "%20"), ("DEL", "\x7f", "%7F"),
            ("beyond ASCII", "\u6811", "%E6%A0%91"), ("quote and braces", '"{|}', "%22%7B%7C%7D"),
            ("existing escape kept", "%41%e6", "%41%e6"), ("star and tilde kept", "*~", "*~"),
        ]
        for name, text, expected in rows:
            with self.subTest(name):
                self.assertEqual(rt.encode_request_target(text), expected)

    def test_keyword_encodings(self):
        self.assertTrue(rt.expected_target("baidu", 1, KEYWORD).endswith(
            "&ie=utf-8&word=%E6%A0%91%E8%8E%93%E6%B4%BE"))
        self.assertIn("query=%CA%F7%DD%AE%C5%C9&", rt.expected_target("sogou", 1, KEYWORD))
        self.assertEqual(rt.expected_target("360", 1, "a b"), "/i?q=%61%20%62&src=srp")

    def test_paths_carry_escaped_tab_runs_and_no_raw_blank(self):
        for engine in rt.ENGINES:
            for page in (1, 2):
                target = rt.expected_target(engine, page, KEYWORD)
                with self.subTest(engine=engine, page=page):
                    self.assertNotRegex(target, r"[\s\x00-\x1f\x7f-\xff]")
                    runs = re.findall(r"(?:%09)+%20", target)
                    if engine != "360":
                        self.assertTrue(runs)
                    for run in runs:
                        self.assertEqual(run.count("%09"), 6 if page == 1 else 7)

    def test_follow_up_offsets(self):
        rows = [
            ("baidu", 2, "&rn=60&pn=60"), ("baidu", 3, "&rn=60&pn=120"),
            ("bing", 2, "&first=36&count=35%09"), ("bing", 3, "&first=71&count=35%09"),
            ("sogou", 2, "&start=48&reqType"), ("360", 2, "&sn=30&pn=30"),
            ("360", 3, "&sn=60&pn=30"),
        ]
        for engine, page, piece in rows:
            with self.subTest(engine=engine, page=page):
                target = rt.expected_target(engine, page, KEYWORD)
                self.assertIn(piece, target)
                found = rt.match_page_request(target, "127.0.0.1")
                self.assertTrue(found.matched, found.problem)
                self.assertEqual((found.engine, found.page, found.keyword), (engine, page, KEYWORD))

    def test_mismatches(self):
        baidu1 = rt.expected_target("baidu", 1, KEYWORD)
        bing1 = rt.expected_target("bing", 1, KEYWORD)
        sogou2 = rt.expected_target("sogou", 2, KEYWORD)
        rows = [
            ("raw tab", baidu1.replace("%09", "\t", 1)),
            ("six tabs where seven belong", rt.expected_target("baidu", 2, KEYWORD)
             .replace("%09" * 7, "%09" * 6, 1)),
            ("blank missing", baidu1.replace("%09%20", "%09", 1)),
            ("lower-case keyword escape", baidu1.replace("%E6%A0", "%e6%a0")),
            ("unescaped keyword", baidu1.replace("%E6%A0%91%E8%8E%93%E6%B4%BE", "abc")),
            ("trailing text", baidu1 + "&x=1"),
            ("rn not 60", rt.expected_target("baidu", 2, KEYWORD).replace("rn=60", "rn=30")),
            ("pn not a page", rt.expected_target("baidu", 2, KEYWORD).replace("pn=60", "pn=61")),
            ("pn 0", rt.expected_target("baidu", 2, KEYWORD).replace("pn=60", "pn=0")),
            ("bing keywords differ", bing1.replace("pq=%E6", "pq=%E7")),
            ("bing go escape lost", bing1.replace("go=%E6", "go=%25E6")),
            ("sogou start not a page", sogou2.replace("start=48", "start=47")),
            ("sogou host", sogou2.replace("_asf=127.0.0.1", "_asf=pic.sogou.com")),
            ("360 pn", rt.expected_target("360", 2, KEYWORD).replace("pn=30", "pn=31")),
        ]
        for name, target in rows:
            with self.subTest(name):
                found = rt.match_page_request(target, "127.0.0.1")
                self.assertFalse(found.matched)
                self.assertTrue(found.problem)

    def test_required_keyword(self):
        target = rt.expected_target("bing", 1, KEYWORD)
        self.assertTrue(rt.match_page_request(target, "h", keyword=KEYWORD).matched)
        self.assertFalse(rt.match_page_request(target, "h", keyword="猫").matched)

    def test_header_check(self):
        rows = [
            ("exact", PAGE_HEADERS, True),
            ("with host first", ["Host: x"] + PAGE_HEADERS, True),
            ("missing accept", [PAGE_HEADERS[0], PAGE_HEADERS[2]], False),
            ("out of order", [PAGE_HEADERS[1], PAGE_HEADERS[0], PAGE_HEADERS[2]], False),
            ("twice", PAGE_HEADERS + [PAGE_HEADERS[1]], False),
            ("other agent", PAGE_HEADERS[:2] + ["User-Agent: curl/8"], False),
            ("lower-case value", ["Connection: keep-alive"] + PAGE_HEADERS[1:], False),
        ]
        for name, lines, ok in rows:
            with self.subTest(name):
                self.assertEqual(rt.check_page_headers(lines) is None, ok)


class AnsiSettingTest(unittest.TestCase):
    def test_setting_names_a_codec(self):
        rows = [(None, "gb18030"), ("", "gb18030"), ("936", "gbk"), ("windows-936", "gbk"), ("1252", "cp1252"),
                ("54936", "gb18030"), ("65001", "utf-8"), ("gb18030", "gb18030"),
                ("UTF-8", "utf-8"), ("no-such-page", "gb18030"), ("99999", "gb18030")]
        for value, expected in rows:
            with self.subTest(value):
                self.assertEqual(ansi_encoding_from_setting(value), expected)


class PictureTest(unittest.TestCase):
    def test_formats_and_exact_sizes(self):
        magic = {"jpg": (b"\xff\xd8\xff", b"\xff\xd9"), "png": (b"\x89PNG\r\n\x1a\n", b"IEND\xaeB`\x82"),
                 "gif": (b"GIF89a", b"\x3b")}
        for picture_format, (head, tail) in magic.items():
            for size in (0, 300, 4095, 4096, 65541, 131080):
                with self.subTest(format=picture_format, size=size):
                    data = pictures.make_picture("a.x", picture_format, size, 24, 16)
                    self.assertTrue(data.startswith(head))
                    self.assertTrue(data.endswith(tail))
                    if size > 300:
                        self.assertEqual(len(data), size)
                    self.assertNotIn(b"404", data)

    def test_names_give_different_pictures(self):
        self.assertNotEqual(pictures.make_picture("a.jpg"), pictures.make_picture("b.jpg"))


if __name__ == "__main__":
    unittest.main()
