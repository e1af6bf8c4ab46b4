#!/usr/bin/env python3
"""qklog report's page in a real browser: headless Chromium, driven over its
DevTools pipe (--remote-debugging-pipe), loads the page of a Log folder that
QK_Log.dll wrote under Wine (the fault host's "report" folder: two processes,
a rotation, a memory status line, a fault with its dump).

Checks: no console error, no uncaught exception and no request other than the
page itself (the page carries a Content-Security-Policy that allows nothing
outside it); the figures the page marks (data-*) in the loaded DOM equal
`qklog log stats --json` and `qklog dump show --json` on the same folder; a
record that is markup shows as text. First, the same harness must catch a
request and a console error on a page made to have both, so that a harness
that sees nothing cannot pass. Keeps report.html and report.png in the output
folder and prints the render time.
"""
import argparse
import base64
import fcntl
import glob
import html.parser
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


class Browser:
    """One headless Chromium, spoken to in DevTools protocol messages on
    fds 3 (to it) and 4 (from it), each message ending in a NUL."""

    def __init__(self, chromium, profile):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()

        def arrange():
            # Out of the way first: either end may already be fd 3 or 4.
            reading = fcntl.fcntl(to_chrome_r, fcntl.F_DUPFD, 10)
            writing = fcntl.fcntl(from_chrome_w, fcntl.F_DUPFD, 10)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        command = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
                   "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                   "--disable-component-update", "--disable-extensions", "--disable-sync",
                   "--user-data-dir=" + profile, "--window-size=1100,1400", "about:blank"]
        self.process = subprocess.Popen(command, preexec_fn=arrange, close_fds=False,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def _read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_chrome, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium closed its DevTools pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def wait_for(self, method, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for event in self.events:
                if event.get("method") == method:
                    return event
            self.events.append(self._read())
        raise RuntimeError("no " + method + " in time")

    def close(self):
        try:
            self.call("Browser.close")
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_chrome)
        os.close(self.from_chrome)


class Load:
    """A page loaded in a fresh tab: what it asked for and said, its DOM."""

    def __init__(self, browser, url):
        browser.events = []
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            browser.call(domain + ".enable", session=session)
        browser.events = []
        started = time.monotonic()
        browser.call("Page.navigate", {"url": url}, session=session)
        browser.wait_for("Page.loadEventFired")
        self.seconds = time.monotonic() - started
        self.requests = [e["params"]["request"]["url"] for e in browser.events
                         if e.get("method") == "Network.requestWillBeSent"]
        self.errors = []
        for event in browser.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                self.errors.append("console: " + json.dumps(params.get("args")))
            elif method == "Runtime.exceptionThrown":
                self.errors.append("exception: " + json.dumps(params.get("exceptionDetails")))
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                self.errors.append("log: " + params["entry"].get("text", ""))
        evaluate = lambda expression: browser.call(
            "Runtime.evaluate", {"expression": expression, "returnByValue": True}, session=session)["result"]["value"]
        self.dom = evaluate("document.documentElement.outerHTML")
        self.scripts = evaluate("document.scripts.length")
        self.layout_ms = evaluate("performance.getEntriesByType('navigation')[0].loadEventEnd")
        self.screenshot = base64.b64decode(browser.call(
            "Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True}, session=session)["data"])
        # The page's top, as a picture for the documentation.
        self.top = base64.b64decode(browser.call(
            "Page.captureScreenshot",
            {"format": "png", "clip": {"x": 0, "y": 0, "width": 1000, "height": 860, "scale": 1}},
            session=session)["data"])
        browser.call("Target.closeTarget", {"targetId": target})


class Marks(html.parser.HTMLParser):
    """The data-* marks of the report: per log section its attributes, thread
    rows and flood counts; the faults; and the text of cells holding records."""

    def __init__(self):
        super().__init__()
        self.logs = {}
        self.faults = []
        self.current = None
        self.texts = []
        self.in_text = 0

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "section" and "data-log" in a:
            self.current = {"attrs": a, "threads": [], "flood": []}
            self.logs[a["data-log"]] = self.current
        elif tag == "tr" and "data-thread" in a:
            self.current["threads"].append((int(a["data-thread"]), int(a["data-records"])))
        elif tag == "tr" and "data-flood-count" in a:
            self.current["flood"].append(int(a["data-flood-count"]))
        elif tag == "div" and "data-dump" in a:
            self.faults.append(a)
        if tag == "pre" or (tag == "td" and "text" in (a.get("class") or "").split()):
            self.in_text += 1
            self.texts.append("")

    def handle_endtag(self, tag):
        if tag == "section":
            self.current = None
        if tag in ("td", "pre") and self.in_text:
            self.in_text -= 1

    def handle_data(self, data):
        if self.in_text:
            self.texts[-1] += data


def run(command, cwd=None):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, cwd=cwd)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(command)}: exit {result.returncode}\n{result.stderr}")
    return result.stdout


failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what)
    if not condition:
        failures.append(what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qklog", required=True)
    parser.add_argument("--folder", required=True, help="the Log folder the DLL wrote")
    parser.add_argument("--out", required=True, help="where report.html and report.png are kept")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--picture", help="only load the page cleanly and keep its top as this PNG "
                                          "(the README's picture, from the demo's folder)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    page = os.path.abspath(os.path.join(args.out, "report.html"))
    if args.picture:
        # The page is titled with the path given: for the picture, the folder's
        # own name, as a user beside it would give it, not the build's path.
        folder = os.path.abspath(args.folder)
        run([os.path.abspath(args.qklog), "report", "-o", page, os.path.basename(folder)],
            cwd=os.path.dirname(folder))
    else:
        run([args.qklog, "report", "-o", page, args.folder])

    profile = tempfile.mkdtemp(prefix="qklog-report-chromium-")
    browser = Browser(args.chromium, profile)
    try:
        # The harness sees a request and a console error where there are some.
        control = os.path.join(profile, "control.html")
        with open(control, "w") as f:
            f.write("<!DOCTYPE html><img src=\"http://127.0.0.1:9/x.png\">"
                    "<script>console.error('control')</script>")
        seen = Load(browser, "file://" + control)
        check(any(url.startswith("http://127.0.0.1:9/") for url in seen.requests),
              "the harness sees a page's request")
        check(any("control" in error for error in seen.errors), "the harness sees a console error")

        load = Load(browser, "file://" + os.path.abspath(page))
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)

    with open(os.path.join(args.out, "report.png"), "wb") as f:
        f.write(load.screenshot)
    size = os.path.getsize(page)
    print(f"page {size} bytes; load to load event {load.seconds:.3f} s "
          f"(navigation to loadEventEnd {load.layout_ms:.0f} ms); screenshot {args.out}/report.png")

    page_url = "file://" + os.path.abspath(page)
    check(load.requests == [page_url], "no request but the page itself: " + json.dumps(load.requests))
    check(load.errors == [], "no console error: " + json.dumps(load.errors))
    check(load.scripts == 0, "no script element in the page")
    if args.picture:
        with open(args.picture, "wb") as f:
            f.write(load.top)
        print(f"picture {args.picture}: {len(load.top)} bytes")
        return 1 if failures else 0

    marks = Marks()
    marks.feed(load.dom)
    logs = marks.logs
    siblings = [name for name in logs if name != "Log.txt"]
    check("Log.txt" in logs and len(siblings) == 1, "two logs, Log.txt and a pid sibling: " + ", ".join(logs))
    for name, log in logs.items():
        stats = json.loads(run([args.qklog, "log", "stats", "--json", "--name", name, args.folder]))
        a = log["attrs"]
        check(int(a["data-records"]) == stats["records"], f"{name}: records {a['data-records']}")
        check(int(a["data-rotations"]) == len(stats["rotations"]), f"{name}: rotations {a['data-rotations']}")
        check(log["threads"] == [(t["thread"], t["records"]) for t in stats["threads"]],
              f"{name}: records per thread {log['threads']}")
        check(log["flood"] == [f["count"] for f in stats["flood"]] and log["flood"][:1] == [stats["flood"][0]["count"]],
              f"{name}: flood counts, top {log['flood'][:1]}")
    log = logs.get("Log.txt", {"attrs": {}})
    check(int(log["attrs"].get("data-rotations", 0)) >= 1, "Log.txt rotated")
    stats = json.loads(run([args.qklog, "log", "stats", "--json", "--name", "Log.txt", args.folder]))
    check(stats["memory_lines"] >= 1 and "class=\"memory\"" in load.dom, "memory status lines drawn")

    dumps = sorted(glob.glob(os.path.join(args.folder, "*.dmp")))
    check(len(dumps) == 1 and len(marks.faults) == 1, "one dump, one fault shown")
    if dumps and marks.faults:
        shown = json.loads(run([args.qklog, "dump", "show", "--json", dumps[0]]))
        thread = shown["threads"][shown["crash_info"]["crashing_thread"]]["thread_id"]
        check(marks.faults[0].get("data-fault-thread") == str(thread), f"the fault's thread {thread}")
        records = "\n".join(shown["log"]["thread_records"]) + "\n"
        check(records in marks.texts, "the faulting thread's last records")

    # In the flood table, its digit masked.
    check(any("<script>alert(#)</script> & \"quotes\" 'apostrophes'" in text for text in marks.texts),
          "a record that is markup shows as text")
    check(any("second line\nthird line" in text for text in marks.texts), "a record over lines stays whole")
    check(any("\U0001F600" in text for text in marks.texts), "non-BMP text passes whole")
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
