#!/usr/bin/python3
"""End-to-end tests of the game's flow in the real window: the title and its music, starting a
stage, the pause menu, quitting from the title, damaged stage sets refused at open, and the
progress one run saves for the next."""

import array
import json
import os
import struct
import subprocess
import sys
import time
import zlib

import e2e

# Given by CTest: builds the stage sets the tests play.
QVLTOOL = os.environ.get("QV_QVLTOOL")

# Message texts as the trace writes them (a line break as the two characters \n).
READ_ERROR = "ファイルの読み込み中にエラーが発生しました\\n"
BAD_STAGE_DATA = "ステージデータが異常です"
END_OF_FILE = "予期しないファイルの終わりに達しました。"

# 44.1 kHz, 16-bit stereo: what the sound output is opened with.
AUDIO_BYTES_PER_SECOND = 44100 * 4

# Stage texts for qvltool. One screen is 13 tiles by 10 rows; the player walks the bottom row.
# The ball starts rising slowly and falls onto the gold two rows below it: the stage clears
# itself about a second in, with no key touched.
SELF_CLEARING = """caption: "drop"
grid:
.............
.............
......R......
.............
......G......
.............
.............
.............
.............
@............
"""
# The ball drops to the floor and stays there, far from the player and from its gold: nothing
# ends this stage by itself.
WAITING = """caption: "rest"
grid:
G............
.............
......B......
.............
.............
.............
.............
.............
.............
............@
"""


def with_stage_number(stage, number):
    return "stage-number: %d\n" % number + stage


class Session(e2e.Session):

    # ---- the program's windows and trace ----

    def main_window(self, game, timeout=20):
        """The program's window, whose picture is 640 x 480 under the menu bar (message boxes
        carry the same title)."""
        found = e2e.Session.main_window(self, game, timeout)
        if not found:
            self.fail("no main window:\n" + game.output())
        return found[0]

    def lines(self, game, prefix=""):
        """The trace's lines that start with prefix (or one of a tuple of them), in order."""
        return [l for l in game.output().splitlines() if l.startswith(prefix)]

    def wait_count(self, game, line, count, timeout=20):
        """Waits until the trace holds line count times (whole lines)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.lines(game).count(line) >= count:
                return
            if not game.running():
                break
            time.sleep(0.05)
        self.fail("%r not seen %d times:\n%s" % (line, count, game.output()))

    def wait_line(self, game, line, timeout=20):
        self.wait_count(game, line, 1, timeout)

    def wait_menu(self, game):
        """Waits for the title's menu: its music starts with it, and for ten ticks after that
        the menu takes no input."""
        self.wait_line(game, "music: play 2")
        time.sleep(0.3)

    def start_from_title(self, game, window):
        self.wait_menu(game)
        for _ in range(8):
            self.tap(window, "Return")
            if game.wait_output("event: EV_START 0 0", timeout=1):
                return
        self.fail("fire on start did nothing:\n" + game.output())

    def dismiss_box(self, game, window):
        """Presses Enter in the message box that stands beside the main window."""
        boxes = [w for w in game.wait_window(count=2) if w != window]
        self.assertTrue(boxes, "no message box:\n" + game.output())
        self.keys(boxes[0], "Return")
        # A window manager gives the focus back to the main window once the box is gone, and
        # the loop runs only while the window is active; a bare X server leaves the focus
        # nowhere, so the test hands it back.
        self.wait_gone(game, boxes[0])
        self.focus(window)

    def wait_gone(self, game, window, timeout=10):
        deadline = time.monotonic() + timeout
        while window in game.windows() and time.monotonic() < deadline:
            time.sleep(0.05)

    def close_cleanly(self, game, window):
        self.assertTrue(game.running(), game.output())
        self.assertEqual(self.close_game(game, window), 0, game.output())
        self.assertEqual(os.listdir(self.runtime_dir), [], "the single-instance lock stayed")

    # ---- stage sets built for the tests ----

    def build_set(self, name, stages, lives=2):
        """A stage set file name.qvl of the given stage texts, made with qvltool."""
        self.assertTrue(QVLTOOL, "QV_QVLTOOL names no qvltool")
        source = self.mkdir("src-" + name)
        listing = []
        for i, text in enumerate(stages):
            with open(os.path.join(source, "%02d.txt" % i), "w", encoding="utf-8") as f:
                f.write(text)
            listing.append("%02d.txt" % i)
        with open(os.path.join(source, "project.txt"), "w", encoding="utf-8") as f:
            f.write("lives: %d\nending: \"おしまい\"\nstages:\n%s\n" % (lives, "\n".join(listing)))
        path = os.path.join(self.mkdir("sets"), name + ".qvl")
        subprocess.run([QVLTOOL, "build-set", source, "-o", path], check=True,
                       capture_output=True)
        return path

    def entries(self, path):
        """The package directory as qvltool reads it: {id: (file offset, size, record)}."""
        out = subprocess.run([QVLTOOL, "dump", path], check=True, capture_output=True).stdout
        listed = json.loads(out)["entries"]
        data_area = 64 + 16 * len(listed)
        return {e["id"]: (data_area + e["offset"], e["size"], i) for i, e in enumerate(listed)}

    def edited(self, path, name, edit):
        """A copy of the stage set at path, with edit applied to its bytes (a bytearray)."""
        with open(path, "rb") as f:
            data = bytearray(f.read())
        data = edit(data) or data
        copy = os.path.join(os.path.dirname(path), name + ".qvl")
        with open(copy, "wb") as f:
            f.write(data)
        return copy

    # ---- screenshots ----

    def uniform(self, screen, x, y, w, h):
        """The one colour that fills the region, or None."""
        colours = {screen.pixel(xx, yy) for yy in range(y, y + h) for xx in range(x, x + w)}
        return colours.pop() if len(colours) == 1 else None


class TitleMusic(Session):

    def test_the_title_appears_and_its_music_starts_with_the_menu(self):
        audio = os.path.join(self.tmp, "audio.raw")
        game = self.start(extra_env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio})
        window = self.main_window(game)
        self.wait_line(game, "scene: CTitleScene")
        # The title stops whatever played before it and stays silent through its intro.
        self.assertEqual(self.lines(game, ("music: ", "scene: ")),
                         ["music: type 1", "music: stop", "scene: CTitleScene"], game.output())
        self.assertRegex(game.output(), r"(?m)^title: std\.qvl - 全\d+面 - selectable 0$")

        self.wait_line(game, "music: play 2")
        played_at = os.path.getsize(audio) if os.path.exists(audio) else 0
        # The menu: its two items in the middle, the caption below them.
        region = self.picture(window)
        screen = self.wait_picture((region[0] + 160, region[1] + 230, 320, 80), 0.5,
                                   colours=8)
        lit, colours = screen.region_stats(region[0] + 160, region[1] + 230, 320, 80)
        self.assertGreater(lit, 0.5, "no menu items")
        self.assertGreater(colours, 8, "no menu items")
        caption = screen.lit_box(region[0], region[1] + 350, 640, 40)
        self.assertIsNotNone(caption, "no caption")

        with self.subTest("the music is heard"):
            output = game.output()
            if "no audio output (" in output:
                self.skipTest("no audio driver: " + output.split("no audio output (")[1][:80])
            if "no General MIDI soundfont" in output:
                self.skipTest("no General MIDI soundfont installed")
            # Two seconds of music past the moment it was asked for.
            deadline = time.monotonic() + 15
            while (os.path.getsize(audio) < played_at + 2 * AUDIO_BYTES_PER_SECOND
                   and time.monotonic() < deadline):
                time.sleep(0.1)
            with open(audio, "rb") as f:
                samples = f.read()
            # Before the menu (the start-up and the first part of the intro) there is nothing
            # but silence; the trace may be read a little late, so a second is left out.
            before = max(played_at - AUDIO_BYTES_PER_SECOND, 0)
            self.assertGreater(before, AUDIO_BYTES_PER_SECOND // 2, "too little audio written")
            self.assertLessEqual(peak(samples[:before]), 16, "sound during the intro")
            self.assertGreater(peak(samples[played_at:]), 1000, "the title music is silent")

        self.close_cleanly(game, window)
        self.assertEqual(self.lines(game, "music: ")[-1], "music: stop", "closing stops it")


def peak(raw):
    """The largest magnitude among 16-bit samples in machine order."""
    values = array.array("h")
    values.frombytes(raw[:len(raw) // 2 * 2])
    return max((abs(v) for v in values), default=0)


class StartAndPause(Session):

    # Where the pause menu draws the status panel's lives ("x2"): right of its left edge at 20.
    LIVES = (98, 200, 60, 40)

    def pause(self, game, window, count):
        self.tap(window, "Escape")
        self.wait_count(game, "scene: CPauseScene", count)
        # The menu ignores keys for its first nine ticks.
        time.sleep(0.3)

    def test_fire_starts_escape_pauses_cancel_resumes_and_give_up_costs_a_life(self):
        game = self.start()
        window = self.main_window(game)
        x0, y0, _, _ = self.picture(window)
        self.start_from_title(game, window)
        self.wait_line(game, "scene: CPlayField")
        # The standard set's lives at the start, whatever its project gives.
        start_lives = self.lines(game, "lives: ")
        self.assertEqual(len(start_lives), 1, game.output())
        lives = int(start_lives[0].split()[1])
        self.assertGreater(lives, 0)

        # Stage 1 with the camera at the left end: the floor's 60-pixel tiles along the bottom
        # edge, each the same, where neither the player nor a ball stands.
        time.sleep(1.0)
        screen = self.screenshot()
        lit, _ = screen.region_stats(x0, y0 + 464, 640, 16, step=1)
        self.assertGreater(lit, 0.9, "no floor")
        self.assertEqual(screen.digest(x0 + 360, y0 + 464, 60, 16),
                         screen.digest(x0 + 420, y0 + 464, 60, 16), "not the play field's floor")

        # Escape opens the pause menu: two bars of one colour across the screen.
        self.pause(game, window, 1)
        self.assertIn("event: EV_PAUSE 0 0", game.output())
        screen = self.screenshot()
        for bar_y in (22, 136):
            colour = self.uniform(screen, x0, y0 + bar_y, 640, 8)
            self.assertIsNotNone(colour, "no bar at %d" % bar_y)
            self.assertNotEqual(colour, (0, 0, 0))
        self.save_evidence((x0, y0, 640, 480), "pause-menu")
        lives_before = screen.digest(x0 + self.LIVES[0], y0 + self.LIVES[1], *self.LIVES[2:])
        time.sleep(0.3)
        # The background scrolls on; the panel's lives stay as they were.
        self.assertEqual(self.screenshot().digest(x0 + self.LIVES[0], y0 + self.LIVES[1],
                                                  *self.LIVES[2:]), lives_before)

        # Escape again resumes the stage where it was.
        self.tap(window, "Escape")
        self.wait_line(game, "event: EV_RESUME 0 0")
        self.wait_count(game, "scene: CPlayField", 2)

        # Give up (the second item): the try counts as a miss, and the retry has a life less.
        self.pause(game, window, 2)
        self.tap(window, "Right")
        self.tap(window, "Return")
        self.wait_line(game, "event: EV_GIVE_UP 0 0")
        self.wait_line(game, "event: EV_RETRY 0 0", timeout=10)
        self.wait_line(game, "lives: %d" % (lives - 1))
        self.wait_count(game, "scene: CPlayField", 4)
        self.assertEqual(self.lines(game, "lives: "),
                         ["lives: %d" % lives, "lives: %d" % (lives - 1)])

        # The panel in the pause menu shows it.
        self.pause(game, window, 3)
        lives_after = self.screenshot().digest(x0 + self.LIVES[0], y0 + self.LIVES[1],
                                             *self.LIVES[2:])
        self.assertNotEqual(lives_after, lives_before, "the panel still shows the lives of the start")
        self.close_cleanly(game, window)


class QuitFromTitle(Session):

    def test_quit_in_the_title_menu_closes_the_program(self):
        game = self.start()
        window = self.main_window(game)
        self.wait_menu(game)
        self.tap(window, "Right")
        self.tap(window, "Return")
        self.wait_line(game, "event: EV_QUIT 0 0")
        # Closed as by the window's close button: the notice comes first.
        notice = game.wait_window(e2e.NOTICE)
        self.assertTrue(notice, game.output())
        self.keys(notice[0], "Escape")
        self.assertEqual(game.wait_exit(15), 0, game.output())
        self.assertNotIn("event: EV_START", game.output())
        self.assertEqual(self.lines(game, "music: ")[-1], "music: stop")
        self.assertEqual(self.lines(game, "message: "), [])
        self.assertEqual(os.listdir(self.runtime_dir), [])


class DamagedStageSet(Session):

    def test_each_damage_is_reported_at_open_and_the_standard_title_follows(self):
        good = self.build_set("good", [WAITING, SELF_CLEARING])
        entries = self.entries(good)
        project = entries[0]
        first_stage = entries[0x1000]

        def bad_magic(data):
            data[0:9] = b"VDPACKAGF"

        def project_cut_short(data):
            # The directory gives the project's stream 20 bytes: its header and a little body.
            struct.pack_into("<I", data, 64 + 16 * project[2] + 4, 20)

        def first_stage_cut_off(data):
            return data[:first_stage[0] + first_stage[1] // 2]

        misplaced = self.build_set("misplaced", [with_stage_number(WAITING, 1), SELF_CLEARING])
        # Every stage is read when the set opens, so damage to any of them is reported at once,
        # before its title; the program then shows the standard set instead.
        cases = [
            # (file, message)
            (self.edited(good, "magic", bad_magic), READ_ERROR),
            (self.edited(good, "project", project_cut_short), READ_ERROR + END_OF_FILE),
            (self.edited(good, "cut", first_stage_cut_off), READ_ERROR),
            (misplaced, READ_ERROR + BAD_STAGE_DATA),
        ]
        for path, message in cases:
            name = os.path.basename(path)
            with self.subTest(name):
                game = self.start(path, name=name)
                try:
                    window = self.main_window(game)
                    self.wait_line(game, "message: %s: %s" % (e2e.TITLE, message))
                    self.dismiss_box(game, window)
                    self.wait_line(game, "scene: CTitleScene")
                    self.assertRegex(game.output(), r"(?m)^title: std\.qvl - ")
                    self.assertEqual(len(self.lines(game, "message: ")), 1, game.output())
                    self.assertNotIn("error stop", game.output())
                    self.assertNotIn("title: " + name, game.output())
                    self.close_cleanly(game, window)
                finally:
                    game.stop()


class Progress(Session):

    def test_progress_saved_in_one_run_is_known_to_the_next_title(self):
        path = self.build_set("progress", [SELF_CLEARING, WAITING])
        with open(path, "rb") as f:
            crc = zlib.crc32(f.read())
        saves = os.path.join(self.data_home, "quillorvane", "savedata")
        save = os.path.join(saves, "progress.sav")

        first = self.start(path, name="first")
        window = self.main_window(first)
        self.wait_line(first, "title: progress.qvl - 全2面 - selectable 0")
        self.start_from_title(first, window)
        self.wait_line(first, "scene: CPlayField")
        # Only the first stage reached: nothing worth keeping yet.
        self.assertFalse(os.path.exists(save))

        # The ball takes the gold by itself; the clear banner shows for three seconds.
        x0, y0, _, _ = self.picture(window)
        time.sleep(1.8)
        screen = self.screenshot()
        self.assertIsNotNone(screen.lit_box(x0, y0 + 200, 640, 80))
        self.save_evidence((x0, y0, 640, 480), "stage-clear")
        self.wait_line(first, "event: EV_NEXT_STAGE 0 0", timeout=10)
        self.wait_count(first, "scene: CPlayField", 2)

        # The record is kept under the set's CRC-32, lowest byte first.
        self.assertTrue(os.path.isfile(save), first.output())
        with open(save, encoding="ascii") as f:
            text = f.read()
        key = struct.pack("<I", crc).hex().upper()
        self.assertRegex(text, r"(?m)^\[SaveData\]\s*$")
        self.assertRegex(text, r"(?m)^%s=[0-9A-F]{24}\s*$" % key)
        self.close_cleanly(first, window)

        # The next run's title knows the second stage was reached; start still begins at the
        # first stage, with the set's full lives.
        second = self.start(path, name="second")
        window = self.main_window(second)
        self.wait_line(second, "title: progress.qvl - 全2面 - selectable 1")
        self.start_from_title(second, window)
        self.wait_line(second, "scene: CPlayField")
        self.assertEqual(self.lines(second, "lives: "), ["lives: 2"])
        self.close_cleanly(second, window)


if __name__ == "__main__":
    e2e.main(sys.argv)
