#!/usr/bin/python3
"""End-to-end tests of the ways a start can go wrong and what the program does then: a stage
file that cannot be opened, with and without the standard stage set installed; no display; more
than one file; a desktop without a browser for the manual; and a start that writes nothing to
the terminal unless traced."""

import os
import random
import re
import subprocess
import sys
import time
import unittest

import e2e
import test_flow
from e2e import NOTICE, TITLE

MISSING = "が見つかりません"
UNSUPPORTED = "サポートしていない拡張子です"
READ_ERROR = test_flow.READ_ERROR
OPEN_DIALOG = "開く"
MANUAL = "Quillorvane マニュアル"
ADDRESS_BOX = "アドレス"


def message_line(text):
    return "message: %s: %s" % (TITLE, text)


def random_bytes(seed, count):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(count))


class Session(test_flow.Session):

    def standard_set(self, data_dir=None):
        return os.path.join(data_dir or self.data_dir, "stages", "std.qvl")

    def write(self, name, data):
        path = os.path.join(self.mkdir("files"), name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def data_without_standard_set(self):
        """A data folder with the real artwork and sounds but no stages folder."""
        root = self.mkdir("no-stages")
        os.symlink(os.path.join(self.data_dir, "data"), os.path.join(root, "data"))
        return root

    def answer_start_box(self, game, window, text):
        """The start's message box (text: its beginning), answered with Enter."""
        self.wait_line_starting(game, message_line(text))
        self.dismiss_box(game, window)

    def wait_line_starting(self, game, prefix, count=1, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if len(self.lines(game, prefix)) >= count:
                return
            if not game.running():
                break
            time.sleep(0.05)
        self.fail("%r not seen %d times:\n%s" % (prefix, count, game.output()))

    def type_path(self, dialog, path):
        """Types a path into the open-file dialog and accepts it."""
        self.focus(dialog)
        self.run_x("xdotool", "key", "ctrl+l")
        time.sleep(0.3)
        self.run_x("xdotool", "key", "ctrl+a")
        self.run_x("xdotool", "type", "--delay", "15", path)
        time.sleep(0.5)
        self.run_x("xdotool", "key", "Return")

    def recent_files(self):
        stored = self.read_settings()
        return [stored[k] for k in sorted(stored) if k[0] == "Recent File List"]


class BadStartFallsBackToTheTitle(Session):

    def test_each_bad_file_is_reported_then_the_standard_title_answers_fire(self):
        with open(self.standard_set(), "rb") as f:
            whole = f.read()
        folder = self.mkdir("a folder")
        cases = [
            # (name, path, message (its beginning), joins the recent list)
            ("missing", os.path.join(self.tmp, "gone.qvl"),
             os.path.join(self.tmp, "gone.qvl") + MISSING, True),
            ("folder", folder, UNSUPPORTED, False),
            ("text", self.write("notes.txt", b"not a stage\n"), UNSUPPORTED, False),
            # The map loader's own error, whatever its text.
            ("random-qmp", self.write("noise.qmp", random_bytes(1, 3000)), "", False),
            ("empty-qvl", self.write("empty.qvl", b""), READ_ERROR, True),
            ("random-qvl", self.write("noise.qvl", random_bytes(2, 3000)), READ_ERROR, True),
        ] + [("cut-%d" % p, self.write("cut%d.qvl" % p, whole[:len(whole) * p // 100]),
              READ_ERROR, True) for p in (10, 50, 90)]

        for name, path, message, remembered in cases:
            with self.subTest(name):
                os.makedirs(os.path.dirname(self.settings_path()), exist_ok=True)
                if os.path.exists(self.settings_path()):
                    os.remove(self.settings_path())
                game = self.start(path, name=name)
                try:
                    window = self.main_window(game)
                    self.answer_start_box(game, window, message)
                    # The file is refused as a whole when it opens, before any title of its
                    # own; the standard set takes its place.
                    self.wait_line(game, "fall back: " + self.standard_set())
                    self.wait_line(game, "scene: CTitleScene")
                    titles = self.lines(game, "title: ")
                    self.assertEqual(len(titles), 1, game.output())
                    self.assertTrue(titles[0].startswith("title: std.qvl - "), titles)
                    self.assertEqual(len(self.lines(game, "message: ")), 1, game.output())
                    self.assertNotIn("error stop", game.output())
                    # The keys work: fire starts the standard set's first stage.
                    self.start_from_title(game, window)
                    self.wait_line(game, "scene: CPlayField")
                    if name == "missing":
                        # The display modes are traced (and only traced, see QuietStart).
                        self.assertRegex(game.output(),
                                         r"(?m)^\d+ x \d+ x \d+ \d+Hz -> (append|ignore|over)$")
                    self.close_cleanly(game, window)
                    recent = self.recent_files()
                    self.assertEqual(recent[0], self.standard_set(), recent)
                    self.assertEqual(os.path.abspath(path) in recent, remembered, recent)
                finally:
                    game.stop()


class BadStartWithoutTheStandardSet(Session):

    def test_the_message_says_how_to_open_a_file_and_f5_opens_one(self):
        data = self.data_without_standard_set()
        standard = self.standard_set(data)
        good = self.standard_set()  # the real set, somewhere else
        cases = [
            # (name, arguments, message (its beginning))
            ("nothing", [], standard + MISSING),
            ("damaged", [self.write("cut.qvl", b"VDPACKAGE\0\1\0")], READ_ERROR),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                game = self.start(*args, data_dir=data, name=name)
                try:
                    window = self.main_window(game)
                    x0, y0, _, _ = self.picture(window)
                    self.answer_start_box(game, window, message)
                    self.wait_line(game, "no stage file")
                    self.wait_line(game, "scene: CMessageScene")
                    self.assertNotIn("fall back: ", game.output())
                    self.assertNotIn("error stop", game.output())

                    # The framed message: a border, a plain field, and text on it.
                    time.sleep(0.3)
                    screen = self.screenshot()
                    border = self.uniform(screen, x0 + 26, y0 + 100, 5, 280)
                    field = self.uniform(screen, x0 + 33, y0 + 430, 574, 17)
                    self.assertIsNotNone(border, "no border")
                    self.assertIsNotNone(field, "no plain field")
                    self.assertNotEqual(border, field)
                    _, colours = screen.region_stats(x0 + 58, y0 + 58, 526, 60, step=1)
                    self.assertGreaterEqual(colours, 3, "no text")
                    if name == "nothing":
                        self.save_evidence((x0, y0, 640, 480), "no-stage-file")

                    # The game's keys do nothing here; F5 opens the file dialog.
                    scenes = self.lines(game, "scene: ")
                    for key in ("Return", "Escape", "Right"):
                        self.tap(window, key)
                    time.sleep(0.3)
                    self.assertEqual(self.lines(game, "scene: "), scenes)
                    self.tap(window, "F5")
                    self.wait_line(game, "dialog: " + OPEN_DIALOG)
                    dialog = game.wait_window(OPEN_DIALOG)
                    self.assertTrue(dialog, game.output())
                    if name == "damaged":
                        # The same file again, from the menu: reported, and the message again.
                        time.sleep(1)
                        self.type_path(dialog[0], args[0])
                        self.wait_line(game, "dialog closed: %s OK" % OPEN_DIALOG)
                        self.wait_line_starting(game, message_line(READ_ERROR), 2)
                        self.dismiss_box(game, window)
                        self.wait_count(game, "no stage file", 2)
                        self.close_cleanly(game, window)
                        continue
                    # A set opened from there plays as any other.
                    time.sleep(1)
                    self.type_path(dialog[0], good)
                    self.wait_line(game, "dialog closed: %s OK" % OPEN_DIALOG)
                    self.focus(window)
                    self.wait_line(game, "scene: CTitleScene")
                    self.start_from_title(game, window)
                    self.wait_line(game, "scene: CPlayField")
                    self.close_cleanly(game, window)
                finally:
                    game.stop()


class QuietStart(Session):

    def test_an_untraced_start_and_close_write_nothing_to_the_terminal(self):
        game = self.start(extra_env={"QUILLORVANE_TRACE": "0"})
        window = self.main_window(game)
        time.sleep(1.5)
        self.close_window(window)
        notice = game.wait_window(NOTICE)
        self.assertTrue(notice, game.output())
        self.keys(notice[0], "Escape")
        self.assertEqual(game.wait_exit(20), 0, game.output())
        self.assertNotRegex(game.output(), r"Hz -> |static_lpDD")


class ManualWithoutBrowser(Session):

    def make_browser_stub(self):
        # No browser at all: nothing named in BROWSER, no default application for web pages.
        self.browser_log = os.path.join(self.tmp, "browser.log")
        self.browser_stub = ""

    def first_link(self, screen, region):
        """A point on the first link's text in the region: links are underlined in blue (and
        the underline's edges in the blue mixed with the white page)."""
        x, y, w, h = region
        for yy in range(y, y + h):
            run = 0
            for xx in range(x, x + w):
                r, g, b = screen.pixel(xx, yy)
                run = run + 1 if b == 255 and r == g and r < 200 else 0
                if run >= 30:
                    return (xx - run // 2, yy - 5)
        return None

    def viewer(self, game, count):
        self.wait_count(game, "dialog: " + MANUAL, count)
        found = game.wait_window(MANUAL)
        self.assertTrue(found, game.output())
        return found[0]

    def test_f1_and_the_notice_show_the_manual_in_the_program(self):
        game = self.start()
        window = self.main_window(game)
        self.wait_line(game, "scene: CTitleScene")
        self.tap(window, "F1")
        viewer = self.viewer(game, 1)
        self.assertIn("browser: cannot open file://", game.output())
        manual = os.path.join(self.data_dir, "manual")
        self.assertEqual(self.lines(game, "manual page: "),
                         ["manual page: file://%s/index.html" % manual])

        # The manual's first page, its pictures and its text.
        time.sleep(1)
        region = self.geometry(viewer)
        screen = self.screenshot()
        lit, colours = screen.region_stats(*region)
        self.assertGreater(lit, 0.5)
        self.assertGreater(colours, 16, "no pictures")
        self.save_evidence(region, "manual-viewer")

        # Its links lead to the other pages, and Backspace comes back.
        link = self.first_link(screen, region)
        self.assertIsNotNone(link, "no link on the first page")
        self.run_x("xdotool", "mousemove", str(link[0]), str(link[1]), "click", "1")
        self.wait_line(game, "manual page: file://%s/en.html" % manual)
        time.sleep(0.5)
        self.save_evidence(self.geometry(viewer), "manual-viewer-link")
        self.screenshot("manual-viewer-english")
        self.keys(viewer, "BackSpace")
        self.wait_count(game, "manual page: file://%s/index.html" % manual, 2)

        # Escape closes it; nothing else came up on the way (no toolkit box).
        self.keys(viewer, "Escape")
        self.wait_line(game, "dialog closed: %s cancel" % MANUAL)
        self.assertEqual(game.windows(), [window])
        self.assertNotIn("message: ", game.output())

        # The closing notice's link: the manual again, or the home page's address to copy.
        self.close_window(window)
        notice = game.wait_window(NOTICE)
        self.assertTrue(notice, game.output())
        self.keys(notice[0], "shift+Tab", "space")
        address = self.lines(game, "notice: ")[0][len("notice: "):]
        self.assertFalse(address.startswith("file://") and not address.endswith("index.html"))
        if address.startswith("file://"):
            shown = self.viewer(game, 2)
        else:
            self.wait_line(game, "dialog: " + ADDRESS_BOX)
            shown = game.wait_window(ADDRESS_BOX)[0]
            time.sleep(0.5)
            screen = self.screenshot()
            self.save_evidence(screen.lit_box(*self.geometry(shown)) or self.geometry(shown),
                               "address-box")
        self.keys(shown, "Escape")
        self.assertEqual(game.wait_exit(20), 0, game.output())


class NoDisplay(unittest.TestCase):

    def run_program(self, args=(), **env):
        # In English unless told otherwise, whatever the desktop running the tests speaks.
        full = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "LANGUAGE", "LC_ALL", "LC_MESSAGES")}
        full["LANG"] = "C.UTF-8"
        full.update(env)
        return subprocess.run([e2e.PROGRAM] + list(args), env=full, capture_output=True,
                              timeout=60)

    def test_no_display_is_said_in_one_line_with_status_1(self):
        cases = [
            ({}, "quillorvane: cannot open a display (DISPLAY and WAYLAND_DISPLAY are not set)"),
            ({"DISPLAY": ":65001"}, 'quillorvane: cannot open display ":65001"'),
            ({"DISPLAY": ":65001", "LANG": "ja_JP.UTF-8"},
             'quillorvane: ディスプレイ ":65001" を開けません'),
        ]
        for env, line in cases:
            with self.subTest(env=env):
                r = self.run_program(**env)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(r.stderr.decode().splitlines(), [line])

    def test_a_second_file_is_a_usage_error_naming_it(self):
        r = self.run_program(["one.qvl", "two.qvl"])
        self.assertEqual(r.returncode, 2, r.stderr)
        first = r.stderr.decode().splitlines()[0]
        self.assertIn("'two.qvl'", first)
        self.assertRegex(r.stderr.decode(), r"(?m)^Usage: quillorvane ")


if __name__ == "__main__":
    e2e.main(sys.argv)
