#!/usr/bin/env python3
"""QK_Log.dll holds none of the reading side: no global symbol that an object
of readers/ defines is in the DLL's symbol table (kept in QK_Log.dll.debug).
As a check of the check, every global symbol of the library's own objects
must be found there. Prints the DLL's size.

usage: check_no_readers.py --nm NM --debug QK_Log.dll.debug --dll QK_Log.dll
           --core OBJ|OBJ... --readers OBJ|OBJ...
Objects of --readers compiled from sources outside readers/ (the portable
pieces a reader library shares with the DLL; their object paths pass through
"__") are left out.
"""

import argparse
import os
import re
import subprocess
import sys

# Entities of the standard library (std::, __gnu_cxx::) that an object
# instantiates, and MinGW's pointers to data of other modules (.refptr.*): the
# DLL may define the same from its own code or the runtime.
SHARED_BY_ANY = re.compile(r"^(?:\.refptr\.|_Z(?:Z|GVZ|T[VIS])?N?K?(?:St|S[abiosd]|9__gnu_cxx))")


def defined_globals(nm, files):
    """{symbol: file} for the global symbols the files define."""
    result = subprocess.run([nm, "-g", "--defined-only"] + files, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"{nm} failed: {result.stderr}")
    symbols, current = {}, files[0] if len(files) == 1 else None
    for line in result.stdout.splitlines():
        if line.endswith(":") and not line.startswith(" "):
            current = line[:-1]
            continue
        fields = line.split()
        if len(fields) == 3:
            symbols[fields[2]] = current
    return symbols


def main():
    parser = argparse.ArgumentParser()
    for option in ("--nm", "--debug", "--dll", "--core", "--readers"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    core = [o for o in args.core.split("|") if o]
    readers = [o for o in args.readers.split("|") if o and "/__/" not in o.replace(os.sep, "/")]
    if not core or not readers:
        sys.exit("no objects given")

    in_dll = defined_globals(args.nm, [args.debug])
    print(f"QK_Log.dll: {os.path.getsize(args.dll)} bytes; its symbol table: {len(in_dll)} global symbols")

    core_symbols = defined_globals(args.nm, core)
    missing = sorted(s for s in core_symbols if s not in in_dll)
    if not core_symbols or missing:
        print(f"FAIL: {len(missing)} of the {len(core_symbols)} symbols of the library's objects are not "
              f"found in {args.debug}, e.g. {missing[:5]}")
        return 1

    # A symbol that the library's own objects define too (an inline function
    # of a header both use) is no sign of a reader inside.
    reader_symbols = {s: f for s, f in defined_globals(args.nm, readers).items()
                      if s not in core_symbols and not SHARED_BY_ANY.match(s)}
    inside = sorted((f, s) for s, f in reader_symbols.items() if s in in_dll)
    print(f"{len(reader_symbols)} symbols of {len(readers)} reader objects, "
          f"{len(core_symbols)} of {len(core)} library objects checked")
    if not reader_symbols:
        print("FAIL: the reader objects define no symbol")
        return 1
    for obj, symbol in inside:
        print(f"FAIL: {symbol} of {os.path.basename(obj)} is inside the DLL")
    return 1 if inside else 0


if __name__ == "__main__":
    sys.exit(main())
