#!/usr/bin/env python3
"""Runs the glyph generator on each broken data file here together with the
real catalogue and checks that it refuses it with the expected message."""
import glob
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.abspath(os.path.join(here, "..", "..", "..", ".."))
generator = os.path.join(root, "Sources", "StyleKit", "Generator", "stylekit_generate.py")
catalogue = os.path.join(root, "Sources", "StyleKit", "Glyphs", "Catalogue.glyphs")
failures = 0
cases = sorted(glob.glob(os.path.join(here, "*.glyphs")))
for case in cases:
    with open(case, encoding="utf-8") as f:
        expected = f.readline().split("expect:", 1)[1].strip()
    with tempfile.TemporaryDirectory() as out:
        result = subprocess.run([sys.executable, generator, "--output", out, catalogue, case],
                                capture_output=True, text=True)
    if result.returncode == 0 or expected not in result.stderr:
        failures += 1
        print(f"{os.path.basename(case)}: expected a refusal with '{expected}', got rc {result.returncode}: {result.stderr.strip()}")
# And the real data passes.
real = sorted(glob.glob(os.path.join(root, "Sources", "StyleKit", "Glyphs", "*.glyphs")))
with tempfile.TemporaryDirectory() as out:
    result = subprocess.run([sys.executable, generator, "--output", out] + real, capture_output=True, text=True)
if result.returncode != 0:
    failures += 1
    print(f"the glyph data is refused: {result.stderr.strip()}")
print(f"{len(cases)} refusals checked, {failures} failures")
sys.exit(1 if failures else 0)
