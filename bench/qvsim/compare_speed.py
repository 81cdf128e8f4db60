#!/usr/bin/env python3
"""How much faster one qvsim build plays the standard stages' ticks than another, in one run.

Usage: compare_speed.py QVSIM_OLD QVSIM_NEW [--source DIR] [--build DIR] [--runs N]

Plays every committed replay of the standard set (assets/stages/std/replays/*.qvr, against
BUILD/stages/std.qvl) with --timing, the two builds in turns (old first on even rounds, new first
on odd ones), N times each (default 5). qvsim times the ticks alone (with the state digest every
100 ticks, as by default), not the start-up. Prints, per stage, the median time per tick of each
build and old / new; then the same for all stages together (the sum of the medians over the
sum of the ticks)."""
import argparse
import glob
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def seconds(qvsim, std, replay):
    p = subprocess.run([qvsim, 'run', std, '--replay', replay, '--timing', '--quiet'],
                       capture_output=True, text=True)
    if p.returncode != 0:
        sys.exit('%s on %s: exit %d\n%s' % (qvsim, replay, p.returncode, p.stderr))
    r = json.loads(p.stdout)
    return r['seconds'], r['ticks']


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('old')
    ap.add_argument('new')
    ap.add_argument('--source', default=os.path.normpath(os.path.join(HERE, '..', '..')))
    ap.add_argument('--build', default=None, help='default: SOURCE/build/release')
    ap.add_argument('--runs', type=int, default=5)
    o = ap.parse_args()
    build = o.build or os.path.join(o.source, 'build', 'release')
    std = os.path.join(build, 'stages', 'std.qvl')
    replays = sorted(glob.glob(os.path.join(o.source, 'assets', 'stages', 'std', 'replays',
                                            '*.qvr')))
    if not replays:
        sys.exit('no replays')
    total = {'old': 0.0, 'new': 0.0}
    all_ticks = 0
    print('%-12s %8s %12s %12s %7s' % ('replay', 'ticks', 'old us/tick', 'new us/tick', 'ratio'))
    for replay in replays:
        t = {'old': [], 'new': []}
        ticks = 0
        for i in range(o.runs):
            for which in (('old', 'new') if i % 2 == 0 else ('new', 'old')):
                s, ticks = seconds(getattr(o, which), std, replay)
                t[which].append(s)
        old, new = statistics.median(t['old']), statistics.median(t['new'])
        total['old'] += old
        total['new'] += new
        all_ticks += ticks
        print('%-12s %8d %12.2f %12.2f %6.2fx' % (os.path.basename(replay), ticks,
                                                  old / ticks * 1e6, new / ticks * 1e6, old / new))
    print('%-12s %8d %12.2f %12.2f %6.2fx' % ('all', all_ticks, total['old'] / all_ticks * 1e6,
                                              total['new'] / all_ticks * 1e6,
                                              total['old'] / total['new']))


if __name__ == '__main__':
    main()
