#!/usr/bin/python3
"""End-to-end tests of the program's start, window, single-instance guard and close."""

import os
import sys
import time

import e2e
from e2e import TITLE

BAD_PATTERNS = "パターンデータが異常です"
DOUBLE_START = "二重起動はできません"


def message_line(caption, text):
    return "message: %s: %s" % (caption, text)


class Session(e2e.Session):

    def wait_box(self, window):
        """The drawn part of a message box, once it is on the screen."""
        region = self.geometry(window)
        screen = self.wait_picture(region, 0.02)
        drawn = screen.lit_box(*region)
        self.assertIsNotNone(drawn, "the box was not drawn")
        # Big enough for a line of text and a button.
        self.assertGreater(drawn[2], 100)
        self.assertGreater(drawn[3], 40)
        return drawn


class StartAndClose(Session):

    def test_window_is_640_by_480_and_shows_the_title(self):
        game = self.start()
        windows = game.wait_window()
        self.assertEqual(len(windows), 1, game.output())
        x, y, w, h = self.geometry(windows[0])
        # Nothing around it on a bare X server: the window is its client area, the menu bar
        # on top of the 640 x 480 picture.
        self.assertEqual(w, 640)
        self.assertTrue(480 < h < 480 + 60, h)
        self.assertEqual((x, y), (0, 0))
        x, y, w, h = self.picture(windows[0])
        if not game.wait_output("scene: ", timeout=5):
            # The standard set opens into a controller that shows nothing yet.
            self.skipTest("this build makes no scene current for the standard stage set")
        # The picture presented is the display's: once the intro (2.32 s) is over, the title's
        # menu and scrolling background are all over it.
        time.sleep(3)
        screen = self.wait_picture((x, y, w, h), 0.5, timeout=15, colours=8)
        lit, colours = screen.region_stats(x, y, w, h)
        self.assertGreater(lit, 0.5, "the window stayed black")
        self.assertGreater(colours, 8, "a flat picture is not the title")
        self.save_evidence((x, y, w, h), "window")
        self.assertTrue(game.running())

    def test_closing_the_window_ends_the_process_cleanly(self):
        game = self.start()
        windows = game.wait_window()
        self.assertTrue(windows, game.output())
        time.sleep(0.5)  # a few passes of the loop
        started = time.monotonic()
        code = self.close_game(game, windows[0])
        self.assertEqual(code, 0, game.output())
        # A second's wait after the notice, and nothing long besides.
        self.assertLess(time.monotonic() - started, 10)
        # The single-instance lock goes with it, so the next start is not refused.
        self.assertEqual(os.listdir(self.runtime_dir), [])
        again = self.start(name="again")
        self.assertTrue(again.wait_window(), again.output())
        self.assertNotIn(DOUBLE_START, again.output())


class SingleInstance(Session):

    def test_second_start_is_refused_and_the_first_runs_on(self):
        first = self.start(name="first")
        main_window = first.wait_window()
        self.assertTrue(main_window, first.output())

        second = self.start(name="second")
        self.assertTrue(second.wait_output(message_line(TITLE, DOUBLE_START)), second.output())
        dialog = second.wait_window()
        self.assertEqual(len(dialog), 1, "the refusal is shown in a box of its own")
        drawn = self.wait_box(dialog[0])
        self.save_evidence(drawn, "double-start")
        # Only the box: the second copy never made a main window.
        self.assertEqual(len(second.windows()), 1)
        self.keys(dialog[0], "Return")
        code = second.wait_exit(10)
        self.assertIsNotNone(code, "the refused copy did not end")
        self.assertGreaterEqual(code, 0, "the refused copy crashed")

        # The first copy is untouched: same window, still running, still closable.
        self.assertTrue(first.running())
        self.assertEqual(first.windows(), main_window)
        self.assertNotIn(DOUBLE_START, first.output())
        self.assertEqual(self.close_game(first, main_window[0]), 0, first.output())


class CommandLine(Session):

    def test_the_stage_file_named_and_its_quotes(self):
        std = os.path.join(self.data_dir, "stages", "std.qvl")
        damaged = os.path.join(self.tmp, "damaged.qmp")
        with open(damaged, "wb") as f:
            f.write(b"not a map document at all" * 4)
        unsupported = "サポートしていない拡張子です"
        missing = "が見つかりません"
        cases = [
            # (arguments, message, what follows)
            ([], None, "scene: CTitleScene"),  # the standard set
            (['"%s"' % std], None, "scene: CTitleScene"),  # quotes left on by a launcher
            (["/nowhere/Upper.QVL"], "/nowhere/Upper.QVL" + missing, None),  # opened as a set
            (["/nowhere/one.qmp"], "/nowhere/one.qmp" + missing, None),
            ([damaged], "", None),  # the loader's own exception, whatever its text
            (["notes.txt"], unsupported, None),
            (['""'], unsupported, None),  # two quotes alone are a file name, not a stage file
        ]
        for args, message, follows in cases:
            with self.subTest(args=args):
                game = self.start(*args, name="run")
                try:
                    window = self.main_window(game)
                    self.assertTrue(window, game.output())
                    if message is not None:
                        self.assertTrue(game.wait_output(message_line(TITLE, message)),
                                        game.output())
                        box = [w for w in game.wait_window(count=2) if w != window[0]]
                        self.assertTrue(box, game.output())
                        self.keys(box[0], "Return")
                        # Nothing of the file opened: the standard set's title follows.
                        self.assertTrue(game.wait_output("scene: CTitleScene"), game.output())
                        self.assertIn("fall back: ", game.output())
                    else:
                        self.assertTrue(game.wait_output(follows), game.output())
                        self.assertNotIn("message: ", game.output())
                    # Either way the program runs on, and closes when asked.
                    self.assertTrue(game.running())
                    self.assertEqual(self.close_game(game, window[0]), 0, game.output())
                finally:
                    game.stop()


class Keyboard(Session):

    def test_keys_reach_the_game(self):
        game = self.start()
        window = self.main_window(game)
        self.assertTrue(window, game.output())
        region = self.picture(window[0])
        # The title ignores keys during its intro (2.32 s of ticks); after it, fire on the
        # numeric pad's Enter (an extended key) starts the first stage.
        self.assertTrue(game.wait_output("scene: CTitleScene"), game.output())
        time.sleep(2.5)
        started = False
        for _ in range(8):
            self.tap(window[0], "KP_Enter")
            if game.wait_output("event: EV_START 0 0", timeout=1):
                started = True
                break
        self.assertTrue(started, game.output())
        self.assertTrue(game.wait_output("scene: CPlayField"), game.output())
        time.sleep(1.5)
        self.screenshot()
        self.save_evidence(region, "play-field")
        # Escape (cancel) opens the pause menu.
        self.tap(window[0], "Escape")
        self.assertTrue(game.wait_output("event: EV_PAUSE 0 0"), game.output())
        self.assertTrue(game.wait_output("scene: CPauseScene"), game.output())
        self.assertEqual(self.close_game(game, window[0]), 0, game.output())


class BadPatternArchive(Session):

    SETTINGS = ("[Settings]\nFullscreen=0\nSoundEnable=0\nBGMType=2\nShowFPS=1\n"
                "KeyEnable=1\nJoyEnable=0\n")

    def stored_settings(self):
        path = os.path.join(self.config_home, "quillorvane", "settings.ini")
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        # The program-folder strings are rewritten at every start; the settings are not.
        return [l for l in lines if l and not l.startswith(("AppDirYen=", "GoldDirYen="))]

    def test_bad_archive_ends_the_program_and_keeps_the_settings(self):
        cases = [
            ("missing", None, True),  # the library reports the file first
            ("one-short", 167, False),
            ("one-over", 169, False),
        ]
        settings_dir = os.path.join(self.config_home, "quillorvane")
        os.makedirs(settings_dir, exist_ok=True)
        for name, count, plexa_error in cases:
            with self.subTest(name):
                with open(os.path.join(settings_dir, "settings.ini"), "w") as f:
                    f.write(self.SETTINGS)
                before = self.stored_settings()
                game = self.start(data_dir=self.make_data(name, count), name=name)
                if plexa_error:
                    self.assertTrue(game.wait_output("message: Plexa Error: "), game.output())
                    box = game.wait_window("Plexa Error")
                    self.assertTrue(box, game.output())
                    self.keys(box[0], "Return")
                self.assertTrue(game.wait_output(message_line(TITLE, BAD_PATTERNS)),
                                game.output())
                box = game.wait_window()
                self.assertTrue(box, game.output())
                drawn = self.wait_box(box[0])
                if name == "missing":
                    self.save_evidence(drawn, "bad-archive")
                self.keys(box[0], "Return")
                self.assertEqual(game.wait_exit(15), 0, game.output())
                # Nothing of the game ran: no other message, settings as they were.
                messages = [l for l in game.output().splitlines() if l.startswith("message: ")]
                self.assertEqual(len(messages), 2 if plexa_error else 1, messages)
                self.assertEqual(self.stored_settings(), before)
                self.assertEqual(os.listdir(self.runtime_dir), [])


if __name__ == "__main__":
    e2e.main(sys.argv)
