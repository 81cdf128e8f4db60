#!/usr/bin/env python3
"""Two qvsim builds must play every run alike, digest for digest.

Usage: compare_digests.py QVSIM_A QVSIM_B [--source DIR] [--build DIR] [--qvltool QVLTOOL]
                          [--jobs N]

Runs both programs, with the play field's state digest every 10 ticks, on
  - every committed replay of the standard set (assets/stages/std/replays/*.qvr) against the
    built set (BUILD/stages/std.qvl),
  - every replay kept under tests/ (a fixture the set refuses is refused alike by both),
  - every stage of the set for 3000 ticks with no button pressed,
  - with --qvltool: the first stage tiled 16 times sideways (512 columns, 16 balls), built on
    the spot, for 3000 ticks,
and compares the whole JSON reports, the exit status and the error text. Prints one line per
run and exits 1 when any run differs."""
import argparse
import concurrent.futures
import glob
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(qvsim, args):
    p = subprocess.run([qvsim] + args + ['--digest-every', '10', '--quiet'],
                       capture_output=True, text=True)
    try:
        report = json.loads(p.stdout) if p.stdout.strip() else None
    except json.JSONDecodeError:
        report = p.stdout
    return p.returncode, report, p.stderr.strip()


def compare(a, b, name, args):
    ra, rb = run(a, args), run(b, args)
    if ra == rb:
        rc, report, err = ra
        if isinstance(report, dict):
            n = len(report.get('digests', []))
            return True, '%-36s same: %d digests, final %s' % (name, n, report.get('finalDigest'))
        return True, '%-36s same: exit %d, %s' % (name, rc, err.splitlines()[-1] if err else '')
    lines = ['%-36s DIFFERS' % name]
    if ra[0] != rb[0]:
        lines.append('  exit %d against %d' % (ra[0], rb[0]))
    if isinstance(ra[1], dict) and isinstance(rb[1], dict):
        da = {d['tick']: d['digest'] for d in ra[1].get('digests', [])}
        db = {d['tick']: d['digest'] for d in rb[1].get('digests', [])}
        parted = [t for t in sorted(set(da) | set(db)) if da.get(t) != db.get(t)]
        if parted:
            lines.append('  digests part at tick %d (%s against %s)' %
                         (parted[0], da.get(parted[0]), db.get(parted[0])))
        for key in sorted(set(ra[1]) | set(rb[1])):
            if key != 'digests' and ra[1].get(key) != rb[1].get(key):
                lines.append('  "%s" differs' % key)
    elif ra[1] != rb[1]:
        lines.append('  reports differ')
    if ra[2] != rb[2]:
        lines.append('  error text differs:\n    %s\n    %s' % (ra[2], rb[2]))
    return False, '\n'.join(lines)


def wide_stage(qvltool, std, work):
    """The first stage tiled 16 times sideways, as one single-stage file."""
    src = os.path.join(work, 'src')
    subprocess.run([qvltool, 'unpack', std, '-o', src, '--force'], check=True,
                   capture_output=True)
    first = sorted(f for f in os.listdir(src) if f[:2].isdigit())[0]
    text = open(os.path.join(src, first), encoding='utf-8').read()
    head, grid = text.split('grid:\n', 1)
    rows = [r for r in grid.split('\n') if r]
    wide = [r + ''.join(r.replace('@', '.') for _ in range(15)) for r in rows]
    txt = os.path.join(work, 'wide.txt')
    open(txt, 'w', encoding='utf-8').write(head + 'grid:\n' + '\n'.join(wide) + '\n')
    qmp = os.path.join(work, 'wide.qmp')
    subprocess.run([qvltool, 'build-map', txt, '-o', qmp], check=True, capture_output=True)
    return qmp


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('qvsim_a')
    ap.add_argument('qvsim_b')
    ap.add_argument('--source', default=os.path.normpath(os.path.join(HERE, '..', '..')))
    ap.add_argument('--build', default=None, help='default: SOURCE/build/release')
    ap.add_argument('--qvltool', default=None)
    ap.add_argument('--jobs', type=int, default=4)
    o = ap.parse_args()
    build = o.build or os.path.join(o.source, 'build', 'release')
    std = os.path.join(build, 'stages', 'std.qvl')
    if not os.path.isfile(std):
        sys.exit('no built stage set at %s' % std)

    runs = []
    for r in sorted(glob.glob(os.path.join(o.source, 'assets', 'stages', 'std', 'replays',
                                           '*.qvr'))):
        runs.append((os.path.basename(r), ['run', std, '--replay', r]))
    for r in sorted(glob.glob(os.path.join(o.source, 'tests', '**', '*.qvr'), recursive=True)):
        runs.append((os.path.relpath(r, o.source), ['run', std, '--replay', r]))
    stages = json.loads(subprocess.run([o.qvsim_a, 'run', std, '--ticks', '0', '--digest-every',
                                        '0', '--quiet'], capture_output=True,
                                       text=True).stdout)['stageCount']
    for i in range(stages):
        runs.append(('stage %d, no buttons' % i,
                     ['run', std, '--stage', str(i), '--ticks', '3000']))
    with tempfile.TemporaryDirectory() as work:
        if o.qvltool:
            runs.append(('512 columns, 16 balls', ['run', wide_stage(o.qvltool, std, work),
                                                   '--ticks', '3000']))
        with concurrent.futures.ThreadPoolExecutor(o.jobs) as pool:
            results = list(pool.map(lambda r: compare(o.qvsim_a, o.qvsim_b, *r), runs))
    for _, line in results:
        print(line)
    differing = sum(1 for same, _ in results if not same)
    print('%d of %d runs differ' % (differing, len(results)) if differing else
          'every run alike (%d runs)' % len(results))
    sys.exit(1 if differing else 0)


if __name__ == '__main__':
    main()
