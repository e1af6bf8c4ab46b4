#!/usr/bin/env python3
"""Builds the triage tests' inbox: uploads as users send them (folders and
zips), from the fault host runs under Wine, and damaged uploads.

The hosts write no banner; each upload's Log.txt gets the banner the dump
tests' "report" run wrote (the DLL's own text), as QKLogInit writes it with
its banner on: after the byte-order mark, before the start record. Two
machines are made from it: "A" and "B" differ only in their display adapter,
and every divide-by-zero upload comes from machine B, so that the adapter is
what that group has more often than all crashes.

Writes a manifest (--expected) of what each upload is: its crash kind, host
version, machine, and for the damaged ones that it must be skipped.
"""
import argparse
import json
import pathlib
import shutil
import zipfile

BANNER_HEAD = "-------------------Your System-------------------\r\n"
BANNER_FOOT = "-------------------------------------------------\r\n\r\n"
ADAPTERS = {
    "A": "DisplayCardInfo: adapter[Intel(R) UHD Graphics 630] ,deviceid[16018] \n",
    "B": "DisplayCardInfo: adapter[NVIDIA GeForce GTX 470] ,deviceid[1741] \n",
}


def real_banner(report_log: pathlib.Path) -> str:
    text = (report_log / "Log.txt").read_bytes().decode("utf-16-le")
    start = text.index(BANNER_HEAD)
    end = text.index(BANNER_FOOT, start) + len(BANNER_FOOT)
    return text[start:end]


def machine_banner(banner: str, machine: str) -> str:
    """The real banner with the display adapter lines of `machine`."""
    lines = banner.split("\r\n")
    kept = [l for l in lines if "DisplayCardInfo" not in l and "GetDisplayCardInfo" not in l]
    body = "\r\n".join(kept)
    at = body.index(BANNER_FOOT.rstrip("\r\n"))
    return body[:at] + ADAPTERS[machine] + body[at:]


def copy_log(source: pathlib.Path, target: pathlib.Path, banner):
    shutil.copytree(source, target)
    if banner is None:
        return
    log = target / "Log.txt"
    data = log.read_bytes()
    assert data[:2] == b"\xff\xfe", log
    log.write_bytes(data[:2] + banner.encode("utf-16-le") + data[2:])


def zip_folder(folder: pathlib.Path, archive: pathlib.Path):
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
        for path in sorted(folder.rglob("*")):
            if path.is_file():
                out.write(path, path.relative_to(folder).as_posix())
    shutil.rmtree(folder)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", required=True, type=pathlib.Path)
    parser.add_argument("--fault-dumps", required=True, type=pathlib.Path)
    parser.add_argument("--inbox", required=True, type=pathlib.Path)
    parser.add_argument("--expected", required=True, type=pathlib.Path)
    args = parser.parse_args()

    shutil.rmtree(args.inbox, ignore_errors=True)
    args.inbox.mkdir(parents=True)
    banner = real_banner(args.fault_dumps / "report" / "Log")
    runs, dumps = args.runs, args.fault_dumps
    # name, source Log folder, crash kind, host version, machine (None: the
    # log as written), as a zip
    uploads = [
        ("up01_v1_null", runs / "v1_null_write" / "Log", "access", "1.0.0.1", "A", False),
        ("up02_v2_null", runs / "v2_null_write" / "Log", "access", "2.0.0.7", "A", True),
        ("up03_v1_divide", runs / "v1_divide_by_zero" / "Log", "divide", "1.0.0.1", "B", False),
        ("up04_v2_divide", runs / "v2_divide_by_zero" / "Log", "divide", "2.0.0.7", "B", True),
        ("up05_v2_divide_again", runs / "v2_divide_by_zero" / "Log", "divide", "2.0.0.7", "B", False),
        ("up06_illegal", dumps / "illegal_instruction" / "Log", "illegal", None, "A", False),
        ("up07_unmapped", dumps / "unmapped_read" / "Log", "access", None, "A", True),
        ("up08_report", dumps / "report" / "Log", "access", None, None, False),
        ("up09_v1_null_again", runs / "v1_null_write" / "Log", "access", "1.0.0.1", "A", True),
    ]
    manifest = {"uploads": {}, "skipped": {}}
    for name, source, kind, version, machine, packed in uploads:
        folder = args.inbox / name
        copy_log(source, folder / "Log", machine_banner(banner, machine) if machine else None)
        dump = next(p for p in (folder / "Log").iterdir() if p.suffix == ".dmp")
        upload = name + (".zip" if packed else "")
        manifest["uploads"][upload] = {"kind": kind, "version": version, "machine": machine or "real",
                                       "dump": dump.relative_to(folder).as_posix(),
                                       "time": int.from_bytes(dump.read_bytes()[20:24], "little")}
        if packed:
            zip_folder(folder, args.inbox / upload)

    # Damaged uploads: each must be named and passed over.
    (args.inbox / "up10_notes.txt").write_text("not an upload\n")
    manifest["skipped"]["up10_notes.txt"] = "neither a folder nor a zip"
    (args.inbox / "up11_damaged.zip").write_bytes(b"PK\x03\x04" + bytes(range(256)) * 4)
    manifest["skipped"]["up11_damaged.zip"] = "damaged zip"
    with zipfile.ZipFile(args.inbox / "up12_climbing.zip", "w") as out:
        out.writestr("Log/Log.txt", b"\xff\xfe")
        out.writestr("../outside.dmp", b"MDMP")
    manifest["skipped"]["up12_climbing.zip"] = "climbing out"
    cut = args.inbox / "up13_cut_dump"
    copy_log(runs / "v1_null_write" / "Log", cut / "Log", machine_banner(banner, "A"))
    dump = next(p for p in (cut / "Log").iterdir() if p.suffix == ".dmp")
    dump.write_bytes(dump.read_bytes()[:4096])
    manifest["skipped"]["up13_cut_dump"] = "damaged dump"
    args.expected.write_text(json.dumps(manifest, indent=1))


if __name__ == "__main__":
    main()
