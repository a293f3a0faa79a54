#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The checks of the tree's scripts that CI relies on: the SPDX check and its --fix, and the
reasons the skipped-tests report finds."""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import skipped_tests  # noqa: E402


class SpdxCheckTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", str(self.folder)], check=True))

    def run_check(self, *arguments):
        return subprocess.run([sys.executable, str(HERE / "check_spdx.py"), *arguments],
                              capture_output=True, text=True)

    def write(self, name, text):
        path = self.folder / name
        path.write_text(text, encoding="utf-8")
        return str(path)

    def test_fix_puts_the_line_where_each_kind_of_file_wants_it(self):
        cases = [
            ("a.cpp", "#include <x>\n", "// SPDX-License-Identifier: MIT\n#include <x>\n"),
            ("b.sh", "#!/bin/sh\necho\n", "#!/bin/sh\n# SPDX-License-Identifier: MIT\necho\n"),
            ("c.zsh", "#compdef c", "#compdef c\n# SPDX-License-Identifier: MIT\n"),
            ("CMakeLists.txt", "project(x)\n", "# SPDX-License-Identifier: MIT\nproject(x)\n"),
            ("d.py", "", "# SPDX-License-Identifier: MIT\n"),
        ]
        for name, before, after in cases:
            with self.subTest(name=name):
                path = self.write(name, before)
                self.assertEqual(self.run_check(path).returncode, 1)
                self.assertEqual(self.run_check("--fix", path).returncode, 0)
                self.assertEqual(pathlib.Path(path).read_text(encoding="utf-8"), after)
                self.assertEqual(self.run_check(path).returncode, 0)  # and only once

    def test_another_licence_or_a_late_line_is_refused_even_with_fix(self):
        cases = [
            ("e.h", "// SPDX-License-Identifier: GPL-2.0-only\n", "another licence"),
            ("f.cpp", "int x;\n// SPDX-License-Identifier: MIT\n", "below line 1"),
        ]
        for name, text, said in cases:
            with self.subTest(name=name):
                path = self.write(name, text)
                result = self.run_check("--fix", path)
                self.assertEqual(result.returncode, 1)
                self.assertIn(said, result.stderr)
                self.assertEqual(pathlib.Path(path).read_text(encoding="utf-8"), text)

    def test_files_of_other_kinds_are_left_alone(self):
        path = self.write("notes.md", "# Notes\n")
        self.assertEqual(self.run_check("--fix", path).returncode, 0)
        self.assertEqual(pathlib.Path(path).read_text(encoding="utf-8"), "# Notes\n")


class SkippedTestsTest(unittest.TestCase):
    def test_reasons(self):
        cases = [
            ("[ RUN      ] A.B\n/src/a_test.cpp:12: Skipped\nthe recorded pages are not in /x\n"
             "\n[  SKIPPED ] A.B (0 ms)\n", "the recorded pages are not in /x"),
            ("Note: Google Test filter = A.B\n[==========] Running 1 test\n"
             "/src/a_test.cpp:3: Skipped\n\n[  SKIPPED ] A.B (0 ms)\n", "no reason given"),
            ("desktop-file-validate is not installed (scripts/install_deps.sh installs it)\n",
             "desktop-file-validate is not installed (scripts/install_deps.sh installs it)"),
        ]
        for output, reason in cases:
            with self.subTest(reason=reason):
                self.assertEqual(skipped_tests.reason_of(output), reason)

    def test_report_names_each_skipped_test_once(self):
        results = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="x" tests="2">
  <testcase name="A.Runs" status="run"><system-out>ok</system-out></testcase>
  <testcase name="A.Skips" status="notrun"><skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
    <system-out>/a.cpp:1: Skipped
needs the network namespace
</system-out></testcase>
</testsuite>"""
        with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False) as out:
            out.write(results)
        self.addCleanup(os.unlink, out.name)
        report = subprocess.run([sys.executable, str(HERE / "skipped_tests.py"), out.name],
                                capture_output=True, text=True, check=True).stdout
        self.assertEqual(report, "1 test(s) skipped:\n  A.Skips: needs the network namespace\n")


if __name__ == "__main__":
    unittest.main()
