#!/usr/bin/python3
"""End-to-end tests of the settings, the menus, the dialogs, full screen and replays."""

import os
import shutil
import sys
import time

import e2e
from e2e import NOTICE, SCREEN, TITLE

MISSING = "が見つかりません"
OPEN_DIALOG = "開く"
VERSION_DIALOG = "ﾊﾞｰｼﾞｮﾝ情報"
INTERVAL_DIALOG = "レンダリング間隔"
INTERVAL_REFUSAL = "レンダリング間隔は1から8までだよぉ～"
SETTINGS_REPAIRED = "設定ファイルの壊れていた部分を初期設定に戻しました。"
SETTINGS_NOT_SAVED = "設定を保存できません。"

# Command numbers.
FULLSCREEN, NO_VRAM, SOUND, OPEN = 32771, 32781, 32782, 32786
BGM_NONE, BGM_MIDI, BGM_WAVE = 32787, 32788, 32789
KEYS, JOYSTICK, NOTHING, FPS = 32790, 32791, 32792, 32793
RECENT1, EXIT, HELP, ABOUT = 57616, 57665, 57670, 57664


def message_line(text):
    return "message: %s: %s" % (TITLE, text)


class Session(e2e.Session):

    def start_main(self, *args, **kw):
        """A run and its main window, once the title is up."""
        game = self.start(*args, **kw)
        window = self.main_window(game)
        self.assertTrue(window, game.output())
        self.assertTrue(game.wait_output("scene: CTitleScene"), game.output())
        return game, window[0]

    def open_menu(self, game, window, *keys):
        """Opens a menu with the keyboard (Alt and its mnemonic, then the mnemonics of
        submenus) and returns the states of the items shown on the way."""
        start = len(game.output())
        self.keys(window, *keys)
        time.sleep(0.6)
        return self.menu_states(game, start)

    def close_menus(self, window, depth):
        self.run_x("xdotool", "key", "--delay", "120", *(["Escape"] * depth))
        time.sleep(0.3)

    def window_named(self, game, name, timeout=20):
        found = game.wait_window(name, timeout=timeout)
        self.assertTrue(found, "no window %r: %s" % (name, game.output()))
        return found[0]

    def answer_box(self, game, text="", key="Return"):
        """Waits for the message box with text (any text: a message at all) and closes it."""
        self.assertTrue(game.wait_output(message_line(text)), game.output())
        box = [w for w in game.wait_window(count=2) if self.geometry(w)[2] != 640 or
               self.geometry(w)[3] < 480]
        self.assertTrue(box, game.output())
        self.keys(box[0], key)
        time.sleep(0.3)

    def answer_start_box(self, game, text):
        """Answers the message box shown at start, before the main window exists."""
        self.assertTrue(game.wait_output(message_line(text)), game.output())
        box = game.wait_window()
        self.assertEqual(len(box), 1, game.output())
        self.assertLess(self.geometry(box[0])[3], 480)
        self.keys(box[0], "Return")
        time.sleep(0.3)

    def full_screen_window(self, game, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for w in game.windows():
                if self.geometry(w) == (0, 0) + tuple(self.x.size):
                    return w
            time.sleep(0.1)
        return None

    def type_path(self, dialog, path):
        """Types a path into the open-file dialog and accepts it."""
        self.focus(dialog)
        self.run_x("xdotool", "key", "ctrl+l")
        time.sleep(0.3)
        self.run_x("xdotool", "key", "ctrl+a")
        self.run_x("xdotool", "type", "--delay", "15", path)
        time.sleep(0.5)
        self.run_x("xdotool", "key", "Return")


class Settings(Session):

    def test_full_screen_and_no_vram_at_start(self):
        self.write_settings("[Settings]\nFullscreen=1\nDontUseVRAM=1\n")
        for run in ("first", "second"):
            with self.subTest(run):
                game = self.start(name=run)
                # Entered with the plain flags, then again at once without video memory.
                self.assertTrue(game.wait_output("fullscreen: entered 1 flags 0x0005"),
                                game.output())
                out = game.output()
                self.assertLess(out.index("fullscreen: entered 1 flags 0x000D"),
                                out.index("fullscreen: entered 1 flags 0x0005"))
                window = self.full_screen_window(game)
                self.assertIsNotNone(window, game.output())
                # The user's last choice is what the next start finds.
                self.assertEqual(self.close_game(game, window), 0, game.output())
                self.assertEqual(self.setting("Fullscreen"), "1")
                self.assertEqual(self.setting("DontUseVRAM"), "1")

    def test_music_type_out_of_range_leaves_the_music_off(self):
        self.write_settings("[Settings]\nBGMType=5\n")
        game, window = self.start_main()
        states = self.open_menu(game, window, "alt+o", "b")
        self.screenshot()
        self.save_evidence((0, 0, 640, 200), "menu-bgm-none")
        self.close_menus(window, 2)
        self.assertEqual(states[BGM_NONE], ("なし(&N)", True, True))
        self.assertEqual(states[BGM_MIDI], ("MIDI (&M)", False, True))
        # No wave folder installed: WAVE is greyed.
        self.assertEqual(states[BGM_WAVE], ("WAVE (&W)", False, False))
        self.assertEqual(self.close_game(game, window), 0, game.output())
        self.assertEqual(self.setting("BGMType"), "0")

    def test_wave_folder_keys(self):
        folder = self.mkdir("wave music")
        cases = [
            # (WaveBGMVer, folder, WaveBGMInstallNow, WAVE marked, WAVE enabled, saved type,
            #  the install key afterwards)
            ("2", folder, "1", True, True, "2", "0"),
            ("1", folder, "1", False, False, "1", "1"),  # another layout: ignored
            ("2", folder + "/gone", "1", False, False, "1", "1"),
        ]
        for version, where, now, marked, enabled, saved, after in cases:
            with self.subTest(version=version, folder=where):
                self.write_settings("[Settings]\nBGMType=1\nWaveBGMVer=%s\nWaveBGMDir=%s\n"
                                    "WaveBGMInstallNow=%s\n" % (version, where, now))
                game, window = self.start_main(name="wave")
                try:
                    # Cleared as soon as it was used, not only at exit.
                    self.assertEqual(self.setting("WaveBGMInstallNow"), after)
                    states = self.open_menu(game, window, "alt+o", "b")
                    self.close_menus(window, 2)
                    self.assertEqual(states[BGM_WAVE][1:], (marked, enabled))
                    self.assertEqual(states[BGM_MIDI][1], not marked)
                    self.assertEqual(self.close_game(game, window), 0, game.output())
                finally:
                    game.stop()
                self.assertEqual(self.setting("BGMType"), saved)
                self.assertEqual(self.setting("WaveBGMInstallNow"), after)
                self.assertEqual(self.setting("WaveBGMVer"), version)
                self.assertEqual(self.setting("WaveBGMDir"), where)
        # The next start takes the type from "BGMType" (2, saved at exit).
        self.write_settings("[Settings]\nBGMType=2\nWaveBGMVer=2\nWaveBGMDir=%s\n"
                            "WaveBGMInstallNow=0\n" % folder)
        game, window = self.start_main(name="next")
        states = self.open_menu(game, window, "alt+o", "b")
        self.close_menus(window, 2)
        self.assertEqual(states[BGM_WAVE], ("WAVE (&W)", True, True))
        self.assertEqual(self.close_game(game, window), 0, game.output())

    def test_settings_persist_across_runs(self):
        game, window = self.start_main(name="first")
        # Sound effects off, FPS display on, joystick off, music off: through the menus.
        self.open_menu(game, window, "alt+o", "w")
        self.open_menu(game, window, "alt+o", "d", "f")
        self.open_menu(game, window, "alt+o", "d", "i", "j")
        self.open_menu(game, window, "alt+o", "b", "n")
        time.sleep(0.3)
        for command in (SOUND, FPS, JOYSTICK, BGM_NONE):
            self.assertIn("command: %d" % command, game.output())
        self.assertEqual(self.close_game(game, window), 0, game.output())
        stored = self.read_settings()
        expected = {"Fullscreen": "0", "SoundEnable": "0", "BGMType": "0", "ShowFPS": "1",
                    "DontUseVRAM": "0", "KeyEnable": "1", "JoyEnable": "0"}
        for key, value in expected.items():
            self.assertEqual(stored.get(("Settings", key)), value, key)
        # The program's folder, with its trailing separator, for installers.
        app_dir = os.path.dirname(os.path.abspath(e2e.PROGRAM)) + "/"
        self.assertEqual(stored.get(("Settings", "AppDirYen")), app_dir)
        self.assertEqual(stored.get(("Settings", "GoldDirYen")), app_dir)
        self.assertEqual(stored.get(("Recent File List", "File1")),
                         os.path.join(self.data_dir, "stages", "std.qvl"))

        game, window = self.start_main(name="second")
        states = self.open_menu(game, window, "alt+o", "b")
        self.close_menus(window, 2)
        states.update(self.open_menu(game, window, "alt+o", "d", "i"))
        self.close_menus(window, 3)
        self.assertEqual(states[FULLSCREEN][1], False)
        self.assertEqual(states[SOUND][1], False)
        self.assertEqual(states[BGM_NONE][1], True)
        self.assertEqual(states[BGM_MIDI][1], False)
        self.assertEqual(states[FPS][1], True)
        self.assertEqual(states[NO_VRAM][1], False)
        self.assertEqual(states[KEYS][1], True)
        self.assertEqual(states[JOYSTICK][1], False)
        self.assertEqual(self.close_game(game, window), 0, game.output())

    def test_a_cut_settings_file_is_repaired_once_and_kept_as_a_backup(self):
        std = os.path.join(self.data_dir, "stages", "std.qvl")
        damaged = ("[Settings]\nShowFPS=1\nBGMType=0\n[Recent File List]\nFile1=%s\n"
                   "[Installer]\nVersion=3\n[Recent Fi" % std)
        self.write_settings(damaged)
        game = self.start(name="damaged")
        # Said once, in the game's words, before the window is up.
        self.answer_start_box(game, SETTINGS_REPAIRED)
        window = self.main_window(game)
        self.assertTrue(window, game.output())
        self.assertTrue(game.wait_output("scene: CTitleScene"), game.output())
        states = self.open_menu(game, window[0], "alt+o", "d")
        self.close_menus(window[0], 2)
        self.assertEqual(states[FPS][1], True)
        self.assertEqual(self.close_game(game, window[0]), 0, game.output())
        self.assertEqual(game.output().count("message: "), 1, game.output())
        with open(self.settings_path() + ".bak", encoding="utf-8") as f:
            self.assertEqual(f.read(), damaged)
        with open(self.settings_path(), encoding="utf-8") as f:
            repaired = f.read()
        self.assertNotIn("[Recent Fi\n", repaired)
        self.assertIn("[Installer]\nVersion=3\n", repaired)
        self.assertEqual(self.setting("File1", "Recent File List"), std)
        self.assertEqual(self.setting("BGMType"), "0")

        # Nothing left to say at the next start.
        game, window = self.start_main(name="next")
        self.assertEqual(self.close_game(game, window), 0, game.output())
        self.assertNotIn("message: ", game.output())

    def test_a_settings_folder_that_cannot_be_made_gives_one_message(self):
        # A file stands where the settings folder would go.
        with open(os.path.join(self.config_home, "quillorvane"), "w") as f:
            f.write("not a folder")
        game = self.start(name="unwritable")
        self.answer_start_box(game, SETTINGS_NOT_SAVED)
        window = self.main_window(game)
        self.assertTrue(window, game.output())
        self.assertTrue(game.wait_output("scene: CTitleScene"), game.output())
        # Changed and written at exit again, without a second message.
        self.open_menu(game, window[0], "alt+o", "w")
        self.assertEqual(self.close_game(game, window[0]), 0, game.output())
        self.assertEqual(game.output().count("message: "), 1, game.output())
        self.assertEqual(os.listdir(self.config_home).count("quillorvane"), 1)
        with open(os.path.join(self.config_home, "quillorvane")) as f:
            self.assertEqual(f.read(), "not a folder")


class Menus(Session):

    MENUS = {
        "game": ({OPEN: ("ステージファイルを開く(&O)...\\tF5", None, True),
                  EXIT: ("ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)\\tAlt+F4", None, True)},
                 ("alt+g",), 1),
        "settings": ({FULLSCREEN: ("ﾌﾙｽｸﾘｰﾝ(&F)\\tF4", False, True),
                      "BGM (&B)": ("BGM (&B)", None, True),
                      SOUND: ("効果音有効(&W)", True, True),
                      "詳細設定(&D)": ("詳細設定(&D)", None, True)},
                     ("alt+o",), 1),
        "bgm": ({BGM_NONE: ("なし(&N)", False, True), BGM_MIDI: ("MIDI (&M)", True, True),
                 BGM_WAVE: ("WAVE (&W)", False, False)},
                ("alt+o", "b"), 2),
        "details": ({"操作デバイス(&I)": ("操作デバイス(&I)", None, True),
                     NO_VRAM: ("VRAMを使わない(&V)", False, True),
                     FPS: ("FPS表示(&F)", False, True)},
                    ("alt+o", "d"), 2),
        "devices": ({KEYS: ("キーボード有効(&K)", True, True),
                     JOYSTICK: ("ジョイスティック有効(&J)", True, True)},
                    ("alt+o", "d", "i"), 3),
        "help": ({HELP: ("マニュアル(&M)\\tF1", None, True),
                  ABOUT: ("バージョン情報(&A)...", None, True)},
                 ("alt+h",), 1),
    }

    def test_every_menu_in_the_real_window(self):
        game, window = self.start_main()
        time.sleep(2.5)  # past the title's intro: its background moves from now on
        picture = self.picture(window)
        # Right of every menu, and below them.
        still = (picture[0] + 420, picture[1] + 300, 200, 160)
        for name, (items, keys, depth) in self.MENUS.items():
            with self.subTest(name):
                states = self.open_menu(game, window, *keys)
                first = self.screenshot()
                if name in ("game", "bgm", "devices", "help"):
                    self.save_evidence((0, 0, 640, picture[1] + picture[3]), "menu-" + name)
                time.sleep(0.5)
                second = self.screenshot()
                self.close_menus(window, depth)
                for command, state in items.items():
                    self.assertEqual(states.get(command), state, command)
                # The game waits while a menu is open.
                self.assertEqual(first.digest(*still), second.digest(*still))
        # The recent-file list holds the standard set, opened at start.
        states = self.open_menu(game, window, "alt+g")
        self.close_menus(window, 1)
        label, _, enabled = states[RECENT1]
        self.assertTrue(label.startswith("&1 ") and label.endswith("std.qvl"), label)
        self.assertTrue(enabled)
        # And it runs on once the menus are closed.
        time.sleep(0.5)
        a = self.screenshot().digest(*still)
        time.sleep(0.5)
        self.assertNotEqual(a, self.screenshot().digest(*still))
        self.assertEqual(self.close_game(game, window), 0, game.output())

    def test_f9_does_nothing(self):
        game, window = self.start_main()
        # The way the picture is drawn is settled once the first frames are out; its line
        # comes on its own time, before F9 is pressed.
        self.assertTrue(game.wait_output("), renderer "), game.output())
        before = self.geometry(window)
        start = len(game.output())
        self.tap(window, "F9")
        self.assertTrue(game.wait_output("command: %d" % NOTHING), game.output())
        time.sleep(0.5)
        after = game.output()[start:].splitlines()
        self.assertEqual(after, ["command: %d" % NOTHING])
        self.assertEqual(self.geometry(window), before)
        self.assertEqual(self.close_game(game, window), 0, game.output())


class OpenFiles(Session):

    def test_upper_case_stage_set_opens_through_the_dialog(self):
        sets = self.mkdir("SETS")
        upper = os.path.join(sets, "UPPER.QVL")
        shutil.copy(os.path.join(self.data_dir, "stages", "std.qvl"), upper)
        game, window = self.start_main()
        self.tap(window, "F5")
        self.assertTrue(game.wait_output("dialog: " + OPEN_DIALOG), game.output())
        dialog = self.window_named(game, OPEN_DIALOG)
        time.sleep(1)
        self.screenshot()
        self.save_evidence((0, 0) + SCREEN, "open-dialog")
        self.type_path(dialog, upper)
        self.assertTrue(game.wait_output("dialog closed: %s OK" % OPEN_DIALOG), game.output())
        # Opened as a stage set: its title again.
        deadline = time.monotonic() + 10
        while game.output().count("event: EV_TITLE") < 2 and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(game.output().count("event: EV_TITLE"), 2, game.output())
        self.assertNotIn("message: ", game.output())
        states = self.open_menu(game, window, "alt+g")
        self.close_menus(window, 1)
        self.assertTrue(states[RECENT1][0].endswith("UPPER.QVL"), states)
        self.assertTrue(states[RECENT1 + 1][0].endswith("std.qvl"), states)
        # The dialog starts at the file opened last.
        self.tap(window, "F5")
        dialog = self.window_named(game, OPEN_DIALOG)
        time.sleep(1)
        self.screenshot()
        self.save_evidence((0, 0) + SCREEN, "open-dialog-last")
        self.keys(dialog, "Escape")
        self.assertTrue(game.wait_output("dialog closed: %s cancel" % OPEN_DIALOG))
        self.assertEqual(self.close_game(game, window), 0, game.output())
        self.assertEqual(self.setting("File1", "Recent File List"), upper)

    def test_recent_list_after_a_failed_open(self):
        # A "$" is part of the name, not a variable of the environment.
        gone = "/nowhere/$HOME/gone.qvl"
        std = os.path.join(self.data_dir, "stages", "std.qvl")
        damaged = os.path.join(self.tmp, "damaged.qmp")
        with open(damaged, "wb") as f:
            f.write(b"not a map document at all" * 4)
        self.write_settings("[Recent File List]\nFile1=%s\n" % gone)
        game, window = self.start_main()

        # A file whose loading fails is reported and does not join the list.
        self.tap(window, "F5")
        dialog = self.window_named(game, OPEN_DIALOG)
        self.type_path(dialog, damaged)
        # The loader's own message, whatever its text.
        self.answer_box(game)
        states = self.open_menu(game, window, "alt+g")
        self.close_menus(window, 1)
        self.assertTrue(states[RECENT1][0].endswith("std.qvl"), states)
        self.assertTrue(states[RECENT1 + 1][0].endswith(gone), states)
        self.assertNotIn(RECENT1 + 2, states)

        # An entry whose file has gone stays; opening it reports it and puts it on top, and
        # the game in progress goes on.
        titles = game.output().count("event: EV_TITLE")
        self.open_menu(game, window, "alt+g", "2")
        self.answer_box(game, gone + MISSING)
        time.sleep(0.3)
        self.assertEqual(game.output().count("event: EV_TITLE"), titles, game.output())
        self.assertNotIn("fall back: ", game.output())
        states = self.open_menu(game, window, "alt+g")
        self.close_menus(window, 1)
        self.assertTrue(states[RECENT1][0].endswith(gone), states)
        self.assertTrue(states[RECENT1 + 1][0].endswith("std.qvl"), states)
        self.assertEqual(self.close_game(game, window), 0, game.output())
        stored = self.read_settings()
        self.assertEqual(stored.get(("Recent File List", "File1")), gone)
        self.assertEqual(stored.get(("Recent File List", "File2")), std)
        self.assertNotIn(("Recent File List", "File3"), stored)


class Dialogs(Session):

    def test_version_dialog(self):
        game, window = self.start_main()
        self.open_menu(game, window, "alt+h", "a")
        self.assertTrue(game.wait_output("dialog: " + VERSION_DIALOG), game.output())
        dialog = self.window_named(game, VERSION_DIALOG)
        time.sleep(0.5)
        screen = self.screenshot()
        box = self.geometry(dialog)
        lit, colours = screen.region_stats(*box)
        self.assertGreater(lit, 0.5)
        self.assertGreater(colours, 4)  # the text and the icon on the dialog's face
        self.save_evidence(box, "version-dialog")
        self.keys(dialog, "Return")
        self.assertTrue(game.wait_output("dialog closed: %s OK" % VERSION_DIALOG))
        self.assertEqual(self.close_game(game, window), 0, game.output())

    def test_rendering_interval_and_its_refusal(self):
        cases = [("9", None), ("0", None), ("abc", None), (" 4x", 4), ("+8", 8)]
        for typed, taken in cases:
            with self.subTest(typed=typed):
                # Asked for as soon as the game is set up, before its first tick.
                game = self.start("--render-interval-dialog", name="interval")
                try:
                    window = self.main_window(game)
                    self.assertTrue(window, game.output())
                    dialog = self.window_named(game, INTERVAL_DIALOG)
                    if typed == "9":
                        time.sleep(0.5)
                        self.screenshot()
                        self.save_evidence(self.geometry(dialog), "render-interval-dialog")
                    self.keys(dialog, "ctrl+a")
                    self.run_x("xdotool", "type", "--delay", "30", typed)
                    self.run_x("xdotool", "key", "Return")
                    if taken is None:
                        self.answer_box(game, INTERVAL_REFUSAL)
                        self.assertNotIn("render interval: ", game.output())
                    else:
                        self.assertTrue(game.wait_output("render interval: %d" % taken),
                                        game.output())
                    # The game starts once the dialog is gone.
                    self.assertTrue(game.wait_output("scene: CTitleScene"), game.output())
                    self.assertEqual(self.close_game(game, window[0]), 0, game.output())
                finally:
                    game.stop()

    def test_a_close_while_a_message_is_up_closes_once_it_is_answered(self):
        missing = os.path.join(self.tmp, "missing.qvl")
        game = self.start(missing)
        window = self.main_window(game)
        self.assertTrue(window, game.output())
        self.assertTrue(game.wait_output(message_line(missing + MISSING)), game.output())
        time.sleep(0.5)
        self.close_window(window[0])
        self.assertTrue(game.wait_output("close: kept until the dialog is closed"),
                        game.output())
        # The message stays until it is answered; then the window closes as asked.
        time.sleep(0.5)
        self.assertNotIn("dialog: " + NOTICE, game.output())
        self.answer_box(game, missing + MISSING)
        self.assertTrue(game.wait_output("dialog: " + NOTICE), game.output())
        notice = game.wait_window(NOTICE)
        self.assertTrue(notice, game.output())
        self.keys(notice[0], "Escape")
        self.assertEqual(game.wait_exit(20), 0, game.output())

    def test_notice_link_opens_the_home_page_or_the_manual(self):
        game, window = self.start_main()
        self.close_window(window)
        notice = self.window_named(game, NOTICE)
        time.sleep(0.5)
        screen = self.screenshot()
        self.save_evidence(screen.lit_box(*self.geometry(notice)) or self.geometry(notice),
                           "notice")
        # From the close button (where the keyboard starts) back to the link.
        self.keys(notice, "shift+Tab", "space")
        self.assertEqual(game.wait_exit(20), 0, game.output())
        # The home page the build names, or else the manual beside the program.
        address = [l[len("notice: "):] for l in game.output().splitlines()
                   if l.startswith("notice: ")]
        self.assertEqual(len(address), 1, game.output())
        manual = os.path.join(self.data_dir, "manual", "index.html")
        if not address[0].startswith("http"):
            self.assertEqual(address[0], "file://" + manual)
        calls = self.browser_calls(timeout=10)
        self.assertTrue(address[0] in calls or address[0] == "file://" + manual and manual in calls,
                        calls)


class FullScreen(Session):

    def test_enter_and_leave_with_the_picture_intact(self):
        game, window = self.start_main()
        time.sleep(2.5)
        windowed = self.geometry(window)
        self.tap(window, "F4")
        self.assertTrue(game.wait_output("fullscreen: entered 1"), game.output())
        screen_window = self.full_screen_window(game)
        self.assertIsNotNone(screen_window, game.output())
        # The screen's own resolution, too small for twice the size: the picture once,
        # centred, black around it.
        left, top = (SCREEN[0] - 640) // 2, (SCREEN[1] - 480) // 2
        shot = self.wait_picture((left, top, 640, 480), 0.5, colours=8)
        self.assertGreater(shot.region_stats(left, top, 640, 480)[0], 0.5)
        self.assertGreater(shot.region_stats(left, top, 640, 480)[1], 8)
        self.assertEqual(shot.region_stats(0, 0, SCREEN[0], top)[0], 0)
        self.assertEqual(shot.region_stats(0, top + 480, SCREEN[0], SCREEN[1] - top - 480)[0], 0)
        self.assertEqual(shot.region_stats(0, top, left, 480)[0], 0)
        self.assertEqual(shot.region_stats(left + 640, top, SCREEN[0] - left - 640, 480)[0], 0)
        self.save_evidence((0, 0) + SCREEN, "fullscreen")
        pointer = self.run_x("xdotool", "getmouselocation")
        self.assertTrue(pointer.startswith("x:640 y:0 "), pointer)

        self.tap(screen_window, "F4")
        self.assertTrue(game.wait_output("fullscreen: left 0"), game.output())
        time.sleep(0.5)
        window = self.main_window(game)
        self.assertTrue(window, game.output())
        self.assertEqual(self.geometry(window[0]), windowed)
        shot = self.wait_picture(self.picture(window[0]), 0.5, colours=8)
        self.assertGreater(shot.region_stats(*self.picture(window[0]))[0], 0.5)
        self.save_evidence(self.picture(window[0]), "fullscreen-left")
        states = self.open_menu(game, window[0], "alt+o")
        self.close_menus(window[0], 1)
        self.assertEqual(states[FULLSCREEN][1], False)
        self.assertEqual(self.close_game(game, window[0]), 0, game.output())
        self.assertEqual(self.setting("Fullscreen"), "0")

    def test_manual_leaves_full_screen(self):
        data = self.linked_data("with-manual")
        self.write_settings("[Settings]\nFullscreen=1\n")
        game = self.start(data_dir=data)
        self.assertTrue(game.wait_output("fullscreen: entered 1"), game.output())
        screen_window = self.full_screen_window(game)
        self.assertIsNotNone(screen_window, game.output())
        self.tap(screen_window, "F1")
        self.assertTrue(game.wait_output("manual: "), game.output())
        out = game.output()
        self.assertLess(out.index("fullscreen: left 0"), out.index("manual: "))
        manual = os.path.join(data, "manual", "index.html")
        # As an address or as the file itself, as the system's opener hands it on.
        calls = self.browser_calls(timeout=10)
        self.assertTrue(manual in calls or "file://" + manual in calls, calls)
        window = self.main_window(game)
        self.assertTrue(window, game.output())
        self.assertEqual(self.close_game(game, window[0]), 0, game.output())
        # Leaving through the manual counts as the user's choice: the next start is windowed.
        self.assertEqual(self.setting("Fullscreen"), "0")
        game, window = self.start_main(data_dir=data, name="next")
        self.assertNotIn("fullscreen: entered", game.output())
        self.assertEqual(self.close_game(game, window), 0, game.output())


class RefusedFullScreen(Session):

    # No mode of this screen holds the picture.
    SCREEN = (600, 400)

    def test_refused_full_screen_keeps_the_window(self):
        self.write_settings("[Settings]\nFullscreen=1\n")
        game = self.start()
        self.assertTrue(game.wait_output("scene: CTitleScene"), game.output())
        self.assertIn("fullscreen: refused 0", game.output())
        self.assertNotIn("fullscreen: entered", game.output())
        # The window, as large as this small screen lets it be, keeps its menu bar.
        window = game.wait_window()[0]
        self.assertEqual(self.geometry(window)[:2], (0, 0))
        states = self.open_menu(game, window, "alt+o")
        self.close_menus(window, 1)
        self.assertEqual(states[FULLSCREEN][1], False)
        # F4 is refused the same way.
        self.tap(window, "F4")
        self.assertTrue(game.wait_output("command: %d" % FULLSCREEN, timeout=5))
        time.sleep(0.5)
        self.assertEqual(game.output().count("fullscreen: refused 0"), 2, game.output())
        self.assertEqual(self.close_game(game, window), 0, game.output())
        self.assertEqual(self.setting("Fullscreen"), "0")


class Replay(Session):

    def test_a_recorded_run_plays_back(self):
        replay = os.path.join(self.tmp, "run.qvr")
        game, window = self.start_main("--record", replay, name="record")
        time.sleep(2.5)  # the title's intro ignores keys
        for _ in range(8):
            self.tap(window, "KP_Enter")
            if game.wait_output("event: EV_START 0 0", timeout=1):
                break
        self.assertTrue(game.wait_output("scene: CPlayField"), game.output())
        self.tap(window, "Right", hold=0.5)
        self.assertEqual(self.close_game(game, window), 0, game.output())
        with open(replay, encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.startswith("quillorvane-replay 1"), text)
        self.assertIn("start: title", text)
        self.assertTrue(text.rstrip().endswith("end"), text)

        # No key is touched: the replay starts the stage as the recording did.
        game = self.start("--replay", replay, name="replay")
        self.assertTrue(game.wait_output("replay: "), game.output())
        self.assertTrue(game.wait_output("event: EV_START 0 0", timeout=20), game.output())
        self.assertTrue(game.wait_output("replay: ended", timeout=30), game.output())
        window = self.main_window(game)
        self.assertEqual(self.close_game(game, window[0]), 0, game.output())

    def test_a_committed_replay_clears_its_stage_in_the_program(self):
        # The replays the test command checks headless are the program's own: played here in
        # the window, with the paced loop, stage 5 of the standard set (two balls, a clock)
        # is cleared and the next stage begins.
        replay = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets",
                              "stages", "std", "replays", "std-05.qvr")
        game = self.start("--replay", replay, name="std-05")
        self.assertTrue(game.wait_output("event: EV_START 4 0", timeout=20), game.output())
        self.assertTrue(game.wait_output("event: EV_NEXT_STAGE", timeout=60), game.output())
        self.assertTrue(game.wait_output("replay: ended", timeout=10), game.output())
        self.assertNotIn("EV_RETRY", game.output())
        window = self.main_window(game)
        self.assertEqual(self.close_game(game, window[0]), 0, game.output())


if __name__ == "__main__":
    e2e.main(sys.argv)
