#!/usr/bin/env python3
"""Writers of one log killed with SIGKILL during rotations, under Wine.

Two writers (log_kill_writer.exe) share the process log beside one QK_Log.dll
copy: one holds Log.txt, the other its pid sibling. Each is killed with
SIGKILL a few times, at random moments around and inside its rotations, and
restarted at once; then both are killed once more and two writers run clean to
the end. log_kill_check.exe then reads the folder: whole records only, none
twice, no hole in any thread's numbering, every record of the clean runs.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LIMIT = 5242880
CLEAN_RECORDS = 2500  # per thread: each clean writer rotates several times


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Writer:
    def __init__(self, args, folder, tag, count=0):
        self.tag = tag
        self.process = subprocess.Popen(
            [args.wine, args.writer, windows_path(folder), tag, str(count)],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline().strip()
        if not line.startswith("holds="):
            raise SystemExit("writer %s did not start: %r (exit %s)"
                             % (tag, line, self.process.poll()))
        self.holds = line[len("holds="):]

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

        def start(count=0, prefix="k"):
            nonlocal serial
            serial += 1
            return Writer(args, work, "%s%d" % (prefix, serial), count)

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
                growing_archive = name != live and last.get(name, -1) not in (-1, size)
                if growing_archive and rng.random() < 0.6:
                    armed[i] = time.time()  # inside the copy into the archive
                    killed_in_copy += 1
                elif name == live and size > LIMIT - 64 * 1024:
                    armed[i] = time.time() + rng.uniform(0, 0.08)
            last = now
            for i, moment in list(armed.items()):
                if time.time() >= moment:
                    writers[i].kill()
                    kills[i] -= 1
                    del armed[i]
                    writers[i] = start()
        for writer in writers:
            writer.kill()
        clean = [start(CLEAN_RECORDS, "c"), start(CLEAN_RECORDS, "c")]
        for writer in clean:
            if writer.process.wait(timeout=args.timeout) != 0:
                raise SystemExit("a clean writer failed")
        print("kills: %d each, %d of them seen inside a copy into an archive"
              % (args.kills, killed_in_copy))
        checked = subprocess.run(
            [args.wine, args.checker, windows_path(log_folder), str(CLEAN_RECORDS)]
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
    parser.add_argument("--kills", type=int, default=4)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--timeout", type=float, default=240)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    sys.exit(run(args))


if __name__ == "__main__":
    main()
