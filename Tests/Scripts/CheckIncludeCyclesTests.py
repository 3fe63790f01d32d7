#!/usr/bin/env python3
"""The folder include-cycle check run on small trees of folders.

Each fixture under IncludeCycles/ is a library of its own (its folder is the
include root), except Layers/, a tree of several libraries checked against a
table of their dependencies. A cycle is expected as the modules the check names in its
report; an acyclic fixture must pass.
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.normpath(os.path.join(HERE, "..", ".."))
CHECK = os.path.join(REPOSITORY, "scripts", "check-include-cycles")
FIXTURES = os.path.join(HERE, "IncludeCycles")


def run_check(fixture):
    return subprocess.run([sys.executable, CHECK, os.path.join(FIXTURES, fixture), "."],
                          capture_output=True, text=True, check=False)


def run_layers(table):
    """The whole check on the Layers fixture, with the given table of libraries."""
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as file:
        json.dump(table, file)
    try:
        return subprocess.run([sys.executable, CHECK, "--layers", file.name, os.path.join(FIXTURES, "Layers")],
                              capture_output=True, text=True, check=False)
    finally:
        os.unlink(file.name)


class CheckIncludeCyclesTests(unittest.TestCase):
    def test_fails_on_every_cycle_and_names_its_includes(self):
        cases = [
            # Between top-level folders, through subfolders: no two leaf
            # folders include each other, which a leaf-only check missed.
            ("ThroughSubfolder", "between top-level folders: Tables ↔ TextTransformation",
             ['Tables/Views/TableView.h:3 #include "TextTransformation/Editing/Editor.h"',
              'TextTransformation/Editing/Editor.h:3 #include "Tables/Table.h"']),
            # Between two folders of one branch, one level down.
            ("SecondLevel", "between first two folder levels: Manager/Components ↔ Manager/Models",
             ['Manager/Components/Store/Store.h:2 #include "Manager/Models/Record.h"',
              'Manager/Models/Record.h:2 #include "Manager/Components/Schema.h"']),
            # Two folders including each other directly.
            ("Direct", "Filter ↔ Models",
             ['Filter/Filter.h:2 #include "Models/Record.h"', 'Models/Record.h:2 #include "Filter/Filter.h"']),
        ]
        for fixture, cycle, edges in cases:
            with self.subTest(fixture=fixture):
                result = run_check(fixture)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(cycle, result.stdout)
                for edge in edges:
                    self.assertIn(edge, result.stdout)
                # A cycle seen at several depths is reported once.
                self.assertEqual(result.stdout.count("include cycle"), 1, result.stdout)

    def test_passes_on_a_layered_tree_whose_folders_include_their_own_subfolders(self):
        result = run_check("Acyclic")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("no include cycles", result.stdout)

    def test_fails_on_an_include_of_a_library_not_depended_on(self):
        # Base/Inner is a library of its own inside Base; Base/Record.cpp
        # includes Top's header, and Top includes Base/Inner's.
        upward = 'Base includes a header of Top, which it does not depend on: Base/Record.cpp:2 #include "Manager.h"'
        undeclared = ('Top includes a header of BaseInner, which it does not depend on: '
                      'Top/Manager.h:3 #include "Inner/Sound.h"')
        cases = [
            ("Top without BaseInner", [["Top", "Top", "Top", ["Base"]]], [upward, undeclared]),
            ("Top with BaseInner", [["Top", "Top", "Top", ["BaseInner"]]], [upward]),
        ]
        base = [["Base", "Base", "Base", []], ["BaseInner", "Base/Inner", "Base", ["Base"]]]
        for name, top, expected in cases:
            with self.subTest(name):
                result = run_layers(base + top)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                reported = [line for line in result.stdout.splitlines() if "does not depend on" in line]
                self.assertEqual(reported, expected)

    def test_libraries_that_depend_on_each_other_are_refused(self):
        result = run_layers([["Base", "Base", "Base", ["Top"]], ["Top", "Top", "Top", ["Base"]]])
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("depend on each other in a circle", result.stderr)

    def test_a_missing_library_folder_is_an_error_not_a_pass(self):
        result = subprocess.run([sys.executable, CHECK, FIXTURES, "NoSuchLibrary"],
                                capture_output=True, text=True, check=False)
        self.assertEqual(result.returncode, 2, result.stdout)


if __name__ == "__main__":
    unittest.main()
