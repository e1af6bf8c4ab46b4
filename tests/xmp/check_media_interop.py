"""Tags real ASF media made by ffmpeg and checks them with other programs.

For each file (a WMV with video and audio, which ffmpeg ends with a simple
index object; the same WMV without its index; a WMA, which has none):
- the tag tool stores one packet with InjectAsfXmp;
- the XMP object sits where the first index object was, or at the very end;
- ffmpeg decodes the same frames as before (framemd5 of every stream);
- exiftool reads back the duration and the alpha fields, with no warning,
  not even when asked to validate.

Usage: check_media_interop.py <asf_tag_tool program>
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import uuid

XMP_GUID = uuid.UUID("BE7ACFCB-97A9-42E8-9C71-999491E3AFAC").bytes_le
INDEX_GUIDS = {uuid.UUID(g).bytes_le for g in (
    "33000890-E5B1-11CF-89F4-00A0C90349CB", "D6E229D3-35DA-11D1-9034-00A0C90349BE",
    "FEB103F8-12AD-4C64-840F-2A1D2F7AD48C", "3CB73FD0-0C4A-4803-953D-EDF7B6228F0C")}

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True).stdout


def objects(path):
    """Top-level objects as (offset, GUID bytes, size)."""
    data = open(path, "rb").read()
    found, at = [], 0
    while at + 24 <= len(data):
        size = struct.unpack_from("<Q", data, at + 16)[0]
        found.append((at, data[at:at + 16], size))
        if size < 24:
            break
        at += size
    return found


def frames(path):
    return run("ffmpeg", "-v", "error", "-i", path, "-map", "0", "-f", "framemd5", "-")


def make_media(folder):
    tone = ["-f", "lavfi", "-i", "sine=frequency=440:duration=1"]
    video = ["-f", "lavfi", "-i", "testsrc=duration=1:size=64x48:rate=10"]
    wmv, wma = os.path.join(folder, "clip.wmv"), os.path.join(folder, "tone.wma")
    run("ffmpeg", "-v", "error", *video, *tone, "-c:v", "wmv2", "-c:a", "wmav2", "-b:a", "32k", wmv)
    run("ffmpeg", "-v", "error", *tone, "-c:a", "wmav2", "-b:a", "32k", wma)
    # The same video as a writer leaves it that never wrote the index.
    cut = os.path.join(folder, "clip-no-index.wmv")
    first_index = [o for o in objects(wmv) if o[1] in INDEX_GUIDS][0][0]
    with open(wmv, "rb") as source, open(cut, "wb") as target:
        target.write(source.read(first_index))
    return [(wmv, True), (cut, False), (wma, False)]


def check_file(tool, path, has_index):
    name = os.path.basename(path)
    before = objects(path)
    expect(any(o[1] in INDEX_GUIDS for o in before) == has_index, f"{name}: index as made")
    size_before = os.path.getsize(path)
    frames_before = frames(path)

    packet_size = int(run(tool, path))
    expect(os.path.getsize(path) == size_before + packet_size + 24, f"{name}: grew by one object")
    after = objects(path)
    xmp = [o for o in after if o[1] == XMP_GUID]
    expect(len(xmp) == 1, f"{name}: one XMP object")
    if xmp:
        index_at = [o[0] for o in before if o[1] in INDEX_GUIDS]
        expect(xmp[0][0] == (index_at[0] if index_at else size_before),
               f"{name}: XMP object before the first index, or at the end")
    expect(frames(path) == frames_before, f"{name}: ffmpeg decodes the same frames")

    tags = json.loads(run("exiftool", "-j", "-a", "-G1", "-n", path))[0]
    # Validation adds the warnings exiftool keeps to itself otherwise (such as
    # an undefined namespace); -n counts them as "errors warnings minor".
    checked = json.loads(run("exiftool", "-j", "-a", "-G1", "-n", "-validate", "-warning", path))[0]
    warnings = {k: v for k, v in {**tags, **checked}.items() if "Warning" in k}
    expect(not warnings and checked.get("ExifTool:Validate") == "0 0 0",
           f"{name}: exiftool warns: {warnings}, validation {checked.get('ExifTool:Validate')!r}")
    wanted = {
        "XMP-xmpDM:DurationValue": 48,
        "XMP-xmpDM:VideoAlphaMode": "straight",
        "XMP-xmpDM:VideoAlphaPremultipleColorMode": "RGB",
        "XMP-xmpDM:VideoAlphaPremultipleColorRed": 255,
        "XMP-xmpDM:VideoAlphaPremultipleColorGreen": 128,
        "XMP-xmpDM:VideoAlphaPremultipleColorBlue": 0,
        "XMP-xmpDM:VideoAlphaPremultipleColorType": "PROCESS",
        "XMP-qk:Signature": "QK-MediaCoreFramework-XMP-v1",
    }
    for key, value in wanted.items():
        expect(tags.get(key) == value, f"{name}: exiftool {key} = {tags.get(key)!r}, want {value!r}")
    scale = tags.get("XMP-xmpDM:DurationScale")
    expect(isinstance(scale, (int, float)) and abs(scale - 1 / 48) < 1e-9,
           f"{name}: exiftool DurationScale = {scale!r}, want 1/48")


def main():
    for program in ("ffmpeg", "exiftool"):
        if shutil.which(program) is None:
            print(f"{program} is missing: run scripts/setup.sh")
            return 1
    tool = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="qklog-media-") as folder:
        media = make_media(folder)
        for path, has_index in media:
            check_file(tool, path, has_index)
    print(f"{len(media)} files, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
