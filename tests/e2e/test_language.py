#!/usr/bin/python3
"""End-to-end tests of the program's language: the menus, dialogs and message boxes in the
language of the desktop, read back through the toolkit (the trace's "menu:" and "dialog text:"
lines), and the toolkit's own texts with them. Run once per language (QV_E2E_LANG)."""

import os
import subprocess
import sys
import time

import e2e
from e2e import LANGUAGE, NOTICE

# Command numbers.
FULLSCREEN, NO_VRAM, SOUND, OPEN = 32771, 32781, 32782, 32786
BGM_NONE, BGM_MIDI, BGM_WAVE = 32787, 32788, 32789
KEYS, JOYSTICK, FPS = 32790, 32791, 32793
SCALE1, SCALE2, SCALE3, SCALE4, SCALING_WHOLE, SCALING_FILL = range(32794, 32800)
CONTROLS = 32800
RECORDS = 32850
SPEED100, SPEED90, SPEED80, SPEED70 = range(32860, 32864)
# The game speeds' items are numbers in every language.
SPEEDS = [SPEED100, "100% (&1)", SPEED90, "90% (&2)", SPEED80, "80% (&3)", SPEED70, "70% (&4)"]
RECENT1, EXIT, HELP, ABOUT = 57616, 57665, 57670, 57664

# Every menu: the keys that open it and its items' labels (submenus by their own label).
MENUS = {
    "ja": {
        ("alt+g",): [OPEN, "ステージファイルを開く(&O)...\\tF5", RECORDS, "記録(&R)...",
                     EXIT, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)\\tAlt+F4"],
        ("alt+o",): [FULLSCREEN, "ﾌﾙｽｸﾘｰﾝ(&F)\\tF4", 0, "ウィンドウサイズ(&S)", 0, "BGM (&B)",
                     SOUND, "効果音有効(&W)", CONTROLS, "キー設定(&K)...", 0, "詳細設定(&D)", 0,
                     "ゲームスピード(&G)", 0, "&Language / 言語"],
        ("alt+o", "g"): SPEEDS,
        ("alt+o", "s"): [SCALE1, "×&1  (640 × 480)", SCALE2, "×&2  (1280 × 960)",
                         SCALE3, "×&3  (1920 × 1440)", SCALE4, "×&4  (2560 × 1920)",
                         SCALING_WHOLE, "整数倍で拡大(&I)", SCALING_FILL, "ウィンドウいっぱいに拡大(&A)"],
        ("alt+o", "b"): [BGM_NONE, "なし(&N)", BGM_MIDI, "MIDI (&M)", BGM_WAVE, "WAVE (&W)"],
        ("alt+o", "d"): [0, "操作デバイス(&I)", NO_VRAM, "VRAMを使わない(&V)", FPS, "FPS表示(&F)"],
        ("alt+o", "d", "i"): [KEYS, "キーボード有効(&K)", JOYSTICK, "ジョイスティック有効(&J)"],
        ("alt+h",): [HELP, "マニュアル(&M)\\tF1", ABOUT, "バージョン情報(&A)..."],
    },
    "en": {
        ("alt+g",): [OPEN, "&Open Stage File...\\tF5", RECORDS, "&Records...",
                     EXIT, "E&xit\\tAlt+F4"],
        ("alt+o",): [FULLSCREEN, "&Full Screen\\tF4", 0, "Window &Size", 0, "&Background Music",
                     SOUND, "Sound &Effects", CONTROLS, "&Controls...", 0, "A&dvanced", 0,
                     "&Game Speed", 0, "&Language / 言語"],
        ("alt+o", "g"): SPEEDS,
        ("alt+o", "s"): [SCALE1, "×&1  (640 × 480)", SCALE2, "×&2  (1280 × 960)",
                         SCALE3, "×&3  (1920 × 1440)", SCALE4, "×&4  (2560 × 1920)",
                         SCALING_WHOLE, "Scale by &Whole Multiples", SCALING_FILL,
                         "Scale to &Fill the Window"],
        ("alt+o", "b"): [BGM_NONE, "&None", BGM_MIDI, "&MIDI", BGM_WAVE, "&WAVE"],
        ("alt+o", "d"): [0, "&Input Devices", NO_VRAM, "Don't Use &Video Memory", FPS,
                         "Show &FPS"],
        ("alt+o", "d", "i"): [KEYS, "&Keyboard", JOYSTICK, "&Joystick"],
        ("alt+h",): [HELP, "&Manual\\tF1", ABOUT, "&About Quillorvane..."],
    },
}[LANGUAGE]

TEXTS = {
    "ja": {
        "version": ["title \"ﾊﾞｰｼﾞｮﾝ情報\"", "static \"Quillorvane\"", "static \"バージョン %s\"",
                    "static \"制作: Quillorvane 開発チーム\"", "button \"OK\""],
        "interval": ["title \"レンダリング間隔\"", "static \"レンダリング間隔(1～8)を入力してね～\"",
                     "edit \"1\"", "button \"OK\"", "button \"ｷｬﾝｾﾙ\""],
        "refusal": "レンダリング間隔は1から8までだよぉ～",
        # The notice's link: the home page when the build names one, else the manual.
        "notice": ["title \"お知らせ\"", "button \"Quillorvane のホームページを開く\"",
                   "button \"閉じる\""],
        "notice manual": "button \"マニュアルを開く\"",
        "recent": "最近使ったファイル",
        "open": "開く",
        "manual": "index.html",
        "viewer": ["title \"Quillorvane マニュアル\"", "button \"閉じる\""],
        "no page": "要求されたHTML文書を開くことができません: ",
        "error box": "Quillorvane エラー",
        "records": ["title \"記録\"", "static \"std.qvl\"", "button \"ベストランを見る(&W)\"",
                    "button \"閉じる\""],
        # GTK's own label for the box's button, from its own catalog.
        "box button": "message button: \"OK(_O)\"",
    },
    "en": {
        "version": ["title \"About Quillorvane\"", "static \"Quillorvane\"",
                    "static \"Version %s\"", "static \"Made by the Quillorvane team\"",
                    "button \"OK\""],
        "interval": ["title \"Rendering Interval\"",
                     "static \"Enter the rendering interval (1 to 8):\"", "edit \"1\"",
                     "button \"OK\"", "button \"Cancel\""],
        "refusal": "The rendering interval must be from 1 to 8.",
        "notice": ["title \"Notice\"", "button \"Open the Quillorvane Home Page\"",
                   "button \"Close\""],
        "notice manual": "button \"Open the Manual\"",
        "recent": "Recent Files",
        "open": "Open Stage File",
        "manual": "en.html",
        "viewer": ["title \"Quillorvane Manual\"", "button \"Close\""],
        "no page": "Unable to open requested HTML document: ",
        "error box": "Quillorvane Error",
        "records": ["title \"Records\"", "static \"std.qvl\"", "button \"&Watch Best Run\"",
                    "button \"Close\""],
        "box button": "message button: \"_OK\"",
    },
}[LANGUAGE]

VERSION = os.environ.get("QV_VERSION", "")


class Session(e2e.Session):
    """A session with a window manager, as on a desktop: dialogs get their frames and the
    screenshots show them as a player sees them."""

    def setUp(self):
        super().setUp()
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ,
                                   **self.x.env()), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(e2e.stop_process, self.wm)
        time.sleep(0.5)

    def start_main(self, *args, **kw):
        game = self.start(*args, **kw)
        window = self.main_window(game)
        self.assertTrue(window, game.output())
        self.assertTrue(game.wait_output("scene: CTitleScene"), game.output())
        return game, window[0]

    def open_menu(self, game, window, *keys):
        start = len(game.output())
        self.keys(window, *keys)
        time.sleep(0.6)
        return game.output()[start:]

    def close_menus(self, window, depth):
        self.run_x("xdotool", "key", "--delay", "120", *(["Escape"] * depth))
        time.sleep(0.3)

    def dialog_texts(self, game, start, count):
        """The "dialog text:" lines of the output after offset start, once count are there."""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            lines = [line[len("dialog text: "):] for line in game.output()[start:].splitlines()
                     if line.startswith("dialog text: ")]
            if len(lines) >= count:
                return lines
            time.sleep(0.1)
        return lines

    def shot(self, name, box=None):
        self.screenshot()
        self.save_evidence(box or (0, 0) + self.x.size, "%s-%s" % (LANGUAGE, name))


class Menus(Session):

    def test_every_menu_speaks_the_desktops_language(self):
        game, window = self.start_main()
        self.assertIn("ui language: %s\n" % LANGUAGE, game.output())
        for keys, items in MENUS.items():
            with self.subTest(keys=keys):
                out = self.open_menu(game, window, *keys)
                self.shot("menu-" + "-".join(k.replace("alt+", "") for k in keys))
                self.close_menus(window, len(keys))
                shown = [(int(command), label) for command, label in
                         (l.split(" ", 2)[1:3] for l in out.splitlines()
                          if l.startswith("menu: "))]
                shown = [(c, l.split("\" checked=")[0][1:]) for c, l in shown]
                expected = list(zip(items[0::2], items[1::2]))
                # The menu's items in their order, among those of its parents (shown again on
                # the way) and of a submenu that opens under the first item; the recent-file
                # list sits among the game menu's items.
                shown = [s for s in shown if s[0] != RECENT1]
                runs = [shown[i:i + len(expected)] for i in range(len(shown))]
                self.assertIn(expected, runs, shown)
        self.assertEqual(self.close_game(game, window), 0, game.output())


class Dialogs(Session):

    def test_version_dialog(self):
        game, window = self.start_main()
        start = len(game.output())
        self.open_menu(game, window, "alt+h", "a")
        texts = self.dialog_texts(game, start, 5)
        expected = [t.replace("%s", VERSION) for t in TEXTS["version"]]
        self.assertEqual(texts, expected, game.output())
        time.sleep(0.5)
        self.shot("version-dialog")
        self.keys(window, "Return")
        self.assertTrue(game.wait_output("dialog closed: "), game.output())
        self.assertEqual(self.close_game(game, window), 0, game.output())

    def test_rendering_interval_dialog_and_its_refusal(self):
        game = self.start("--render-interval-dialog")
        window = self.main_window(game)
        self.assertTrue(window, game.output())
        texts = self.dialog_texts(game, 0, 5)
        self.assertEqual(texts, TEXTS["interval"], game.output())
        time.sleep(0.5)
        self.shot("render-interval-dialog")
        dialog = game.wait_window(TEXTS["interval"][0][len("title \""):-1])
        self.assertTrue(dialog, game.output())
        self.keys(dialog[0], "ctrl+a")
        self.run_x("xdotool", "type", "--delay", "30", "9")
        self.run_x("xdotool", "key", "Return")
        self.assertTrue(game.wait_output("message: Quillorvane: " + TEXTS["refusal"]),
                        game.output())
        self.assertTrue(game.wait_output(TEXTS["box button"]), game.output())
        time.sleep(0.5)
        self.shot("refusal-box")
        boxes = [w for w in game.wait_window(count=2) if w != window[0]]
        self.keys(boxes[0], "Return")
        self.assertTrue(game.wait_output("scene: CTitleScene"), game.output())
        self.assertEqual(self.close_game(game, window[0]), 0, game.output())

    def test_notice(self):
        game, window = self.start_main()
        start = len(game.output())
        self.close_window(window)
        texts = self.dialog_texts(game, start, 4)
        self.assertEqual(texts[0], TEXTS["notice"][0])
        self.assertTrue(texts[1].startswith("edit \""), texts)
        expected = list(TEXTS["notice"][1:])
        if "notice: file://" in game.output():
            expected[0] = TEXTS["notice manual"]
        self.assertEqual(texts[2:], expected)
        notice = game.wait_window(NOTICE)
        self.assertTrue(notice, game.output())
        time.sleep(0.5)
        self.shot("notice")
        self.keys(notice[0], "Escape")
        self.assertEqual(game.wait_exit(20), 0, game.output())

    def test_open_dialog_and_the_manual(self):
        game, window = self.start_main()
        self.tap(window, "F5")
        self.assertTrue(game.wait_output("dialog: " + TEXTS["open"]), game.output())
        dialog = game.wait_window(TEXTS["open"])
        self.assertTrue(dialog, game.output())
        time.sleep(1)
        self.shot("open-dialog")
        self.keys(dialog[0], "Escape")
        self.assertTrue(game.wait_output("dialog closed: "), game.output())
        start = len(game.output())
        self.tap(window, "F1")
        self.assertTrue(game.wait_output("manual: "), game.output())
        line = [l for l in game.output()[start:].splitlines() if l.startswith("manual: ")][0]
        self.assertTrue(line.endswith("/manual/" + TEXTS["manual"]), line)
        self.assertEqual(self.close_game(game, window), 0, game.output())


    def test_records_dialog(self):
        game, window = self.start_main()
        start = len(game.output())
        self.open_menu(game, window, "alt+g", "r")
        texts = self.dialog_texts(game, start, 4)
        self.assertEqual(texts, TEXTS["records"], game.output())
        dialog = game.wait_window(TEXTS["records"][0][len("title \""):-1])
        self.assertTrue(dialog, game.output())
        time.sleep(0.5)
        self.shot("records-dialog")
        self.keys(dialog[0], "Escape")
        self.assertTrue(game.wait_output("dialog closed: "), game.output())
        self.assertEqual(self.close_game(game, window), 0, game.output())


class ToolkitMessages(Session):

    def test_the_toolkits_own_box_speaks_the_same_language(self):
        # No browser at all, and no manual: the program's own viewer opens, and the toolkit's
        # page reader says itself that the page is not there.
        os.remove(os.path.join(self.config_home, "mimeapps.list"))
        data = self.linked_data("no-manual", manual=False)
        game, window = self.start_main(data_dir=data, extra_env={"BROWSER": "/bin/false"})
        start = len(game.output())
        self.tap(window, "F1")
        self.assertTrue(game.wait_output("manual: "), game.output())
        url = [l for l in game.output().splitlines() if l.startswith("manual: ")][0][8:]
        self.assertTrue(game.wait_output("toolkit: " + TEXTS["no page"] + url, timeout=30),
                        game.output())
        self.assertEqual(self.dialog_texts(game, start, 2), TEXTS["viewer"], game.output())
        # Its box, captioned in its own words.
        boxes = game.wait_window(TEXTS["error box"])
        self.assertTrue(boxes, game.output())
        time.sleep(1)
        self.shot("toolkit-box")
        self.keys(boxes[0], "Return")
        time.sleep(0.5)
        viewer = game.wait_window(TEXTS["viewer"][0][len("title \""):-1])
        self.assertTrue(viewer, game.output())
        self.keys(viewer[0], "Escape")
        self.assertTrue(game.wait_output("dialog closed: " + TEXTS["viewer"][0][7:-1]),
                        game.output())
        self.assertEqual(self.close_game(game, window), 0, game.output())


class LanguageSetting(Session):

    OTHER = "en" if LANGUAGE == "ja" else "ja"
    OPEN_LABEL = {"ja": "ステージファイルを開く(&O)...\\tF5", "en": "&Open Stage File...\\tF5"}
    NEXT_START = {"ja": "選んだ言語は次回の起動から使われます。",
                  "en": "The language you chose is used from the next start."}
    LANGUAGE_ITEMS = {"ja": ["デスクトップの言語(&D)", "&English", "日本語(&J)"],
                      "en": ["&Desktop's Language", "&English", "日本語(&J)"]}

    def test_the_language_chosen_in_the_menu_goes_before_the_desktops(self):
        self.write_settings("[Settings]\nLanguage=%s\n" % self.OTHER)
        game, window = self.start_main(name="chosen")
        self.assertIn("ui language: %s (chosen in the settings)" % self.OTHER, game.output())
        out = self.open_menu(game, window, "alt+g")
        self.close_menus(window, 1)
        self.assertIn('menu: %d "%s"' % (OPEN, self.OPEN_LABEL[self.OTHER]), out)
        # Back to the desktop's, which the next start uses.
        out = self.open_menu(game, window, "alt+o", "l")
        self.shot("menu-language")
        labels = [l.split('"')[1] for l in out.splitlines() if l.startswith("menu: 3282")]
        self.assertEqual(labels, self.LANGUAGE_ITEMS[self.OTHER])
        self.assertIn('menu: 32822 "日本語(&J)" checked=%d' % (self.OTHER == "ja"), out)
        self.keys(window, "d")
        self.assertTrue(game.wait_output("message: Quillorvane: " + self.NEXT_START[self.OTHER]),
                        game.output())
        boxes = [w for w in game.wait_window(count=2) if w != window]
        self.keys(boxes[0], "Return")
        time.sleep(0.3)
        # This run's notice is in the language it was started in.
        self.close_window(window)
        notice = game.wait_window({"ja": "お知らせ", "en": "Notice"}[self.OTHER])
        self.assertTrue(notice, game.output())
        self.keys(notice[0], "Escape")
        self.assertEqual(game.wait_exit(20), 0, game.output())
        self.assertIsNone(self.setting("Language"))

        game, window = self.start_main(name="desktop")
        self.assertIn("ui language: %s\n" % LANGUAGE, game.output())
        out = self.open_menu(game, window, "alt+g")
        self.close_menus(window, 1)
        self.assertIn('menu: %d "%s"' % (OPEN, self.OPEN_LABEL[LANGUAGE]), out)
        self.assertEqual(self.close_game(game, window), 0, game.output())


if __name__ == "__main__":
    e2e.main(sys.argv)
