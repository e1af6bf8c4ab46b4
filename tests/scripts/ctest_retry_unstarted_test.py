#!/usr/bin/env python3
"""The test command's retry: only a test that failed with no output at all is
run again. Each case is a small ctest project of shell tests, run through the
real script; every test counts its runs in a file, so the case sees which
tests ran twice.

usage: ctest_retry_unstarted_test.py --script scripts/ctest_retry_unstarted.py
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# Shell bodies, each run after one more "x" is added to the file $RUNS.
PASS = "echo ok"
SILENT_ONCE = 'if [ "$(cat "$RUNS")" = xx ]; then echo ok; else exit 3; fi'
SILENT_ALWAYS = "exit 3"
LOUD = "echo 'expected 4, got 5'; exit 1"
LOUD_STDERR = "echo 'assertion failed' >&2; exit 1"
SILENT_HANG = "sleep 30"  # with a time-out of one second

# (case, {test: body}, expected exit code, tests expected to run twice)
CASES = [
    ("every test passes", {"a": PASS, "b": PASS}, 0, []),
    ("silent once, then passes", {"a": PASS, "flaky_start": SILENT_ONCE}, 0, ["flaky_start"]),
    ("silent every time", {"never_starts": SILENT_ALWAYS}, 1, ["never_starts"]),
    ("printed and failed", {"race": LOUD}, 1, []),
    ("printed on stderr and failed", {"race": LOUD_STDERR}, 1, []),
    ("silent until its time-out", {"hangs": SILENT_HANG}, 1, []),
    ("a silent one beside a real failure", {"flaky_start": SILENT_ONCE, "race": LOUD}, 1, ["flaky_start"]),
    ("names that mean something to a regular expression",
     {"x.y": SILENT_ONCE, "xzy": PASS, "x+": SILENT_ONCE}, 0, ["x+", "x.y"]),
]


def make_project(folder, tests):
    lines = ["cmake_minimum_required(VERSION 3.20)", "project(retry_case NONE)", "enable_testing()"]
    for name, body in tests.items():
        runs = os.path.join(folder, "runs", name)
        script = os.path.join(folder, name + ".sh")
        with open(script, "w") as f:
            f.write(f'RUNS="{runs}"\nprintf x >>"$RUNS"\n{body}\n')
        lines.append(f'add_test(NAME "{name}" COMMAND sh "{script}")')
        if body == SILENT_HANG:
            lines.append(f'set_tests_properties("{name}" PROPERTIES TIMEOUT 1)')
    os.makedirs(os.path.join(folder, "runs"))
    with open(os.path.join(folder, "CMakeLists.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run(["cmake", "-S", folder, "-B", os.path.join(folder, "build")],
                   check=True, stdout=subprocess.DEVNULL)


def runs_of(folder, name):
    with open(os.path.join(folder, "runs", name)) as f:
        return len(f.read())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    args = parser.parse_args()
    failed = []
    top = tempfile.mkdtemp(prefix="ctest-retry-")
    try:
        for index, (case, tests, expected_code, expected_twice) in enumerate(CASES):
            folder = os.path.join(top, str(index))
            os.makedirs(folder)
            make_project(folder, tests)
            record = os.path.join(folder, "retried.txt")
            result = subprocess.run(
                [sys.executable, args.script, "--test-dir", os.path.join(folder, "build"),
                 "--jobs", "2", "--record", record],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            problems = []
            if result.returncode != expected_code:
                problems.append(f"exit {result.returncode}, expected {expected_code}")
            twice = sorted(name for name in tests if runs_of(folder, name) == 2)
            others = [name for name in tests if runs_of(folder, name) not in (1, 2)]
            if twice != sorted(expected_twice) or others:
                problems.append(f"run twice: {twice}, expected {sorted(expected_twice)}; "
                                f"run neither once nor twice: {others}")
            with open(record) as f:
                recorded = sorted(f.read().split())
            if recorded != sorted(expected_twice):
                problems.append(f"recorded {recorded}")
            last = result.stdout.rstrip().splitlines()[-1]
            if last != f"tests run again after failing with no output: {len(expected_twice)}":
                problems.append(f"last line: {last!r}")
            if expected_twice and "Run again, as they failed with no output" not in result.stdout:
                problems.append("the retry is not said")
            print(("ok    " if not problems else "FAIL  ") + case)
            if problems:
                print("      " + "\n      ".join(problems) + "\n" + result.stdout)
                failed.append(case)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
