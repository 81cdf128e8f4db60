"""Drives the real program in a real window under Xvfb for the end-to-end tests.

Every test gets its own X server (Xvfb picks a free display itself), its own XDG folders and
its own data folder; whatever it started is ended when the test ends, passed or failed.
Python 3 from Debian, standard library only.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import zlib

# Set by main() from the command line that CTest gives.
PROGRAM = None  # the quillorvane executable
MAKE_DATA = None  # make_e2e_data: writes pattern archives
XCLOSE = None  # e2e_xclose: asks a window to close
# Where to keep the screenshots taken along the way, if anywhere (CTest gives the build tree's
# tests/e2e/screens/).
EVIDENCE_DIR = os.environ.get("QV_E2E_EVIDENCE")

# The language the program runs in: Japanese (ja_JP.UTF-8, the default: the tests' texts are
# the Japanese ones) or English (C.UTF-8), from QV_E2E_LANG.
LANGUAGE = os.environ.get("QV_E2E_LANG", "ja")
LOCALES = {"ja": "ja_JP.UTF-8", "en": "C.UTF-8"}

TITLE = "Quillorvane"
NOTICE = {"ja": "お知らせ", "en": "Notice"}[LANGUAGE]
SCREEN = (1024, 768)
PICTURE = (640, 480)


class Xvfb:
    """An X server on a display of its own choosing."""

    def __init__(self, size=SCREEN):
        read_fd, write_fd = os.pipe()
        self.size = size
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             "%dx%dx24" % size, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 20
        with os.fdopen(read_fd, "rb") as r:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = r.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def env(self):
        return {"DISPLAY": self.display}

    def stop(self):
        stop_process(self.proc)


def stop_process(proc, grace=3.0):
    """Ends a process this driver started (and its group), by its id."""
    if proc is None or proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait(5)


class Game:
    """One run of the program."""

    def __init__(self, session, args=(), data_dir=None, name="game", extra_env=None):
        self.session = session
        self.log_path = os.path.join(session.tmp, name + ".log")
        env = dict(os.environ)
        env.update(session.x.env())
        env.update({
            "XDG_CONFIG_HOME": session.config_home,
            "XDG_DATA_HOME": session.data_home,
            "XDG_RUNTIME_DIR": session.runtime_dir,
            "SDL_AUDIODRIVER": "dummy",
            "QUILLORVANE_DATA_DIR": data_dir or session.data_dir,
            "QUILLORVANE_TRACE": "1",
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
            # GTK keeps its own choices (the file dialog's) in memory, not in dconf.
            "GSETTINGS_BACKEND": "memory",
            # Whatever the program opens in a browser reaches the test's stub instead.
            "BROWSER": session.browser_stub,
        })
        for name in ("WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                     "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION", "XDG_SESSION_DESKTOP",
                     "LANGUAGE", "LC_ALL", "LC_MESSAGES"):
            env.pop(name, None)
        # The desktop's language, as a player's session gives it.
        env["LANG"] = LOCALES[LANGUAGE]
        env.update(extra_env or {})  # the test's own (an audio driver, say) go on top
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen([PROGRAM] + list(args), env=env, stdout=self.log,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        session.processes.append(self)

    def output(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_output(self, text, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in self.output():
                return True
            if self.proc.poll() is not None:
                return text in self.output()
            time.sleep(0.05)
        return False

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def windows(self, name=TITLE):
        """Visible windows of this process whose name is exactly name."""
        return [w for w in self.session.search(name, pid=self.proc.pid)]

    def wait_window(self, name=TITLE, timeout=20, count=1):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.windows(name)
            if len(found) >= count:
                return found
            if not self.running():
                break
            time.sleep(0.1)
        return []

    def stop(self):
        stop_process(self.proc)
        self.log.close()


class Session(unittest.TestCase):
    """A test case with an X server, temporary XDG folders and a data folder."""

    # The X server's screen; a test case may ask for another.
    SCREEN = SCREEN
    # A window manager (openbox) on the X server, for cases that need one: it gives windows
    # the focus, frames and resizes them, and honours full-screen requests.
    WINDOW_MANAGER = False

    # The real build's data beside the program when it has the pattern archive; otherwise a
    # data folder made for the tests.
    @classmethod
    def build_data_dir(cls):
        beside = os.path.dirname(os.path.abspath(PROGRAM))
        if os.path.isfile(os.path.join(beside, "data", "bmps.dar")):
            return beside
        return None

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qv-e2e-")
        self.config_home = self.mkdir("config")
        self.data_home = self.mkdir("share")
        self.runtime_dir = self.mkdir("runtime")
        os.chmod(self.runtime_dir, 0o700)
        self.processes = []
        self.x = Xvfb(self.SCREEN)
        self.addCleanup(self.cleanup)
        self.wm = None
        if self.WINDOW_MANAGER:
            env = dict(os.environ)
            env.update(self.x.env())
            self.wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
            time.sleep(0.5)
        self.data_dir = self.build_data_dir() or self.make_data("fixture", 168)
        self.make_browser_stub()

    def make_browser_stub(self):
        """A browser that only writes down what it was asked to open, made the system's
        default for web pages and addresses (and named in BROWSER for xdg-open)."""
        self.browser_log = os.path.join(self.tmp, "browser.log")
        self.browser_stub = os.path.join(self.tmp, "browser.sh")
        with open(self.browser_stub, "w") as f:
            f.write('#!/bin/sh\nfor a in "$@"; do printf \'%%s\\n\' "$a" >> "%s"; done\n'
                    % self.browser_log)
        os.chmod(self.browser_stub, 0o755)
        apps = self.mkdir("share/applications")
        with open(os.path.join(apps, "qv-test-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test browser\n"
                    "Exec=%s %%u\nMimeType=text/html;x-scheme-handler/http;"
                    "x-scheme-handler/https;\n" % self.browser_stub)
        with open(os.path.join(self.config_home, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for kind in ("text/html", "x-scheme-handler/http", "x-scheme-handler/https"):
                f.write("%s=qv-test-browser.desktop\n" % kind)

    def browser_calls(self, timeout=0.0):
        """What the stub browser was asked to open, once it was asked anything (or [])."""
        deadline = time.monotonic() + timeout
        while True:
            if os.path.exists(self.browser_log):
                with open(self.browser_log, encoding="utf-8") as f:
                    lines = f.read().splitlines()
                if lines:
                    return lines
            if time.monotonic() >= deadline:
                return []
            time.sleep(0.1)

    def linked_data(self, name, manual=True):
        """A data folder sharing the real data and stages, with a manual of its own."""
        root = self.mkdir(name)
        for part in ("data", "stages"):
            os.symlink(os.path.join(self.data_dir, part), os.path.join(root, part))
        if manual:
            os.makedirs(os.path.join(root, "manual"), exist_ok=True)
            with open(os.path.join(root, "manual", "index.html"), "w") as f:
                f.write("<!DOCTYPE html><title>manual</title>\n")
        return root

    # ---- the settings file ----

    def settings_path(self):
        return os.path.join(self.config_home, "quillorvane", "settings.ini")

    def write_settings(self, text):
        os.makedirs(os.path.dirname(self.settings_path()), exist_ok=True)
        with open(self.settings_path(), "w", encoding="utf-8") as f:
            f.write(text)

    def read_settings(self):
        """{(section, key): value} of the settings file; its group names as written, with
        the backslashes before spaces that the file keeps taken away."""
        values = {}
        section = ""
        with open(self.settings_path(), encoding="utf-8") as f:
            for line in f.read().splitlines():
                line = line.strip()
                if line.startswith("[") and line.endswith("]"):
                    section = line[1:-1].replace("\\ ", " ")
                elif "=" in line:
                    key, value = line.split("=", 1)
                    values[(section, key)] = value
        return values

    def setting(self, key, section="Settings"):
        return self.read_settings().get((section, key))

    # ---- the program's windows ----

    def main_window(self, game, timeout=20):
        """The program's window: its picture is 640 x 480 under the menu bar (message boxes
        carry the same title)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = [w for w in game.windows() if self.geometry(w)[2] == PICTURE[0]
                     and self.geometry(w)[3] > PICTURE[1]]
            if found or not game.running():
                return found
            time.sleep(0.1)
        return []

    def picture(self, window):
        """The screen region of the window's picture: the bottom 640 x 480 of the window."""
        x, y, w, h = self.geometry(window)
        return (x, y + h - PICTURE[1], PICTURE[0], PICTURE[1])

    def close_game(self, game, window, timeout=20):
        """Closes the window as its close button does, answers the notice that every close
        shows, and returns the exit code (None while it still runs)."""
        self.close_window(window)
        self.assertTrue(game.wait_output("dialog: " + NOTICE), game.output())
        notice = game.wait_window(NOTICE)
        self.assertTrue(notice, game.output())
        self.keys(notice[0], "Escape")
        return game.wait_exit(timeout)

    def menu_states(self, game, start=0):
        """{command: (label, checked, enabled)} of the menu items shown since offset start
        of the output; checked is None for items without a mark."""
        states = {}
        pattern = re.compile(r'^menu: (\d+) "(.*)" checked=([01-]) enabled=([01])$')
        for line in game.output()[start:].splitlines():
            m = pattern.match(line)
            if m:
                checked = None if m.group(3) == "-" else m.group(3) == "1"
                states[int(m.group(1)) or m.group(2)] = (m.group(2), checked,
                                                         m.group(4) == "1")
        return states

    def cleanup(self):
        for p in self.processes:
            p.stop()
        stop_process(self.wm)
        self.x.stop()
        if os.environ.get("QV_E2E_KEEP"):
            print("kept", self.tmp)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def mkdir(self, name):
        path = os.path.join(self.tmp, name)
        os.makedirs(path, exist_ok=True)
        return path

    def make_data(self, name, count):
        """A data folder whose data/bmps.dar holds count patterns (None: no archive at all)."""
        root = self.mkdir(name)
        if count is not None:
            subprocess.run([MAKE_DATA, root, str(count)], check=True)
        else:
            os.makedirs(os.path.join(root, "data"), exist_ok=True)
        return root

    def start(self, *args, **kw):
        return Game(self, args, **kw)

    # ---- X helpers ----

    def run_x(self, *cmd, check=True):
        env = dict(os.environ)
        env.update(self.x.env())
        r = subprocess.run(list(cmd), env=env, capture_output=True, timeout=30)
        if check and r.returncode != 0:
            raise RuntimeError("%s failed: %s" % (cmd[0], r.stderr.decode(errors="replace")))
        return r.stdout.decode(errors="replace")

    def search(self, name, pid=None):
        cmd = ["xdotool", "search", "--all", "--onlyvisible"]
        if pid is not None:
            # Every window of the process: xdotool's name patterns miss some Japanese titles.
            cmd += ["--pid", str(pid)]
        else:
            cmd += ["--name", "^%s$" % name]
        out = self.run_x(*cmd, check=False)
        found = []
        for line in out.split():
            # xdotool matches without regard to case; the title must match exactly.
            if self.run_x("xdotool", "getwindowname", line, check=False).strip() == name:
                found.append(int(line))
        return found

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        info = self.run_x("xwininfo", "-id", str(window))
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def focus(self, window):
        # Without a window manager nothing gives a new window the keyboard.
        self.run_x("xdotool", "windowfocus", "--sync", str(window))

    def keys(self, window, *names):
        """Quick taps, for dialogs (which act on the press)."""
        self.focus(window)
        self.run_x("xdotool", "key", "--delay", "60", *names)

    def tap(self, window, name, hold=0.15):
        """A key held as a finger holds it: the game samples the keyboard once per 10 ms
        tick and never sees a press and release that fall between two samples."""
        self.focus(window)
        self.run_x("xdotool", "keydown", name)
        time.sleep(hold)
        self.run_x("xdotool", "keyup", name)

    def close_window(self, window):
        self.run_x(XCLOSE, str(window))

    def screenshot(self, name=None):
        """The whole screen as an Image; kept as evidence under name when asked for."""
        path = os.path.join(self.tmp, "screen.png")
        self.run_x("import", "-window", "root", path)
        raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                             check=True).stdout
        image = Image(self.x.size[0], self.x.size[1], raw)
        if name and EVIDENCE_DIR:
            os.makedirs(EVIDENCE_DIR, exist_ok=True)
            shutil.copy(path, os.path.join(EVIDENCE_DIR, name + ".png"))
        return image

    def wait_picture(self, region, share=0.0, timeout=10, colours=0):
        """The screen once the region has more than share of its pixels lit and more than
        colours distinct colours (or the last screenshot when the time is up)."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screenshot()
            lit, distinct = screen.region_stats(*region)
            if (lit > share and distinct > colours) or time.monotonic() > deadline:
                return screen
            time.sleep(0.2)

    def save_evidence(self, image_region, name):
        """Keeps a cropped screenshot (x, y, w, h of the last screen) as evidence."""
        if not EVIDENCE_DIR:
            return
        x, y, w, h = image_region
        os.makedirs(EVIDENCE_DIR, exist_ok=True)
        subprocess.run(["convert", os.path.join(self.tmp, "screen.png"), "-crop",
                        "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-colors", "64",
                        os.path.join(EVIDENCE_DIR, name + ".png")], check=True)


class Image:
    """RGB pixels of a screenshot, with the region checks the tests make."""

    def __init__(self, width, height, raw):
        self.width, self.height, self.raw = width, height, raw

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.raw[i:i + 3])

    def region_stats(self, x, y, w, h, step=2):
        """(share of non-black pixels, number of distinct colours) in the region."""
        lit = total = 0
        colours = set()
        for yy in range(y, y + h, step):
            row = (yy * self.width) * 3
            for xx in range(x, x + w, step):
                i = row + xx * 3
                p = self.raw[i:i + 3]
                total += 1
                if p != b"\0\0\0":
                    lit += 1
                colours.add(bytes(p))
        return lit / max(total, 1), len(colours)

    def lit_box(self, x, y, w, h):
        """The bounding box (x, y, w, h) of the non-black pixels in the region, or None.
        Dialogs on a bare X server keep black margins around what they draw."""
        xs, ys = [], []
        for yy in range(max(y, 0), min(y + h, self.height)):
            row = yy * self.width * 3
            for xx in range(max(x, 0), min(x + w, self.width)):
                i = row + xx * 3
                if self.raw[i:i + 3] != b"\0\0\0":
                    xs.append(xx)
                    ys.append(yy)
        if not xs:
            return None
        return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def digest(self, x, y, w, h):
        """A checksum of the region, to tell whether the picture changed."""
        crc = 0
        for yy in range(y, y + h):
            i = (yy * self.width + x) * 3
            crc = zlib.crc32(self.raw[i:i + w * 3], crc)
        return crc


def main(argv):
    global PROGRAM, MAKE_DATA, XCLOSE
    PROGRAM, MAKE_DATA, XCLOSE = argv[1:4]
    unittest.main(argv=[argv[0]] + argv[4:], verbosity=2)
