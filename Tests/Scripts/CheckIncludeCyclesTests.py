#!/usr/bin/env python3
"""The folder include-cycle check run on small trees of folders.

Each fixture under IncludeCycles/ is a library of its own (its folder is the
include root). A cycle is expected as the modules the check names in its
report; an acyclic fixture must pass.
"""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.normpath(os.path.join(HERE, "..", ".."))
CHECK = os.path.join(REPOSITORY, "scripts", "check-include-cycles")
FIXTURES = os.path.join(HERE, "IncludeCycles")


def run_check(fixture):
    return subprocess.run([sys.executable, CHECK, os.path.join(FIXTURES, fixture), "."],
                          capture_output=True, text=True, check=False)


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

    def test_a_missing_library_folder_is_an_error_not_a_pass(self):
        result = subprocess.run([sys.executable, CHECK, FIXTURES, "NoSuchLibrary"],
                                capture_output=True, text=True, check=False)
        self.assertEqual(result.returncode, 2, result.stdout)


if __name__ == "__main__":
    unittest.main()
