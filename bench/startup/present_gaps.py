#!/usr/bin/python3
"""Gaps between presented frames from the first frame to the first play tick.

The game is started on the standard stage set with SDL's disk audio driver (so the device is
really opened and the General MIDI soundfont really loaded) and a replay that waits through the
title's intro, lets the title music start with the menu and presses fire. An X probe writes down
every update of the window and every trace line on one clock; this script reports, per run, the
longest gap between two updates from the first drawn frame (the title scene's) to the first
frame of the play field, and the longest gap around the moment the title music is asked for.

    present_gaps.py [--runs N] [--program EXE] BUILD_DIR

BUILD_DIR is a release build (its quillorvane and stages/std.qvl); --program runs another
executable on the same data (an older build, say) for a comparison in the same session. The
first run of a session is a warm-up (it builds the colour-table cache) and is not counted.
"""

import argparse
import os
import subprocess
import sys
import zlib

import xsession

# Polls from the title's start: the intro lasts 232 ticks and the menu takes no input for 10
# ticks after it; fire well after that, then some play.
REPLAY = """quillorvane-replay 1
stage-file: "std.qvl"
stage-crc32: %08X
start: title
polls:
300 .
1 F+
300 .
end
"""

# Any gap longer than this is a visible hitch (two frames dropped at 100 frames per second).
LIMIT_MS = 20.0


def presents(events):
    """The times of window updates, damage events less than half a millisecond apart taken
    as one."""
    times = []
    for kind, t, _ in events:
        if kind == "damage" and (not times or t - times[-1] > 0.5):
            times.append(t)
    return times


def first_line(events, text):
    for kind, t, rest in events:
        if kind == "line" and rest == text:
            return t
    return None


def parse(output):
    events = []
    for raw in output.splitlines():
        kind, _, rest = raw.partition(" ")
        t, _, rest = rest.partition(" ")
        try:
            events.append((kind, float(t), rest))
        except ValueError:
            pass
    return events


def one_run(session, probes, program, replay, audio):
    env = session.env(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio, QUILLORVANE_TRACE="1")
    out = subprocess.run(
        [probes["xpresents"], "-t", "40", "-u", "scene: CPlayField", "-a", "300", "--",
         program, "--replay", replay], env=env, capture_output=True, text=True).stdout
    events = parse(out)
    title = first_line(events, "scene: CTitleScene")
    music = first_line(events, "music: play 2")
    play = first_line(events, "scene: CPlayField")
    if title is None or music is None or play is None:
        raise RuntimeError("the run did not reach the play field:\n" + out[-3000:])
    times = presents(events)
    start = next(t for t in times if t > title)
    end = next(t for t in times if t > play)
    window = [t for t in times if start <= t <= end]
    gaps = [(b - a, a) for a, b in zip(window, window[1:])]
    worst, at = max(gaps)
    near_music = [g for g, a in gaps if music - 100 <= a <= music + 300]
    lines = [rest for kind, _, rest in events if kind == "line"]
    return {
        "first_frame_ms": start,
        "music_ms": music,
        "play_ms": play,
        "frames": len(window),
        "worst_gap_ms": worst,
        "worst_gap_after_music_ms": at - music,
        "gap_at_music_ms": max(near_music, default=0.0),
        "gaps_over_limit": sum(1 for g, _ in gaps if g > LIMIT_MS),
        "soundfont": not any("soundfont" in l for l in lines),
        "audio_bytes": os.path.getsize(audio) if os.path.exists(audio) else 0,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--program", action="append",
                        help="an executable to measure (default: BUILD_DIR/quillorvane); given "
                             "more than once, the programs take turns")
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)
    programs = args.program or [os.path.join(build, "quillorvane")]
    with open(os.path.join(build, "stages", "std.qvl"), "rb") as f:
        crc = zlib.crc32(f.read())

    with xsession.XSession() as session:
        probes = xsession.build_probes(os.path.join(build, "bench", "startup-probes"))
        replay = session.path("title-start.qvr")
        with open(replay, "w") as f:
            f.write(REPLAY % crc)
        audio = session.path("audio.raw")
        one_run(session, probes, programs[0], replay, audio)  # warm-up: colour-table cache
        results = {p: [] for p in programs}
        for i in range(args.runs):
            for p in programs:
                r = one_run(session, probes, p, replay, audio)
                results[p].append(r)
                print("%s run %d: first frame %.0f ms, music %.0f ms, play %.0f ms, %d frames, "
                      "worst gap %.1f ms (%+.0f ms from the music), at the music %.1f ms, "
                      "gaps over %.0f ms: %d%s" % (
                          p, i + 1, r["first_frame_ms"],
                          r["music_ms"], r["play_ms"], r["frames"], r["worst_gap_ms"],
                          r["worst_gap_after_music_ms"], r["gap_at_music_ms"], LIMIT_MS,
                          r["gaps_over_limit"], "" if r["soundfont"] else " (NO SOUNDFONT)"))
        failed = False
        for p in programs:
            rs = results[p]
            worst = xsession.median(r["worst_gap_ms"] for r in rs)
            at_music = xsession.median(r["gap_at_music_ms"] for r in rs)
            print("%s: median of %d runs: worst gap %.1f ms, gap at the music's start %.1f ms, "
                  "largest of all runs %.1f ms" % (
                      p, len(rs), worst, at_music, max(r["worst_gap_ms"] for r in rs)))
            failed |= worst > LIMIT_MS or not all(r["soundfont"] for r in rs)
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
