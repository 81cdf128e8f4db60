#!/usr/bin/env python3
"""Binds the standard set's replays to a newly built stages/std.qvl.

A replay names the CRC-32 of the whole stage file, so changing any one stage makes every
replay of the set stale, although a replay that starts at stage N plays nothing but stage N.
After changing stages, rebuild the set and run

    python3 assets/stages/restamp-replays.py build/release/stages/std.qvl

which writes the new CRC-32 into every replay under assets/stages/std/replays/ and leaves the
polls alone. The replays of the stages that were changed must then be made again (the test
command's replay check says which no longer clear).
"""

import pathlib
import re
import sys
import zlib


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: restamp-replays.py STAGESET.qvl", file=sys.stderr)
        return 2
    stage_file = pathlib.Path(sys.argv[1])
    crc = zlib.crc32(stage_file.read_bytes()) & 0xFFFFFFFF
    replays = pathlib.Path(__file__).resolve().parent / "std" / "replays"
    changed = 0
    for path in sorted(replays.glob("*.qvr")):
        text = path.read_text(encoding="utf-8")
        new, count = re.subn(r"(?m)^stage-crc32: *[0-9A-Fa-f]{8}[ \t]*$",
                             f"stage-crc32: {crc:08X}", text, count=1)
        if count != 1:
            print(f"{path}: no stage-crc32 line", file=sys.stderr)
            return 1
        if new != text:
            path.write_text(new, encoding="utf-8")
            changed += 1
    print(f"{changed} replay(s) now name {stage_file.name} with CRC-32 {crc:08X}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
