#!/usr/bin/env python3
"""Runs a build's tests with ctest, then once more each test that failed
without printing anything at all.

Under Wine a program now and then never starts: its test "fails" at once with
no output. Such a test gets one more run, and the output says so. A test that
printed anything and failed, ran out of time or was not run is a real failure
and is never run again, so a race that fails half the time still fails the run.

usage: ctest_retry_unstarted.py --test-dir DIR [--jobs N] [--record FILE]

--record FILE receives the names of the tests run again, one a line (empty
when none), so that the caller can count them in its last lines.
Exit: 0 when every test passed (a test run again on its second run), else 1.
"""

import argparse
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# ctest's closing list names why each test failed: "  12 - name (Timeout)".
FAILED_LINE = re.compile(r"^\s*\d+ - (.+) \(([^()]*)\)\s*$")


def run_ctest(test_dir, jobs, junit, extra):
    """Runs ctest, passing its output through; returns (exit code, output)."""
    command = ["ctest", "--test-dir", test_dir, "--output-on-failure", "-j", str(jobs),
               "--output-junit", junit] + extra
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True, errors="replace")
    lines = []
    for line in process.stdout:
        sys.stdout.write(line)
        sys.stdout.flush()
        lines.append(line)
    return process.wait(), "".join(lines)


def failures(junit, ctest_output):
    """The failed tests of a run as (silent, other): silent ones failed with no
    output at all and not by running out of time; other holds every other
    failure, tests not run included. None when the run left no readable
    results (ctest itself failed)."""
    try:
        cases = ElementTree.parse(junit).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError):
        return None
    reasons = {}
    for line in ctest_output.splitlines():
        match = FAILED_LINE.match(line)
        if match:
            reasons[match.group(1)] = match.group(2)
    silent, other = [], []
    for case in cases:
        name, status = case.get("name"), case.get("status")
        if status == "run":
            continue
        out = case.find("system-out")
        printed = out is not None and (out.text or "").strip() != ""
        if status == "fail" and not printed and reasons.get(name) != "Timeout":
            silent.append(name)
        else:
            other.append(name)
    return silent, other


def exact_names(names):
    """A ctest -R expression that matches exactly these test names."""
    return "^(" + "|".join(re.sub(r"([][^$.|?*+(){}\\])", r"\\\1", n) for n in names) + ")$"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--test-dir", required=True)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--record", help="file for the names of the tests run again")
    args = parser.parse_args()
    results = os.path.join(os.path.abspath(args.test_dir), "Testing")
    os.makedirs(results, exist_ok=True)

    first_junit = os.path.join(results, "first-run.xml")
    if os.path.exists(first_junit):
        os.remove(first_junit)
    code, output = run_ctest(args.test_dir, args.jobs, first_junit, [])
    retried = []
    ok = code == 0
    if not ok:
        found = failures(first_junit, output)
        if found is None or not (found[0] or found[1]):
            print("ctest failed and left no test result to look at", flush=True)
        else:
            retried, other = found
            if retried:
                print(f"\nRun again, as they failed with no output at all (Wine did not start "
                      f"them): {', '.join(retried)}", flush=True)
                again, _ = run_ctest(args.test_dir, args.jobs,
                                     os.path.join(results, "second-run.xml"),
                                     ["-R", exact_names(retried)])
                ok = again == 0 and not other
            if other:
                print(f"\nFailed with output, by time-out or not run (not run again): "
                      f"{', '.join(other)}", flush=True)
    if args.record:
        with open(args.record, "w") as record:
            record.writelines(name + "\n" for name in retried)
    print(f"tests run again after failing with no output: {len(retried)}", flush=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
