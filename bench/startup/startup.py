#!/usr/bin/python3
"""Start-up time of the game against a bare wx frame, in the same X session, taking turns.

For each run xlaunch times, from just before the exec, the mapping of the main window and the
first presented frame (the first update that changes what the mapped window shows); the game is
started on the standard stage set, the bare frame (wxbare, a 640 x 480 client painted once) as
the anchor of what any wx program of this size costs. Both are ended at their first frame.

    startup.py [--runs N] [--program EXE] [--audio-driver NAME] BUILD_DIR

Reports each run and the medians, and the ratio of the medians of exec -> first presented frame.
The first run of a session is a warm-up (it builds the colour-table cache) and is not counted.
With SDL's disk driver (the default) the audio device is really opened, as on a machine with
sound.
"""

import argparse
import os
import re
import subprocess
import sys

import xsession

GOAL = 1.3


def xlaunch(probes, env, command):
    out = subprocess.run([probes["xlaunch"], "-P", "-k", "0", "-t", "30", "--"] + command,
                         env=env, capture_output=True, text=True).stdout
    values = dict(re.findall(r"(\w+)=(-?[\d.]+)", out))
    m, p = float(values.get("map_ms", -1)), float(values.get("present_ms", -1))
    if m < 0 or p < 0:
        raise RuntimeError("no frame from %s: %s" % (command[0], out))
    return m, p


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--program", action="append",
                        help="a game executable to measure (default: BUILD_DIR/quillorvane); "
                             "given more than once, the programs take turns")
    parser.add_argument("--audio-driver", default="disk")
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)
    programs = args.program or [os.path.join(build, "quillorvane")]

    with xsession.XSession() as session:
        probes = xsession.build_probes(os.path.join(build, "bench", "startup-probes"))
        env = session.env(SDL_AUDIODRIVER=args.audio_driver,
                          SDL_DISKAUDIOFILE=session.path("audio.raw"),
                          # The bare frame exits after its first paint; it stays a moment so
                          # that the probe sees the paint before the window goes.
                          WXBARE_LINGER_MS="300")
        xlaunch(probes, env, [programs[0]])  # warm-up: colour-table cache, file caches
        xlaunch(probes, env, [probes["wxbare"]])
        runs = {p: [] for p in programs + [probes["wxbare"]]}
        for i in range(args.runs):
            for p in runs:
                m, f = xlaunch(probes, env, [p])
                runs[p].append((m, f))
                print("run %d %s: mapped %.1f ms, first frame %.1f ms" % (i + 1, p, m, f))
        bare = xsession.median(f for _, f in runs[probes["wxbare"]])
        print("wxbare: median mapped %.1f ms, first frame %.1f ms" % (
            xsession.median(m for m, _ in runs[probes["wxbare"]]), bare))
        failed = False
        for p in programs:
            frame = xsession.median(f for _, f in runs[p])
            ratio = frame / bare
            print("%s: median mapped %.1f ms, first frame %.1f ms: %.2fx the bare frame "
                  "(goal %.1fx)" % (p, xsession.median(m for m, _ in runs[p]), frame, ratio,
                                    GOAL))
            failed |= ratio > GOAL
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
