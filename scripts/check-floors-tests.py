#!/usr/bin/env python3
"""Tests of scripts/check-floors on small trees made in a temporary folder."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parent / "check-floors"

# Three floors: base at the bottom, middle over it, top over both; side stands beside middle.
# Inside middle, its parts and its Leaf.h stand below the rest of it.
FLOORS = """\
# a comment line
base ->
middle -> base
middle/parts -> middle/Leaf.h
middle/Leaf.h ->
side -> base
top -> base, middle, side   # a trailing comment
"""

CLEAN = {
    "game/base/Base.h": "#pragma once\n#include <vector>\n",
    "game/middle/Middle.h": '#pragma once\n#include "game/base/Base.h"\n',
    "game/middle/Middle.cpp": '#include "game/middle/Middle.h"\n#include "game/middle/parts/Part.h"\n',
    "game/middle/Leaf.h": "#pragma once\n",
    "game/middle/parts/Part.h": '#pragma once\n#include "game/middle/Leaf.h"\n#include "game/base/Base.h"\n',
    "game/side/Side.h": '#pragma once\n#include "game/base/Base.h"\n',
    "game/top/Top.cpp": '#include "game/middle/Middle.h"\n#include "game/side/Side.h"\n'
                        '#include "game/middle/parts/Part.h"\n#include "runtime/Text.h"\n',
    "runtime/Text.h": "#pragma once\n",
    "tests/MiddleTests.cpp": '#include "game/top/Top.h"\n#include "tools/authoring/Writer.h"\n',
    "bench/MiddleBench.cpp": '#include "tools/authoring/Writer.h"\n',
    "tools/authoring/Writer.h": '#pragma once\n#include "game/base/Base.h"\n',
}


def run(files, floors=FLOORS):
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in files.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        table = root / "floors.txt"
        table.write_text(floors, encoding="utf-8")
        done = subprocess.run([sys.executable, str(CHECK), "--root", str(root), "--floors", str(table)],
                              capture_output=True, text=True, check=False)
        return done.returncode, done.stdout + done.stderr


def planted(name, line):
    """The clean tree with one more line at the end of the file (a new file when it has none)."""
    files = dict(CLEAN)
    files[name] = files.get(name, "") + line + "\n"
    return files


class CheckFloorsTests(unittest.TestCase):
    def test_a_tree_on_its_floors_passes(self):
        code, output = run(CLEAN)
        self.assertEqual(code, 0, output)
        self.assertIn("6 rooms of game/ on floors", output)

    def test_includes_that_break_a_rule_fail_naming_the_file_line_and_include(self):
        cases = [
            ("an include one floor up", "game/base/Base.h", '#include "game/middle/Middle.h"',
             'game/base/Base.h:3: game/base includes "game/middle/Middle.h"'),
            ("an include two floors up", "game/base/Base.cpp", '#include "game/top/Top.h"',
             'game/base/Base.cpp:1: game/base includes "game/top/Top.h"'),
            ("an include of a room on the same floor", "game/side/Side.cpp", '#  include "game/middle/Middle.h"',
             'game/side/Side.cpp:1: game/side includes "game/middle/Middle.h"'),
            ("an include from a sub-folder", "game/middle/deep/Deep.inl", '#include "game/top/Top.h"',
             'game/middle/deep/Deep.inl:1: game/middle includes "game/top/Top.h"'),
            ("an include of a header at the top of game/", "game/base/Base.cpp", '#include "game/Timing.h"',
             'game/base/Base.cpp:1: game/base includes "game/Timing.h"'),
            ("a sub-room including the rest of its room", "game/middle/parts/Part.cpp",
             '#include "game/middle/Middle.h"',
             'game/middle/parts/Part.cpp:1: game/middle/parts includes "game/middle/Middle.h"'),
            ("a sub-room including a room its room may not include", "game/middle/parts/Part.cpp",
             '#include "game/side/Side.h"', 'game/middle/parts/Part.cpp:1: game/middle/parts includes "game/side/Side.h"'),
            ("the game library including tools/", "game/top/Top.cpp", '#include "tools/authoring/Writer.h"',
             'game/top/Top.cpp:5: the library game/ includes "tools/authoring/Writer.h"'),
            ("the support library including tools/", "runtime/Text.h", '#include "tools/authoring/Writer.h"',
             'runtime/Text.h:2: the library runtime/ includes "tools/authoring/Writer.h"'),
            ("the engine including tools/", "engine/Window.cpp", '#include "tools/authoring/Writer.h"',
             'engine/Window.cpp:1: the library engine/ includes "tools/authoring/Writer.h"'),
            ("the readers including tools/", "formats/Reader.cpp", '#include "tools/authoring/Writer.h"',
             'formats/Reader.cpp:1: the library formats/ includes "tools/authoring/Writer.h"'),
            ("a folder without a row", "game/extra/Extra.h", '#include "game/base/Base.h"',
             "game/extra has no row in floors.txt"),
        ]
        for name, path, line, expected in cases:
            with self.subTest(name):
                code, output = run(planted(path, line))
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)

    def test_lines_that_are_no_include_of_another_room_pass(self):
        cases = [
            ("an include inside the room", "game/base/Base.cpp", '#include "game/base/Base.h"'),
            ("a commented include", "game/base/Base.cpp", '// #include "game/top/Top.h"'),
            ("a system include", "game/base/Base.cpp", "#include <game/top/Top.h>"),
            ("a file that is no source", "game/base/notes.txt", '#include "game/top/Top.h"'),
        ]
        for name, path, line in cases:
            with self.subTest(name):
                code, output = run(planted(path, line))
                self.assertEqual(code, 0, output)

    def test_rows_that_are_not_on_floors_fail(self):
        cases = [
            ("two rooms that may include each other", FLOORS.replace("base ->\n", "base -> middle\n"),
             "the rows do not stand on floors: base -> middle -> base"),
            ("a room that may include itself", FLOORS.replace("side -> base", "side -> base, side"),
             "the rows do not stand on floors: side -> side"),
            ("a sub-room that may include its room", FLOORS.replace("middle/Leaf.h ->", "middle/Leaf.h -> middle"),
             "the rows do not stand on floors: middle -> middle/Leaf.h -> middle"),
            ("a row that allows an unknown room", FLOORS + "top2 -> nowhere\n", "top2 may include nowhere, which has no row"),
            ("a room with two rows", FLOORS + "side -> base\n", "side has a second row"),
            ("a line without an arrow", FLOORS + "side base\n", 'expected "room -> room, room"'),
            ("a row without its folder", FLOORS + "gone ->\n", "gone has a row but game/gone does not exist"),
        ]
        for name, floors, expected in cases:
            with self.subTest(name):
                code, output = run(CLEAN, floors)
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)

    def test_a_missing_floors_file_is_named(self):
        done = subprocess.run([sys.executable, str(CHECK), "--floors", "/nonexistent/floors.txt"],
                              capture_output=True, text=True, check=False)
        self.assertEqual(done.returncode, 2)
        self.assertIn("/nonexistent/floors.txt: no such file", done.stderr)


if __name__ == "__main__":
    unittest.main()
