#!/usr/bin/python3
"""End-to-end tests of the progress the player can use: continue on the title, the records of a
stage set with the best runs kept beside them, watching a best run, and the assist speed."""

import json
import os
import subprocess
import sys
import time
import zlib

import e2e
from test_flow import SELF_CLEARING, WAITING, Session as FlowSession

# Given by CTest.
QVSIM = os.environ.get("QV_QVSIM")
STD_05 = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets",
                      "stages", "std", "replays", "std-05.qvr")


class Session(FlowSession):

    def records_dir(self):
        return os.path.join(self.data_home, "quillorvane", "records")

    def read(self, path):
        with open(path, encoding="utf-8") as f:
            return f.read()

    def qvsim(self, *args):
        self.assertTrue(QVSIM, "QV_QVSIM names no qvsim")
        out = subprocess.run([QVSIM, "run"] + list(args) + ["--quiet"], check=True,
                             capture_output=True, timeout=120).stdout
        return json.loads(out)

    def digests(self, report):
        return {d["tick"]: d["digest"] for d in report["digests"]}

    def pause_to_title(self, game, window):
        self.tap(window, "Escape")
        self.wait_line(game, "event: EV_PAUSE 0 0")
        time.sleep(0.3)  # the menu ignores keys for its first nine ticks
        self.tap(window, "Right")
        self.tap(window, "Right")
        self.tap(window, "Return")
        self.wait_line(game, "event: EV_TITLE 0 0")


class Continue(Session):

    def test_continue_appears_only_with_progress_and_starts_its_stage_with_the_sets_lives(self):
        path = self.build_set("cont", [SELF_CLEARING, WAITING, WAITING], lives=2)
        first = self.start(path, name="first")
        window = self.main_window(first)
        self.wait_line(first, "title: cont.qvl - 全3面 - selectable 0")
        self.start_from_title(first, window)
        # The first stage clears itself; the second is reached, and kept.
        self.wait_count(first, "scene: CPlayField", 2, timeout=20)
        self.assertNotIn("title: continue", first.output())
        self.close_cleanly(first, window)

        second = self.start(path, name="second")
        window = self.main_window(second)
        self.wait_line(second, "title: cont.qvl - 全3面 - selectable 1")
        self.wait_line(second, "title: continue at stage 1")
        self.wait_menu(second)
        # The continue item beside start: one step right, and fire.
        x0, y0, _, _ = self.picture(window)
        self.tap(window, "Right")
        time.sleep(1.0)
        self.screenshot("title-continue")
        self.save_evidence((x0, y0, 640, 480), "title-continue")
        self.tap(window, "Return")
        self.wait_line(second, "event: EV_START 1 0")
        self.wait_line(second, "scene: CPlayField")
        self.assertEqual(self.lines(second, "lives: "), ["lives: 2"])
        self.close_cleanly(second, window)


class RecordsAndWatching(Session):

    def test_a_committed_replay_is_kept_as_qvsim_keeps_it_and_its_best_run_plays_again(self):
        std = os.path.join(self.data_dir, "stages", "std.qvl")
        with open(std, "rb") as f:
            crc = "%08X" % zlib.crc32(f.read())
        # qvsim first, in a data folder of its own, long enough to reach the next stage.
        sim_home = self.mkdir("sim-home")
        sim = self.qvsim(std, "--replay", STD_05, "--ticks", "2300", "--data-home", sim_home)
        cleared = [a for a in sim["attempts"] if a["outcome"] == "cleared"]
        self.assertEqual([a["stage"] for a in cleared], [4])
        ticks = cleared[0]["endTick"] - cleared[0]["startTick"]
        sim_records = os.path.join(sim_home, "quillorvane", "records")
        self.assertIn("stage 4: clears 1 misses 0 best %d\n" % ticks,
                      self.read(os.path.join(sim_records, crc + ".records")))
        title = self.qvsim(std, "--title", "--ticks", "300", "--data-home", sim_home)
        self.assertEqual(title["continueStage"], 5)

        # The window, with the same replay.
        game = self.start("--replay", STD_05, name="std-05")
        window = self.main_window(game)
        self.wait_line(game, "event: EV_START 4 0")
        self.wait_line(game, "record: stage 4 clear %d ticks best" % ticks, timeout=60)
        self.wait_line(game, "event: EV_NEXT_STAGE 0 0", timeout=10)
        self.wait_line(game, "replay: ended", timeout=10)
        records = self.records_dir()
        self.assertEqual(self.read(os.path.join(records, crc + ".records")),
                         self.read(os.path.join(sim_records, crc + ".records")))
        best = os.path.join(records, crc + "-05.qvr")
        self.assertEqual(self.read(best), self.read(os.path.join(sim_records, crc + "-05.qvr")))
        # The best run plays back to the committed replay's digests.
        again = self.qvsim(std, "--replay", best)
        original = self.digests(self.qvsim(std, "--replay", STD_05))
        self.assertTrue(again["digests"])
        for tick, digest in self.digests(again).items():
            self.assertEqual(original[tick], digest, tick)
        self.assertEqual(again["allCleared"], True)

        # The title now continues at stage 6.
        self.pause_to_title(game, window)
        self.wait_line(game, "title: continue at stage 5")

        # The records list the cleared stage; Enter watches its best run.
        self.keys(window, "alt+g", "r")
        self.wait_line(game, "dialog: 記録")
        self.wait_line(game, "records: stage 5 speed 100 clears 1 misses 0 best %d.%02d run 1"
                       % (ticks // 100, ticks % 100))
        dialog = game.wait_window("記録")
        self.assertTrue(dialog, game.output())
        self.keys(dialog[0], "Return")
        self.wait_line(game, "dialog closed: 記録 OK")
        self.wait_line(game, "watch: " + best)
        self.focus(window)
        self.wait_count(game, "event: EV_START 4 0", 2)
        # It clears again on screen, with the clear banner, and goes back to the title.
        self.wait_count(game, "event: EV_STAGE_CLEARED 0 0", 2, timeout=60)
        x0, y0, _, _ = self.picture(window)
        time.sleep(0.5)
        screen = self.screenshot()
        self.assertIsNotNone(screen.lit_box(x0, y0 + 200, 640, 80))
        self.save_evidence((x0, y0, 640, 480), "watch-clear")
        self.wait_line(game, "watch: finished", timeout=10)
        self.wait_count(game, "title: continue at stage 5", 2)
        # Watching kept no records of its own.
        self.assertEqual(self.lines(game, "record: "),
                         ["record: best run " + best, "record: stage 4 clear %d ticks best" % ticks])

        # Any key ends a watch at once.
        self.wait_menu(game)
        self.keys(window, "alt+g", "r")
        self.wait_count(game, "dialog: 記録", 2)
        dialog = game.wait_window("記録")
        self.keys(dialog[0], "Return")
        self.wait_count(game, "watch: " + best, 2)
        self.focus(window)
        self.wait_count(game, "event: EV_START 4 0", 3)
        time.sleep(1.0)
        self.tap(window, "space")
        self.wait_line(game, "watch: a key was pressed")
        self.wait_count(game, "title: continue at stage 5", 3)
        self.assertEqual(self.lines(game, "event: EV_STAGE_CLEARED"),
                         ["event: EV_STAGE_CLEARED 0 0"] * 2)
        self.close_cleanly(game, window)


class AssistSpeed(Session):

    def test_a_run_recorded_at_70_percent_plays_back_alike_at_full_speed(self):
        path = self.build_set("slow", [SELF_CLEARING, WAITING], lives=2)
        with open(path, "rb") as f:
            crc = "%08X" % zlib.crc32(f.read())
        records = os.path.join(self.records_dir(), crc + ".records")
        recording = os.path.join(self.tmp, "slow.qvr")

        self.write_settings("[Settings]\nGameSpeed=70\n")
        slow = self.start(path, "--record", recording, name="slow")
        window = self.main_window(slow)
        self.wait_line(slow, "speed: 70")
        self.start_from_title(slow, window)
        self.wait_line(slow, "scene: CPlayField")
        self.tap(window, "Right", hold=0.3)
        self.wait_line(slow, "event: EV_STAGE_CLEARED 0 0", timeout=20)
        self.assertTrue(slow.wait_output("record: stage 0 clear "), slow.output())
        time.sleep(0.2)  # the whole line
        cleared = self.lines(slow, "record: stage 0 clear ")
        self.assertEqual(len(cleared), 1, slow.output())
        ticks = int(cleared[0].split()[4])
        self.assertIn("stage 0 speed 70: clears 1 misses 0 best %d\n" % ticks, self.read(records))
        self.assertNotIn("stage 0: ", self.read(records))
        self.close_cleanly(slow, window)
        self.assertIn("\nspeed: 70\n", self.read(recording))
        self.assertEqual(self.setting("GameSpeed"), "70")
        slow_run = os.path.join(self.records_dir(), crc + "-01-70.qvr")
        self.assertIn("\nspeed: 70\n", self.read(slow_run))

        # Played back at full speed, the same run clears in the same ticks.
        self.write_settings("[Settings]\nGameSpeed=100\n")
        full = self.start(path, "--replay", recording, name="full")
        window = self.main_window(full)
        self.wait_line(full, "speed: 100")
        self.wait_line(full, "record: stage 0 clear %d ticks best" % ticks, timeout=30)
        self.assertIn("stage 0: clears 1 misses 0 best %d\n" % ticks, self.read(records))
        self.close_cleanly(full, window)
        full_run = os.path.join(self.records_dir(), crc + "-01.qvr")
        self.assertNotIn("speed:", self.read(full_run))
        # Both best runs are the same polls, and so the same digests.
        a = self.qvsim(path, "--replay", slow_run, "--digest-every", "20")
        b = self.qvsim(path, "--replay", full_run, "--digest-every", "20")
        self.assertEqual(a["speed"], 70)
        self.assertEqual(b["speed"], 100)
        self.assertTrue(a["digests"])
        self.assertEqual(a["digests"], b["digests"])
        self.assertEqual(a["finalDigest"], b["finalDigest"])
        whole = self.qvsim(path, "--replay", recording)
        self.assertEqual(whole["speed"], 70)
        attempt = whole["attempts"][0]
        self.assertEqual((attempt["outcome"], attempt["endTick"] - attempt["startTick"]),
                         ("cleared", ticks))


if __name__ == "__main__":
    e2e.main(sys.argv)
