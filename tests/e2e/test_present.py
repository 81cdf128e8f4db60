#!/usr/bin/python3
"""End-to-end tests of the picture at any size: a window made larger by hand, full screen at
the desktop's own resolution, the pointer held there, and Alt+Enter. With a window manager
(openbox), as on a desktop."""

import sys
import time

import e2e

FULLSCREEN = 32771
WINDOW_SCALES = (32794, 32795, 32796, 32797)
SCALING_WHOLE, SCALING_FILL = 32798, 32799


class Session(e2e.Session):

    WINDOW_MANAGER = True

    def start_title(self):
        game = self.start()
        window = self.main_window(game)
        self.assertTrue(window, game.output())
        self.assertTrue(game.wait_output("scene: CTitleScene"), game.output())
        # The title fades in: its picture is whole after a moment.
        time.sleep(2.5)
        return game, window[0]

    def wait_picture_line(self, game, w, h, x, y, area, zoom, timeout=10):
        line = "picture: %dx%d at %d,%d in %dx%d zoom %d" % (w, h, x, y, area[0], area[1], zoom)
        self.assertTrue(game.wait_output(line, timeout), line + "\n" + game.output())

    def assert_blocks(self, shot, region, k):
        """The region is lit and made of k x k blocks of one colour each (what a nearest-
        neighbour enlargement by k gives), looked at in a sample of rows of blocks. A window
        as wide as the screen has its frame's border at the left: what falls off the screen is
        left out."""
        x0, y0, w, h = region
        w = min(w, (self.x.size[0] - x0) // k * k)
        h = min(h, (self.x.size[1] - y0) // k * k)
        lit, colours = shot.region_stats(x0, y0, w, h, step=k)
        self.assertGreater(lit, 0.5)
        self.assertGreater(colours, 8)
        for by in range(0, h // k, 7):
            for bx in range(0, w // k):
                first = shot.pixel(x0 + bx * k, y0 + by * k)
                for dy in range(k):
                    for dx in range(k):
                        p = shot.pixel(x0 + bx * k + dx, y0 + by * k + dy)
                        if p != first:
                            self.fail("block %d,%d of %d x %d is not one colour at %d,%d"
                                      % (bx, by, k, k, dx, dy))

    def assert_only_picture_lit(self, shot, picture):
        """Nothing outside the picture is lit: black bars on every side."""
        x, y, w, h = picture
        sw, sh = self.x.size
        for bar in ((0, 0, sw, y), (0, y + h, sw, sh - y - h), (0, y, x, h),
                    (x + w, y, sw - x - w, h)):
            if bar[2] > 0 and bar[3] > 0:
                self.assertEqual(shot.region_stats(*bar)[0], 0, bar)

    def wait_count(self, game, text, count, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if game.output().count(text) >= count:
                return True
            time.sleep(0.1)
        return False

    def full_screen_window(self, game, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for w in game.windows():
                if self.geometry(w) == (0, 0) + tuple(self.x.size):
                    return w
            time.sleep(0.1)
        return None


class ResizedWindow(Session):

    SCREEN = (2560, 2048)

    def test_larger_window_shows_the_picture_by_whole_factors(self):
        game, window = self.start_title()
        x, y, w, h = self.geometry(window)
        self.assertEqual(w, 640)
        bar = h - 480  # the menu bar above the picture
        self.wait_picture_line(game, 640, 480, 0, 0, (640, 480), 1)
        for k in (2, 4):
            self.run_x("xdotool", "windowsize", str(window), str(640 * k), str(480 * k + bar))
            self.wait_picture_line(game, 640 * k, 480 * k, 0, 0, (640 * k, 480 * k), k)
            time.sleep(0.5)
            x, y, w, h = self.geometry(window)
            self.assertEqual((w, h), (640 * k, 480 * k + bar))
            shot = self.screenshot()
            self.assert_blocks(shot, (x, y + bar, 640 * k, 480 * k), k)
            self.save_evidence((x, y, w, h), "window-x%d" % k)
        # A size between two factors: the smaller one, centred, with bars.
        self.run_x("xdotool", "windowsize", str(window), "1500", str(1100 + bar))
        self.wait_picture_line(game, 1280, 960, 110, 70, (1500, 1100), 2)
        time.sleep(0.5)
        x, y, w, h = self.geometry(window)
        shot = self.screenshot()
        self.assertEqual(shot.lit_box(x, y + bar, w, h - bar), (x + 110, y + bar + 70, 1280, 960))
        # The menu bar is where it was: a click on its second title opens the settings menu.
        start = len(game.output())
        self.run_x("xdotool", "mousemove", str(x + 105), str(y + bar // 2), "click", "1")
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and FULLSCREEN not in self.menu_states(game, start):
            time.sleep(0.1)
        self.assertIn(FULLSCREEN, self.menu_states(game, start), game.output()[start:])
        self.run_x("xdotool", "key", "Escape")
        time.sleep(0.3)
        self.assertEqual(self.close_game(game, window), 0, game.output())


class WindowSizeMenu(Session):
    """The window's size chosen from the settings menu, kept for the next start."""

    SCREEN = (1600, 1200)

    def test_chosen_window_size_is_applied_and_kept(self):
        game, window = self.start_title()
        self.wait_picture_line(game, 640, 480, 0, 0, (640, 480), 1)
        start = len(game.output())
        self.keys(window, "alt+o", "s")
        time.sleep(0.6)
        states = self.menu_states(game, start)
        # x1 and x2 fit on 1600 x 1200 with the window's frame; x3 and x4 do not.
        self.assertEqual([states[c][1:] for c in WINDOW_SCALES],
                         [(True, True), (False, True), (False, False), (False, False)])
        self.assertEqual(states[SCALING_WHOLE][1:], (True, True))
        self.assertEqual(states[SCALING_FILL][1:], (False, True))
        self.keys(window, "2")
        self.wait_picture_line(game, 1280, 960, 0, 0, (1280, 960), 2)
        self.assertEqual(self.close_game(game, window), 0, game.output())
        self.assertEqual(self.setting("WindowScale"), "2")
        self.assertEqual(self.setting("PictureScaling"), "0")

        # The next start opens at that size; a size kept from a larger monitor comes down to
        # the largest that fits.
        self.write_settings("[Settings]\nWindowScale=4\nPictureScaling=1\n")
        game = self.start()
        self.assertTrue(game.wait_output("scene: CTitleScene"), game.output())
        self.wait_picture_line(game, 1280, 960, 0, 0, (1280, 960), 2)
        window = [w for w in game.windows() if self.geometry(w)[2] == 1280]
        self.assertTrue(window, game.output())
        window = window[0]
        start = len(game.output())
        self.keys(window, "alt+o", "s")
        time.sleep(0.6)
        states = self.menu_states(game, start)
        self.assertEqual(states[WINDOW_SCALES[1]][1], True)
        self.assertEqual(states[SCALING_FILL][1], True)
        self.run_x("xdotool", "key", "--delay", "120", "Escape", "Escape")
        time.sleep(0.3)
        self.assertEqual(self.close_game(game, window), 0, game.output())


class FullScreenOn1280x1024(Session):

    SCREEN = (1280, 1024)

    def test_full_screen_fills_the_screen_at_twice_the_size(self):
        game, window = self.start_title()
        self.tap(window, "F4")
        self.assertTrue(game.wait_output("fullscreen: entered 1"), game.output())
        self.assertIsNotNone(self.full_screen_window(game), game.output())
        self.wait_picture_line(game, 1280, 960, 0, 32, (1280, 1024), 2)
        self.assertTrue(game.wait_output("pointer: held"), game.output())
        time.sleep(0.5)
        shot = self.screenshot("fullscreen-1280x1024")
        self.assert_blocks(shot, (0, 32, 1280, 960), 2)
        self.assert_only_picture_lit(shot, (0, 32, 1280, 960))
        # Alt+Enter leaves and enters as F4 does, and its Enter does not start the game.
        scenes = game.output().count("scene: ")
        self.keys(self.full_screen_window(game), "alt+Return")
        self.assertTrue(self.wait_count(game, "fullscreen: left 0", 1), game.output())
        self.assertTrue(game.wait_output("pointer: free"), game.output())
        window = self.main_window(game)
        self.assertTrue(window, game.output())
        self.keys(window[0], "alt+KP_Enter")
        self.assertTrue(self.wait_count(game, "fullscreen: entered 1", 2), game.output())
        time.sleep(0.5)
        self.assertEqual(game.output().count("command: %d" % FULLSCREEN), 3, game.output())
        self.assertEqual(game.output().count("scene: "), scenes, game.output())
        self.tap(self.full_screen_window(game), "F4")
        self.assertTrue(self.wait_count(game, "fullscreen: left 0", 2), game.output())
        window = self.main_window(game)
        self.assertTrue(window, game.output())
        self.assertEqual(self.close_game(game, window[0]), 0, game.output())


class FullScreenOn1920x1080(Session):

    SCREEN = (1920, 1080)

    def test_full_screen_centres_the_picture_at_twice_the_size(self):
        self.write_settings("[Settings]\nFullscreen=1\n")
        game = self.start()
        self.assertTrue(game.wait_output("fullscreen: entered 1"), game.output())
        self.assertTrue(game.wait_output("scene: CTitleScene"), game.output())
        self.wait_picture_line(game, 1280, 960, 320, 60, (1920, 1080), 2)
        time.sleep(2.5)
        shot = self.screenshot("fullscreen-1920x1080")
        self.assert_blocks(shot, (320, 60, 1280, 960), 2)
        self.assert_only_picture_lit(shot, (320, 60, 1280, 960))
        screen_window = self.full_screen_window(game)
        self.assertIsNotNone(screen_window, game.output())
        self.tap(screen_window, "F4")
        self.assertTrue(game.wait_output("fullscreen: left 0"), game.output())
        window = self.main_window(game)
        self.assertTrue(window, game.output())
        self.assertEqual(self.close_game(game, window[0]), 0, game.output())


if __name__ == "__main__":
    e2e.main(sys.argv)
