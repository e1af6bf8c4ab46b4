#!/usr/bin/env python3
"""qklog triage over the inbox the cross build made (build_inbox.py): the
same crash lands in one group across uploads, zips and host versions;
different crashes never share one; counts, uploads, machines, versions and
first/last seen are what the manifest and the dumps' own headers say; the
divide-by-zero group, made on machine B only, has B's adapter as its
strongest correlation; each damaged upload is named and the exit code is 2.
Then the page, loaded in headless Chromium (--dump-dom, scripts off as the
page needs none), must show the figures --json gives. Keeps triage.html and,
with --picture, a screenshot of it.

With --emulator (the Windows build's qklog.exe under Wine) and --json-only,
the same checks of the JSON Lines: the zips read by the Windows build's own
libzip.
"""
import argparse
import collections
import datetime
import glob
import html.parser
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

EXPECTED_SIGNATURES = {
    "access": "Inner",
    "divide": "int_divide_by_zero | Inner",
    "illegal": "illegal_instruction | Inner",
}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


EMULATOR = []


def run(command):
    result = subprocess.run(EMULATOR + command, capture_output=True)
    return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8", "replace")


class DomMarks(html.parser.HTMLParser):
    """The data-* marks of group rows, correlation rows and problems."""

    def __init__(self):
        super().__init__()
        self.body, self.groups, self.correlations, self.problems = {}, [], [], []
        self.section = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "body":
            self.body = a
        elif tag == "tr" and a.get("class") == "group-row":
            self.groups.append(a)
        elif tag == "section" and "data-signature" in a:
            self.section = a["data-signature"]
        elif tag == "tr" and "data-attribute" in a:
            self.correlations.append((self.section, a["data-attribute"], a["data-value"]))
        elif tag == "li" and a.get("class") == "problem":
            self.problems.append(a["data-upload"])


def leaf(path):
    """The last name of a path as either build spells it (qklog.exe joins with a backslash)."""
    return path.replace("\\", "/").rstrip("/").rsplit("/", 1)[-1]


def utc(seconds):
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qklog", required=True)
    parser.add_argument("--triage", required=True, type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    parser.add_argument("--picture")
    parser.add_argument("--emulator", help="runs --qklog (Wine for qklog.exe)")
    parser.add_argument("--json-only", action="store_true", help="no table, page or picture")
    args = parser.parse_args()
    if args.emulator:
        EMULATOR.append(args.emulator)
    args.out.mkdir(parents=True, exist_ok=True)
    inbox, modules = str(args.triage / "inbox"), str(args.triage / "modules")
    manifest = json.loads((args.triage / "expected.json").read_text())
    uploads = manifest["uploads"]

    code, out, err = run([args.qklog, "triage", "--json", "--modules", modules, inbox])
    check(code == 2, "exit 2 with skipped uploads, got %d (%s)" % (code, err))
    lines = [json.loads(line) for line in out.splitlines()]
    crashes = [l for l in lines if l["record"] == "crash"]
    problems = [l for l in lines if l["record"] == "problem"]
    by_upload = {leaf(c["upload"]): c for c in crashes}
    check(sorted(by_upload) == sorted(uploads), "one crash per good upload: %s" % sorted(by_upload))

    # The signature of each kind, the same across uploads, zips and versions.
    for name, expected in uploads.items():
        crash = by_upload.get(name)
        if crash is None:
            continue
        check(crash["signature"] == EXPECTED_SIGNATURES[expected["kind"]],
              "%s: signature %r" % (name, crash["signature"]))
        check(crash["editor_version"] == expected["version"], "%s: editor version %r" % (name, crash["editor_version"]))
        check(crash["qklog_version"] == "9.8.0.60", "%s: QK_Log.dll version %r" % (name, crash["qklog_version"]))
        check(crash["dump_time"] == utc(expected["time"]), "%s: dump time %s" % (name, crash["dump_time"]))
        check(crash["dump"] == expected["dump"], "%s: dump path %s" % (name, crash["dump"]))
        check(crash["last_records"] == ["worker record #"] * 5,
              "%s: the faulting thread's masked records %s" % (name, crash["last_records"]))
        if expected["machine"] == "B":
            check(crash["adapter"] == "NVIDIA GeForce GTX 470", "%s: adapter %r" % (name, crash["adapter"]))
        if expected["machine"] == "A":
            check(crash["adapter"] == "Intel(R) UHD Graphics 630", "%s: adapter %r" % (name, crash["adapter"]))
        check(crash["proto_signature"].startswith(crash["signature"].split(" | ")[-1]),
              "%s: proto signature %r" % (name, crash["proto_signature"]))
    signatures = collections.defaultdict(set)
    for name, expected in uploads.items():
        if name in by_upload:
            signatures[expected["kind"]].add(by_upload[name]["signature"])
    all_signatures = [s for kind in signatures.values() for s in kind]
    check(len(all_signatures) == len(set(all_signatures)) == len(EXPECTED_SIGNATURES),
          "one signature per kind, none shared: %s" % dict(signatures))

    # The same function at different addresses in the two builds.
    def frame0(run_name):
        dump = glob.glob(str(args.triage / "runs" / run_name / "Log" / "*.dmp"))[0]
        code, out, _ = run([args.qklog, "dump", "show", "--json", dump])
        doc = json.loads(out)
        return doc["threads"][doc["crash_info"]["crashing_thread"]]["frames"][0]["module_offset"]
    check(frame0("v1_null_write") != frame0("v2_null_write"), "the two builds fault at different offsets")

    # Every damaged upload named, with its reason.
    named = {leaf(p["upload"]): p["problem"] for p in problems}
    for name, reason in manifest["skipped"].items():
        check(name in named and reason in named[name], "%s skipped as %r: %r" % (name, reason, named.get(name)))
    check(len(problems) == len(manifest["skipped"]), "only the damaged uploads skipped: %s" % named)

    # The groups the page must show, from the JSON lines.
    groups = collections.defaultdict(list)
    for crash in crashes:
        groups[crash["signature"]].append(crash)

    # A zip in a folder named in other scripts: opened by its wide name on Windows.
    zipped = sorted(name for name in uploads if name.endswith(".zip"))
    check(bool(zipped), "the inbox holds zip uploads")
    if zipped:
        elsewhere = args.out / "Загрузки ünï 上传"
        shutil.rmtree(elsewhere, ignore_errors=True)
        elsewhere.mkdir(parents=True)
        shutil.copy(args.triage / "inbox" / zipped[0], elsewhere / zipped[0])
        code, out, err = run([args.qklog, "triage", "--json", "--modules", modules, str(elsewhere)])
        found = [json.loads(line) for line in out.splitlines()]
        check(code == 0 and [l["record"] for l in found] == ["crash"] and
              found[0]["signature"] == by_upload[zipped[0]]["signature"],
              "a zip under a non-ASCII folder name is read: exit %d, %s %s" % (code, out, err))

    if args.json_only:
        print("%d crashes, %d groups, %d skipped" % (len(crashes), len(groups), len(problems)))
        return 1 if failures else 0

    page = args.out / "triage.html"
    code, table, err = run([args.qklog, "triage", "-o", str(page), "--modules", modules, inbox])
    check(code == 2, "the page run also exits 2, got %d" % code)
    for signature, members in groups.items():
        check(any(line.split()[0] == str(len(members)) and line.endswith(signature) for line in table.splitlines()),
              "the table has %r with %d crashes" % (signature, len(members)))
    check("skipped:" in table and "up11_damaged.zip" in table, "the table lists what was skipped")

    with tempfile.TemporaryDirectory() as profile:
        dom = subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + profile,
                              "--dump-dom", page.resolve().as_uri()], capture_output=True, timeout=120).stdout.decode()
    marks = DomMarks()
    marks.feed(dom)
    check(marks.body.get("data-crashes") == str(len(crashes)), "page crashes %r" % marks.body.get("data-crashes"))
    check(marks.body.get("data-groups") == str(len(groups)), "page groups %r" % marks.body.get("data-groups"))
    check(sorted(leaf(p) for p in marks.problems) == sorted(manifest["skipped"]),
          "page problems %s" % marks.problems)
    counts = [int(g["data-count"]) for g in marks.groups]
    check(counts == sorted(counts, reverse=True), "groups largest first: %s" % counts)
    for row in marks.groups:
        members = groups.get(row["data-signature"], [])
        check(int(row["data-count"]) == len(members), "%s: count" % row["data-signature"])
        check(int(row["data-uploads"]) == len({m["upload"] for m in members}), "%s: uploads" % row["data-signature"])
        check(int(row["data-machines"]) == len({m["machine"] for m in members if m["machine"]}),
              "%s: machines" % row["data-signature"])
        check(row["data-first"] == min(m["dump_time"] for m in members), "%s: first seen" % row["data-signature"])
        check(row["data-last"] == max(m["dump_time"] for m in members), "%s: last seen" % row["data-signature"])
        versions = sorted({m["editor_version"] or "-" for m in members})
        check(row["data-editor-versions"] == ", ".join(versions), "%s: versions %s" % (row["data-signature"],
                                                                                    row["data-editor-versions"]))
    # Machines by the manifest: A and the report run's own banner, B alone.
    machines = {g["data-signature"]: int(g["data-machines"]) for g in marks.groups}
    check(machines.get(EXPECTED_SIGNATURES["access"]) == 2, "access group on two machines: %s" % machines)
    check(machines.get(EXPECTED_SIGNATURES["divide"]) == 1, "divide group on one machine: %s" % machines)
    divide = [c for c in marks.correlations if c[0] == EXPECTED_SIGNATURES["divide"]]
    check(bool(divide) and divide[0][1:] == ("adapter", "NVIDIA GeForce GTX 470"),
          "the divide group's strongest correlation is machine B's adapter: %s" % divide)

    if args.picture:
        with tempfile.TemporaryDirectory() as profile:
            subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + profile,
                            "--hide-scrollbars", "--window-size=1100,900", "--screenshot=" + args.picture,
                            page.resolve().as_uri()], capture_output=True, timeout=120)
        check(os.path.getsize(args.picture) > 10000, "a picture of the page")
    print("%d crashes, %d groups, %d skipped" % (len(crashes), len(groups), len(problems)))
    for signature, members in sorted(groups.items(), key=lambda g: -len(g[1])):
        print("  %3d  %s" % (len(members), signature))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
