"""What the start-up benchmarks share: an X server of their own with a window manager, folders
of their own for the program's settings and data, and the small X probes built from their C and
C++ sources beside this file. Python 3 from Debian, standard library only."""

import os
import shutil
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def build_probes(out_dir):
    """Compiles xlaunch, xpresents and wxbare into out_dir (once per source change) and returns
    {name: path}. xlaunch and xpresents need libx11-dev, libxfixes-dev and libxdamage-dev;
    wxbare needs libwxgtk3.2-dev."""
    os.makedirs(out_dir, exist_ok=True)
    wx = subprocess.run(["wx-config", "--cxxflags", "--libs"], check=True, capture_output=True,
                        text=True).stdout.split()
    recipes = {
        "xlaunch": ["cc", "-O2", "xlaunch.c", "-lX11", "-lXfixes", "-lXdamage"],
        "xpresents": ["cc", "-O2", "xpresents.c", "-lX11", "-lXfixes", "-lXdamage"],
        "wxbare": ["g++", "-O2", "wxbare.cpp"] + wx,
    }
    paths = {}
    for name, cmd in recipes.items():
        source = os.path.join(HERE, cmd[2])
        target = os.path.join(out_dir, name)
        if not os.path.exists(target) or os.path.getmtime(target) < os.path.getmtime(source):
            subprocess.run(cmd[:2] + [source] + cmd[3:] + ["-o", target], check=True)
        paths[name] = target
    return paths


class XSession:
    """An Xvfb on a display of its own choosing, openbox on it when installed (the game's loop
    runs only while its window is active, and a window manager is what activates it), and
    temporary XDG folders: the runtime folder in memory (/dev/shm), as a desktop's is (systemd
    mounts /run/user/UID as tmpfs), so that what the program keeps there costs what it costs on
    a desktop, not a disk's flush. A session bus too, when dbus-daemon is installed: a desktop
    has one, and without it the libraries that look for it (SDL does) try to start one
    themselves. Ended with stop(), which removes the folders."""

    def __init__(self, size=(1024, 768)):
        self.tmp = tempfile.mkdtemp(prefix="qv-bench-")
        self.runtime = tempfile.mkdtemp(prefix="qv-bench-runtime-",
                                        dir="/dev/shm" if os.path.isdir("/dev/shm") else self.tmp)
        self.procs = []
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % size,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self.procs.append(xvfb)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        if shutil.which("openbox"):
            self.procs.append(subprocess.Popen(
                ["openbox"], env=dict(os.environ, DISPLAY=self.display),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True))
            time.sleep(0.5)
        for name in ("config", "data"):
            os.makedirs(os.path.join(self.tmp, name), mode=0o700)
        self.bus = None
        if shutil.which("dbus-daemon"):
            bus = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address"],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
            self.procs.append(bus)
            address = bus.stdout.readline().decode().strip()
            if address:
                self.bus = address

    def env(self, **extra):
        """The environment for a program run in this session: the session's display and
        folders, no desktop of the caller's, and the caller's extra variables on top."""
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                     "XDG_SESSION_DESKTOP", "QUILLORVANE_TRACE"):
            env.pop(name, None)
        env.update({
            "DISPLAY": self.display,
            "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
            "XDG_DATA_HOME": os.path.join(self.tmp, "data"),
            "XDG_RUNTIME_DIR": self.runtime,
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
            "GSETTINGS_BACKEND": "memory",
        })
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        env.update(extra)
        return env

    def path(self, name):
        return os.path.join(self.tmp, name)

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                os.killpg(p.pid, 15)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, 9)
                    p.wait(5)
        shutil.rmtree(self.runtime, ignore_errors=True)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")
