#!/usr/bin/env python3
"""The sanitizer tree's test launcher runs a test once more only when the leak
checker's own tracer crashed at exit after every test passed; any other
failure ends the run as it is.

Each case is a fake test program that prints a first run's output and exit
status, then a second run's; the launcher's status and the number of runs are
what it must give.
"""
import os
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER = os.path.normpath(os.path.join(HERE, "..", "..", "scripts", "lib", "run-past-leak-tracer-crash"))

PASSED = "[  PASSED  ] 3 tests.\n"
TRACER_CRASH = ("Tracer caught signal 11: addr=0xe368 pc=0x55c35fde327a sp=0x7f3b96228d40\n"
                "==15188==LeakSanitizer has encountered a fatal error.\n")


def fake_program(folder, first_output, first_status, second_status):
    """A program that prints `first_output` and exits `first_status` on its
    first run, and exits `second_status` on every later one; it counts its runs."""
    path = os.path.join(folder, "fake-test")
    with open(os.path.join(folder, "first-output"), "w") as file:
        file.write(first_output)
    with open(path, "w") as file:
        file.write(f"""#!/usr/bin/env bash
here="$(dirname "$0")"
echo run >> "$here/runs"
if [ "$(wc -l < "$here/runs")" -eq 1 ]; then
    cat "$here/first-output"
    exit {first_status}
fi
exit {second_status}
""")
    os.chmod(path, 0o755)
    return path


class LeakTracerRetryTests(unittest.TestCase):
    def test_only_the_tracer_crash_after_passing_tests_runs_again(self):
        cases = [
            # (what, first output, first status, second status, expected status, expected runs)
            ("tracer crash after passing tests", PASSED + TRACER_CRASH, 134, 0, 0, 2),
            ("tracer crash, then a real failure", PASSED + TRACER_CRASH, 134, 1, 1, 2),
            ("a failed test with a tracer crash", "[  FAILED  ] Suite.Case\n" + TRACER_CRASH, 134, 0, 134, 1),
            ("a leak found", "ERROR: LeakSanitizer: detected memory leaks\n" + TRACER_CRASH, 134, 0, 134, 1),
            ("a memory error", "==1==ERROR: AddressSanitizer: heap-use-after-free\n", 134, 0, 134, 1),
            ("undefined behaviour", "Foo.cpp:3:1: runtime error: signed integer overflow\n", 134, 0, 134, 1),
            ("a plain failure", "[  FAILED  ] Suite.Case\n", 1, 0, 1, 1),
            ("a pass", PASSED, 0, 1, 0, 1),
        ]
        for what, output, first, second, expected_status, expected_runs in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                program = fake_program(folder, output, first, second)
                result = subprocess.run([LAUNCHER, program], capture_output=True, text=True, check=False)
                with open(os.path.join(folder, "runs")) as file:
                    runs = len(file.readlines())
                self.assertEqual(result.returncode, expected_status, result.stdout)
                self.assertEqual(runs, expected_runs)
                self.assertIn(output, result.stdout)   # the first run's output is shown as it was


if __name__ == "__main__":
    unittest.main()
