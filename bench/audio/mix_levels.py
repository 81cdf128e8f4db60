#!/usr/bin/python3
"""Levels of the game's sound over replays of the busiest stages: peak, RMS and clipped samples
of the mix, of the music alone and of the effects alone.

Each replay is played by the real program in its window (under Xvfb) with SDL's disk audio
driver, three times side by side: with music and effects, with music only (effects switched off
in the settings) and with effects only (music set to none). What the driver wrote from the
stage's start to the replay's end is measured; the last standard stage goes on into the ending
(its fireworks) for --ending seconds more.

    mix_levels.py [--replay FILE ...] [--program EXE] [--ending S] BUILD_DIR

Fails (exit status 1) when any sample of the mix is clipped (at full scale) or when the music's
RMS over a stage is more than 12 dB below the effects'.
"""

import argparse
import array
import math
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "startup"))
import xsession  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPLAYS = os.path.join(HERE, "..", "..", "assets", "stages", "std", "replays")
# The stages with the most effects sounding at once (the loudest sums and the most samples at
# full scale before the mix had headroom), the last one leading into the ending's fireworks.
DEFAULT_REPLAYS = ["std-11.qvr", "std-12.qvr", "std-22.qvr", "std-24.qvr"]
FULL_SCALE = 32767
MUSIC_BELOW_EFFECTS_DB = 12.0

KINDS = {
    "mix": "SoundEnable=1\nBGMType=1\n",
    "music": "SoundEnable=0\nBGMType=1\n",
    "effects": "SoundEnable=1\nBGMType=0\n",
}


def run(program, replay, kind, ending_s, results):
    with xsession.XSession() as session:
        settings = session.path("config/quillorvane/settings.ini")
        os.makedirs(os.path.dirname(settings))
        with open(settings, "w") as f:
            f.write("[Settings]\n" + KINDS[kind])
        audio = session.path("audio.raw")
        env = session.env(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio,
                          QUILLORVANE_TRACE="1")
        proc = subprocess.Popen([program, "--replay", replay], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, start_new_session=True)
        marks = {}
        lines = []

        def size():
            return os.path.getsize(audio) if os.path.exists(audio) else 0

        def reader():
            for raw in proc.stdout:
                line = raw.decode("utf-8", "replace").rstrip("\n")
                lines.append(line)
                for key, prefix in (("start", "event: EV_START"), ("end", "replay: ended"),
                                    ("ending", "scene: CEndingScene")):
                    if line.startswith(prefix) and key not in marks:
                        marks[key] = (time.monotonic(), size())

        t = threading.Thread(target=reader, daemon=True)
        t.start()
        deadline = time.monotonic() + 600
        while time.monotonic() < deadline and proc.poll() is None:
            if "end" in marks:
                last = max(marks.values())[0]
                # Past the replay's end the stage's clear and, for the last stage, the ending
                # play on by themselves.
                wait = ending_s if "ending" in marks else 4.0
                if time.monotonic() > last + wait:
                    break
            time.sleep(0.1)
        stop_at = size()
        os.killpg(proc.pid, 15)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, 9)
            proc.wait()
        t.join(5)
        if "start" not in marks or "end" not in marks:
            raise RuntimeError("%s (%s) did not play to its end:\n%s" % (
                replay, kind, "\n".join(lines[-40:])))
        with open(audio, "rb") as f:
            f.seek(marks["start"][1] // 4 * 4)
            raw = f.read(stop_at - marks["start"][1] // 4 * 4)
        results[kind] = measure(raw)
        results[kind]["soundfont"] = not any("soundfont" in l for l in lines)


def measure(raw):
    samples = array.array("h")
    samples.frombytes(raw[:len(raw) // 4 * 4])
    n = len(samples)
    peak = max((abs(s) for s in samples), default=0)
    square = sum(s * s for s in samples)
    rms = math.sqrt(square / n) if n else 0.0
    clipped = sum(1 for s in samples if s >= FULL_SCALE or s <= -FULL_SCALE)
    return {"seconds": n / 2 / 44100.0, "peak": peak, "rms": rms, "clipped": clipped,
            "samples": n}


def db(value):
    return 20 * math.log10(value / FULL_SCALE) if value > 0 else float("-inf")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--replay", action="append", help="a replay of the standard set")
    parser.add_argument("--program", help="the executable (default: BUILD_DIR/quillorvane)")
    parser.add_argument("--ending", type=float, default=20.0,
                        help="seconds of the ending measured after the last stage")
    args = parser.parse_args()
    program = args.program or os.path.join(os.path.abspath(args.build_dir), "quillorvane")
    replays = args.replay or [os.path.join(REPLAYS, r) for r in DEFAULT_REPLAYS]
    failed = False
    for replay in replays:
        results = {}
        threads = [threading.Thread(target=run, args=(program, os.path.abspath(replay), kind,
                                                      args.ending, results))
                   for kind in KINDS]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if len(results) != len(KINDS):
            print("%s: a run failed" % replay)
            failed = True
            continue
        print(os.path.basename(replay))
        for kind in KINDS:
            r = results[kind]
            print("  %-7s %5.1f s  peak %5d (%6.1f dBFS)  RMS %7.1f (%6.1f dBFS)  clipped %d "
                  "(%.4f %%)%s" % (kind, r["seconds"], r["peak"], db(r["peak"]), r["rms"],
                                   db(r["rms"]), r["clipped"],
                                   100.0 * r["clipped"] / max(r["samples"], 1),
                                   "" if r["soundfont"] else "  NO SOUNDFONT"))
        below = db(results["effects"]["rms"]) - db(results["music"]["rms"])
        print("  music RMS %.1f dB %s the effects'" % (abs(below),
                                                        "below" if below > 0 else "above"))
        failed |= results["mix"]["clipped"] > 0 or below > MUSIC_BELOW_EFFECTS_DB
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
