#!/usr/bin/env python3
"""Writers of one log killed with SIGKILL during rotations, under Wine.

Two writers (log_kill_writer.exe) share the process log beside one QK_Log.dll
copy: one holds Log.txt, the other its pid sibling. Each is killed with
SIGKILL a few times, at random moments around and inside its rotations, and
restarted at once; then two writers run clean to the end. log_kill_check.exe
then reads the folder: whole records only, none twice, no hole in any
thread's numbering, every record of the clean runs. Each life of a writer
writes a little more than one rotation's worth, so that no log reaches ten
archives (the ten-archive rule would delete records the check looks for).
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

LIMIT = 5242880
RECORDS = 1100  # per thread and life: about 6.8 MB, one rotation


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Writer:
    def __init__(self, args, folder, tag, wait):
        self.tag = tag
        command = [args.wine, args.writer, windows_path(folder), tag, str(RECORDS)]
        self.process = subprocess.Popen(command + (["wait"] if wait else []),
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True)
        line = self.process.stdout.readline().strip()
        if not line.startswith("holds="):
            raise SystemExit("writer %s did not start: %r (exit %s)"
                             % (tag, line, self.process.wait(timeout=60)))
        self.holds = line[len("holds="):]
        self.written = threading.Event()
        threading.Thread(target=self._watch, daemon=True).start()

    def _watch(self):
        for line in self.process.stdout:
            if line.strip() == "written":
                self.written.set()

    def kill(self):
        os.kill(self.process.pid, signal.SIGKILL)
        self.process.wait()


def sizes(log_folder):
    found = {}
    for name in os.listdir(log_folder):
        try:
            found[name] = os.stat(os.path.join(log_folder, name)).st_size
        except FileNotFoundError:
            pass
    return found


def wait_for_copy(log_folder, live, patience=0.5):
    """Spins until an archive of `live` has grown since first seen (a copy
    into it is under way: it is written a megabyte at a time); the archive is
    named after the second the copy starts in."""
    seen = {}
    start = time.time()
    while time.time() - start < patience:
        now = time.time()
        for second in (now, now + 1):
            name = time.strftime("%Y_%m_%d_%H_%M_%S_", time.localtime(second)) + live
            try:
                size = os.stat(os.path.join(log_folder, name)).st_size
            except FileNotFoundError:
                size = None
            if name not in seen:
                seen[name] = size or 0
            elif size is not None and size > seen[name]:
                return True
    return False


def owner_of(name, holds):
    """The live file an archive or a live file belongs to."""
    live = name[20:] if len(name) > 20 and name[:4].isdigit() and name[19] == "_" else name
    return live if live in holds else None


def run(args):
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="qklog-kill-")
    try:
        shutil.copy(args.dll, os.path.join(work, "QK_Log.dll"))
        log_folder = os.path.join(work, "Log")
        serial = 0

        def start(prefix="k"):
            nonlocal serial
            serial += 1
            return Writer(args, work, "%s%d" % (prefix, serial), prefix == "k")

        writers = [start(), start()]
        kills = {0: args.kills, 1: args.kills}
        killed_in_copy = 0
        deadline = time.time() + args.timeout
        last = sizes(log_folder)
        armed = {}  # writer index -> moment to kill it
        while any(kills.values()):
            if time.time() > deadline:
                raise SystemExit("the writers did not reach their kills in time")
            time.sleep(0.002)
            now = sizes(log_folder)
            holds = {w.holds: i for i, w in enumerate(writers)}
            for name, size in now.items():
                live = owner_of(name, holds)
                if live is None:
                    continue
                i = holds[live]
                if kills[i] == 0 or i in armed:
                    continue
                # An archive that appeared or grew since the last look: a copy
                # into it is under way (or just done).
                copying = name != live and last.get(name) != size
                if copying and rng.random() < 0.7:
                    writers[i].kill()  # inside the copy into the archive
                    armed[i] = time.time()  # restarted below
                    killed_in_copy += 1
                elif name == live and size > LIMIT - 48 * 1024:
                    if rng.random() < 0.6 and wait_for_copy(log_folder, live):
                        writers[i].kill()  # inside the copy into the archive
                        armed[i] = time.time()  # restarted below
                        killed_in_copy += 1
                    else:
                        armed[i] = time.time() + rng.uniform(0, 0.08)
            for i, writer in enumerate(writers):
                # Past its rotation without a kill: at some moment now.
                if kills[i] and i not in armed and writer.written.is_set():
                    armed[i] = time.time() + rng.uniform(0, 0.05)
            last = sizes(log_folder)
            for i, moment in list(armed.items()):
                if time.time() >= moment:
                    if writers[i].process.poll() is None:
                        writers[i].kill()
                    kills[i] -= 1
                    del armed[i]
                    writers[i] = start()
        for writer in writers:
            writer.kill()
        clean = [start("c"), start("c")]
        for writer in clean:
            if writer.process.wait(timeout=args.timeout) != 0:
                raise SystemExit("a clean writer failed")
        print("kills: %d each, %d of them seen inside a copy into an archive"
              % (args.kills, killed_in_copy))
        checked = subprocess.run(
            [args.wine, args.checker, windows_path(log_folder), str(RECORDS)]
            + [w.tag for w in clean], stdout=subprocess.PIPE, text=True)
        print(checked.stdout, end="")
        return checked.returncode
    finally:
        if args.keep:
            print("left in", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--writer", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--dll", required=True)
    parser.add_argument("--kills", type=int, default=6)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--timeout", type=float, default=240)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    sys.exit(run(args))


if __name__ == "__main__":
    main()
