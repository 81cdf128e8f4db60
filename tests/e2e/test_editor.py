"""End-to-end tests of the stage editor: a stage drawn with the mouse, saved through the file
dialog, tried in the real game (and cleared there with keys), proven by the search, and the
replay the proof stored played to a clear by qvsim."""

import os
import re
import subprocess
import sys
import time

import e2e

QVSIM = os.environ.get("QV_QVSIM")
# The editor's texts in the language the test runs in (QV_E2E_LANG).
EDITOR_TITLE, UNTITLED, SAVE_DIALOG = {
    "ja": ("Quillorvane ステージエディタ", "無題", "ステージを保存"),
    "en": ("Quillorvane Stage Editor", "Untitled", "Save the stage"),
}[e2e.LANGUAGE]
LAYOUT = re.compile(r"^editor: layout map (-?\d+) (-?\d+) (\d+) (\d+) scroll (\d+) (\d+) "
                    r"zoom (\d+) palette (-?\d+) (-?\d+) scroll (\d+) row (\d+)$", re.M)

# Tile codes.
BLOCK_B, GOLD, BALL, PLAYER = 6, 16, 17, 18
CELL = 48


class Editor(e2e.Session):
    # The window manager gives the editor, its dialogs and the game the focus.
    WINDOW_MANAGER = True

    def layout(self, editor):
        """The last placement the editor traced: the map view's and the palette's screen
        positions and scroll offsets."""
        found = LAYOUT.findall(editor.output())
        self.assertTrue(found, editor.output())
        v = [int(x) for x in found[-1]]
        return {"map": (v[0], v[1]), "size": (v[2], v[3]), "scroll": (v[4], v[5]),
                "zoom": v[6], "palette": (v[7], v[8]), "palette_scroll": v[9], "row": v[10]}

    def wait_layout(self, editor, timeout=20):
        """Waits until the window is placed for good (the window manager moves it once)."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            if LAYOUT.search(editor.output()):
                now = self.layout(editor)
                if now == last and now["size"][0] > 400:
                    return now
                last = now
            time.sleep(0.4)
        self.fail("the editor never settled: " + editor.output())

    def click(self, x, y):
        self.run_x("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")
        time.sleep(0.15)

    def cell(self, editor, column, row):
        lay = self.layout(editor)
        half = CELL * lay["zoom"] // 2
        return (lay["map"][0] + column * CELL * lay["zoom"] + half - lay["scroll"][0],
                lay["map"][1] + row * CELL * lay["zoom"] + half - lay["scroll"][1])

    def choose_tile(self, editor, code):
        """Clicks the palette's first row in view, then walks to code with the arrow keys."""
        lay = self.layout(editor)
        row = lay["row"]
        first = (lay["palette_scroll"] + row - 1) // row
        x, y = lay["palette"]
        self.click(x + 100, y + first * row - lay["palette_scroll"] + row // 2)
        self.assertTrue(editor.wait_output("editor: tile %d\n" % first), editor.output())
        key = "Down" if code > first else "Up"
        for _ in range(abs(code - first)):
            self.run_x("xdotool", "key", key)
        self.assertTrue(editor.wait_output("editor: tile %d\n" % code), editor.output())
        time.sleep(0.3)  # the palette may have scrolled: the next layout is traced

    def put(self, editor, code, column, row):
        self.choose_tile(editor, code)
        self.click(*self.cell(editor, column, row))

    def keys_held(self, window, *names, hold=0.15, gap=0.15):
        for name in names:
            self.tap(window, name, hold)
            time.sleep(gap)

    def test_draw_save_try_clear_prove_and_replay(self):
        folder = self.mkdir("stages")
        stage = os.path.join(folder, "lift.qmp")
        editor = self.start(name="editor")
        window = editor.wait_window(name=UNTITLED + " - " + EDITOR_TITLE)
        self.assertTrue(window, editor.output())
        self.wait_layout(editor)
        self.focus(window[0])

        # The new stage's floor is redrawn as a row of blocks of another style with one drag
        # of the pencil, then the gold, the ball right under it and the player under the ball.
        self.choose_tile(editor, BLOCK_B)
        x0, y = self.cell(editor, 0, 8)
        x1, _ = self.cell(editor, 13, 8)
        self.run_x("xdotool", "mousemove", "--sync", str(x0), str(y), "mousedown", "1")
        for x in range(x0, x1 + 1, 24):
            self.run_x("xdotool", "mousemove", "--sync", str(x), str(y))
        self.run_x("xdotool", "mouseup", "1")
        self.assertTrue(editor.wait_output("title *%s - %s" % (UNTITLED, EDITOR_TITLE)),
                        editor.output())
        self.put(editor, GOLD, 4, 2)
        self.put(editor, BALL, 4, 4)
        self.put(editor, PLAYER, 4, 9)
        # Nothing is wrong with it any more.
        self.assertTrue(editor.wait_output("editor: problems 0\n"), editor.output())
        self.screenshot("editor-drawn")

        # Saved through the file dialog; the title then names the file.
        self.run_x("xdotool", "key", "ctrl+s")
        self.assertTrue(editor.wait_output("editor: dialog " + SAVE_DIALOG), editor.output())
        dialog = editor.wait_window(name=SAVE_DIALOG)
        self.assertTrue(dialog, editor.output())
        self.focus(dialog[0])
        self.run_x("xdotool", "key", "ctrl+a")
        self.run_x("xdotool", "type", "--delay", "15", stage)
        time.sleep(0.4)
        self.run_x("xdotool", "key", "Return")
        self.assertTrue(editor.wait_output("editor: saved " + stage), editor.output())
        self.assertTrue(editor.wait_output("title lift.qmp - " + EDITOR_TITLE), editor.output())
        with open(stage, "rb") as f:
            data = f.read()
        width = int.from_bytes(data[9:11], "little")
        grid = data[13:13 + width * int.from_bytes(data[11:13], "little")]
        self.assertEqual(data[:7], b"QUILMAP")
        for (column, row), code in {(4, 2): GOLD, (4, 4): BALL, (4, 9): PLAYER, (0, 8): BLOCK_B,
                                    (13, 8): BLOCK_B, (14, 8): 1}.items():
            self.assertEqual(grid[row * width + column], code, (column, row))

        # The game itself is open, at its title.
        program = e2e.PROGRAM
        e2e.PROGRAM = os.path.join(os.path.dirname(program), "quillorvane")
        try:
            open_game = self.start(name="game")
        finally:
            e2e.PROGRAM = program
        self.assertTrue(open_game.wait_output("scene: CTitleScene"), open_game.output())

        # F5: the game plays the stage beside the editor, and beside the open game; shots lift
        # the ball into the gold.
        self.focus(window[0])
        self.run_x("xdotool", "key", "F5")
        self.assertTrue(editor.wait_output("editor: try started"), editor.output())
        self.assertTrue(editor.wait_output("scene: CPlayField"), editor.output())
        pid = int(re.search(r"editor: try started (\d+)", editor.output()).group(1))
        game = self.wait_named(e2e.TITLE, pid=pid)
        self.screenshot("editor-try")
        for _ in range(25):
            self.tap(game, "Return")
            time.sleep(0.15)
            if "event: EV_NEXT_STAGE" in editor.output():
                break
        self.assertTrue(editor.wait_output("event: EV_NEXT_STAGE", timeout=10), editor.output())

        # Esc stays the game's own: its pause menu, whose title item ends the try.
        self.tap(game, "Escape")
        self.assertTrue(editor.wait_output("scene: CPauseScene"), editor.output())
        time.sleep(0.5)
        self.keys_held(game, "Right", "Right")
        self.tap(game, "Return")
        self.assertTrue(editor.wait_output("editor: try ended cleared"), editor.output())
        self.assertEqual(self.search(e2e.TITLE, pid=pid), [])
        self.assertTrue(editor.running())
        self.assertTrue(open_game.running())

        # F6: the search finds a replay, checks it and keeps it beside the stage.
        self.focus(window[0])
        self.run_x("xdotool", "key", "F6")
        replay = os.path.join(folder, "replays", "lift.qvr")
        self.assertTrue(editor.wait_output("editor: proof: stage 1 written " + replay,
                                           timeout=120), editor.output())
        result = subprocess.run([QVSIM, "run", stage, "--replay", replay, "--require-clear",
                                 "--quiet", "--data-dir", self.data_dir],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn('"allCleared":true', result.stdout)

        # Nothing is left unsaved: the editor closes at once.
        self.focus(window[0])
        self.run_x("xdotool", "key", "ctrl+q")
        self.assertEqual(editor.wait_exit(), 0, editor.output())

    def wait_named(self, name, timeout=20, pid=None):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.search(name, pid=pid)
            if found:
                return found[0]
            time.sleep(0.2)
        self.fail("no window named %s" % name)


if __name__ == "__main__":
    e2e.main(sys.argv)
