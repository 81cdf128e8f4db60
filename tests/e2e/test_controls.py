#!/usr/bin/python3
"""End-to-end tests of the controls: the keys of the settings file, and the controls dialog."""

import sys
import time

import e2e

CONTROLS_DIALOG = "キー設定"
DEFAULT_CANCEL = "Escape,KP_Insert,Shift_L,Shift_R"
DEFAULT_FIRE = "Up,Down,KP_Begin,KP_Up,space,Control_R,Control_L,Return,KP_Enter"


class Session(e2e.Session):

    def start_at_title_menu(self, **kw):
        """A run and its main window, once the title's menu takes keys (its music starts with
        it, and for ten ticks after that it takes none)."""
        game = self.start(**kw)
        window = self.main_window(game)
        self.assertTrue(window, game.output())
        self.assertTrue(game.wait_output("music: play 2"), game.output())
        time.sleep(0.3)
        return game, window[0]

    def starts_the_game(self, game, window, key, tries=4):
        """Whether tapping key in the title menu starts the first stage."""
        for _ in range(tries):
            self.tap(window, key)
            if game.wait_output("event: EV_START 0 0", timeout=1):
                return True
        return False

    def said(self, game, text):
        self.assertTrue(game.wait_output("controls dialog: " + text, timeout=5), game.output())

    def open_controls(self, game, window):
        start = len(game.output())
        self.keys(window, "alt+o", "k")
        self.assertTrue(game.wait_output("dialog: " + CONTROLS_DIALOG), game.output())
        found = game.wait_window(CONTROLS_DIALOG)
        self.assertTrue(found, game.output())
        time.sleep(0.5)
        return found[0], start


class Bindings(Session):

    def test_fire_from_the_settings_file(self):
        self.write_settings("[Controls]\nFire=x, nosuchkey\n")
        game, window = self.start_at_title_menu()
        self.assertIn('controls: Fire: no key is called "nosuchkey", skipped', game.output())
        # Space is no longer fire; x is.
        self.assertFalse(self.starts_the_game(game, window, "space", tries=3), game.output())
        self.assertTrue(self.starts_the_game(game, window, "x"), game.output())
        self.assertEqual(self.close_game(game, window), 0, game.output())
        # Written back as read; the buttons the file left out as their defaults.
        self.assertEqual(self.setting("Fire", "Controls"), "x")
        self.assertEqual(self.setting("Cancel", "Controls"), DEFAULT_CANCEL)
        self.assertEqual(self.setting("PadFire", "Controls"), "a")


class Dialog(Session):

    def test_the_dialog_binds_a_pressed_key_and_keeps_it(self):
        game, window = self.start_at_title_menu()

        # Cancel leaves everything as it was, even a key taken from another button.
        dialog, _ = self.open_controls(game, window)
        self.keys(dialog, "alt+a")
        self.said(game, "「左」に割り当てるキーを押してください。")
        # Escape, pressed for a key, is the key and not the dialog's cancel.
        self.keys(dialog, "Escape")
        self.said(game, "Escape を「キャンセル」から「左」に移しました。")
        self.keys(dialog, "Escape")
        self.assertTrue(game.wait_output("dialog closed: %s cancel" % CONTROLS_DIALOG),
                        game.output())

        # Fire (the third row) takes x; the window's keys are refused with a word.
        dialog, start = self.open_controls(game, window)
        self.screenshot()
        self.save_evidence(self.geometry(dialog), "controls-dialog")
        self.keys(dialog, "Down", "Down", "alt+a")
        self.said(game, "「ショット」に割り当てるキーを押してください。")
        for key, name in (("F4", "F4"), ("alt+x", None)):
            self.keys(dialog, key)
            if name:
                self.said(game, name + " はメニューとウィンドウが使うキーなので割り当てられません。")
            else:
                self.said(game, "Alt と一緒に押したキーはメニューが使うので割り当てられません。")
        self.assertNotIn("fullscreen: ", game.output()[start:])
        self.keys(dialog, "x")
        self.said(game, "x を「ショット」に割り当てました。")
        time.sleep(0.3)
        self.screenshot()
        self.save_evidence(self.geometry(dialog), "controls-dialog-x")
        self.keys(dialog, "Return")
        self.assertTrue(game.wait_output("dialog closed: %s OK" % CONTROLS_DIALOG),
                        game.output())
        # Kept at once, and in effect at once.
        self.assertEqual(self.setting("Fire", "Controls"), DEFAULT_FIRE + ",x")
        self.assertEqual(self.setting("Cancel", "Controls"), DEFAULT_CANCEL)
        self.focus(window)
        time.sleep(0.3)
        self.assertTrue(self.starts_the_game(game, window, "x"), game.output())
        self.assertEqual(self.close_game(game, window), 0, game.output())
        self.assertEqual(self.setting("Fire", "Controls"), DEFAULT_FIRE + ",x")
        self.assertEqual(self.setting("Left", "Controls"), "Left,KP_Left,z")


if __name__ == "__main__":
    e2e.main(sys.argv)
