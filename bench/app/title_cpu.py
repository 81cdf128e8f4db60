#!/usr/bin/env python3
"""Steady CPU at the title screen: the game (all its threads, and its main thread alone) and
the X server, percent of one core, over a window of --secs seconds after --warm seconds.

Usage: title_cpu.py GAME [GAME ...] [--rounds N] [--secs S] [--warm S] [--scale K]
                    [--screen WxH] [--renderer cairo|gl]

Every round starts one X server (Xvfb) with a window manager (openbox: the game's loop runs
only while its window is active) and runs each GAME once in turn, so that programs measured
against each other see the same load. Each run gets its own XDG folders; sound goes to SDL's
dummy driver. With --scale K the window is made K times the picture's size before sampling
(the client area is set with xdotool). One line per run, then the median of each program.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TCK = os.sysconf("SC_CLK_TCK")


def cpu(pid, task=None):
    path = "/proc/%d/stat" % pid if task is None else "/proc/%d/task/%d/stat" % (pid, task)
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TCK


def start_x(size):
    read_fd, write_fd = os.pipe()
    x = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size + "x24",
                          "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)
    os.close(write_fd)
    number = b""
    with os.fdopen(read_fd, "rb") as r:
        while not number.endswith(b"\n"):
            c = r.read(1)
            if not c:
                break
            number += c
    return x, ":" + number.decode().strip()


def stop(proc):
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
            proc.wait(5)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait(5)


def game_window(env, pid):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                         capture_output=True, text=True).stdout.split()
    for w in out:
        name = subprocess.run(["xdotool", "getwindowname", w], env=env, capture_output=True,
                              text=True).stdout.strip()
        if name == "Quillorvane":
            return w
    return None


def run_once(exe, display, xpid, args, tmp):
    env = dict(os.environ)
    for name in ("WAYLAND_DISPLAY",):
        env.pop(name, None)
    home = tempfile.mkdtemp(dir=tmp)
    for sub in ("config", "share", "runtime"):
        os.makedirs(os.path.join(home, sub))
    os.chmod(os.path.join(home, "runtime"), 0o700)
    env.update({"DISPLAY": display, "SDL_AUDIODRIVER": "dummy", "GDK_BACKEND": "x11",
                "NO_AT_BRIDGE": "1", "GSETTINGS_BACKEND": "memory",
                "XDG_CONFIG_HOME": os.path.join(home, "config"),
                "XDG_DATA_HOME": os.path.join(home, "share"),
                "XDG_RUNTIME_DIR": os.path.join(home, "runtime")})
    if args.renderer:
        env["QUILLORVANE_RENDERER"] = args.renderer
    p = subprocess.Popen([exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)
    try:
        deadline = time.monotonic() + 20
        window = None
        while window is None and time.monotonic() < deadline:
            time.sleep(0.2)
            window = game_window(env, p.pid)
        if window and args.scale > 1:
            # The outer window grows by the picture's growth: the frame and menu bar stay.
            subprocess.run(["xdotool", "windowsize", window,
                            str(640 * args.scale), str(480 * args.scale + 40)], env=env)
            time.sleep(0.5)
            geo = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True,
                                 text=True).stdout
            h = [int(line.split(":")[1]) for line in geo.splitlines()
                 if line.strip().startswith("Height:")][0]
            subprocess.run(["xdotool", "windowsize", window, str(640 * args.scale),
                            str(480 * args.scale + 40 + (480 * args.scale + 40 - h))], env=env)
        time.sleep(args.warm)
        if p.poll() is not None:
            raise RuntimeError("%s ended during the warm-up" % exe)
        g0, m0, x0, t0 = cpu(p.pid), cpu(p.pid, p.pid), cpu(xpid), time.monotonic()
        time.sleep(args.secs)
        g1, m1, x1, t1 = cpu(p.pid), cpu(p.pid, p.pid), cpu(xpid), time.monotonic()
        threads = len(os.listdir("/proc/%d/task" % p.pid))
    finally:
        stop(p)
    el = t1 - t0
    return (100 * (g1 - g0) / el, 100 * (x1 - x0) / el, 100 * (m1 - m0) / el, threads)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("games", nargs="+")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--secs", type=float, default=10.0)
    ap.add_argument("--warm", type=float, default=4.0)
    ap.add_argument("--scale", type=int, default=1)
    ap.add_argument("--screen", default="1280x1024")
    ap.add_argument("--renderer", choices=("cairo", "gl"))
    args = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix="qv-titlecpu-")
    totals = {g: [] for g in args.games}
    try:
        for r in range(args.rounds):
            x, display = start_x(args.screen)
            wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=display),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)
            time.sleep(0.5)
            try:
                for g in args.games:
                    game, xs, main_thread, threads = run_once(g, display, x.pid, args, tmp)
                    totals[g].append(game + xs)
                    print("round %d %s: game %.1f%% xserver %.1f%% total %.1f%% main %.1f%% "
                          "threads %d" % (r + 1, g, game, xs, game + xs, main_thread, threads),
                          flush=True)
            finally:
                stop(wm)
                stop(x)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for g in args.games:
        print("median %s: total %.1f%%" % (g, statistics.median(totals[g])))
    if len(args.games) == 2:
        a, b = (statistics.median(totals[g]) for g in args.games)
        print("ratio first/second: %.2f" % (a / b if b else float("nan")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
