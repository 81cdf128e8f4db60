#!/usr/bin/env python3
"""Installing on a desktop.

The build is installed with `cmake --install` into a temporary prefix, and the result is
checked the way a desktop and a player meet it: the program runs from there and finds its data
beside it, the desktop entries, metainfo and icons pass the freedesktop checkers and agree with
each other, the stage files get their types (opened in the game, offered to the editor), and the
manual is complete and self-contained. The Debian package is built with CPack, looked into with
dpkg-deb, installed on this machine with dpkg, run once and removed again. The wave-music
install script is run against temporary XDG folders, and the settings file it leaves is read
back with the same wx reader the game uses.
"""

import configparser
import html.parser
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zlib
from pathlib import Path

SOURCE = Path(os.environ["QV_SOURCE_DIR"])
BUILD = Path(os.environ["QV_BUILD_DIR"])
VERSION = os.environ["QV_VERSION"]
WX_DUMP = os.environ["QV_WX_SETTINGS_DUMP"]
SCRIPT = SOURCE / "scripts" / "install-wave-music.sh"

APP_ID = "jp.veldrin.quillorvane"
EDITOR_ID = APP_ID + ".editor"
STAGE_TYPES = {  # MIME type -> file name ending
    "application/x-quillorvane-stage-set": ".qvl",
    "application/x-quillorvane-stage": ".qmp",
    "application/x-quillorvane-project": ".qpr",
}
ICON_SIZES = (32, 48, 64, 128, 256)

# Helper programs built with the sanitizers must not fail the tests over their libraries'
# process-lifetime allocations.
QUIET_ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, env=kwargs.pop("env", QUIET_ENV),
                          **kwargs)


def files_under(root):
    return sorted(p.relative_to(root) for p in root.rglob("*") if p.is_file())


def read_png(path):
    """(width, height, colour type, rows of RGBA tuples) of an 8-bit RGBA or RGB PNG."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        return width, height, colour, None
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * channels:(x + 1) * channels]) + ((255,) if channels == 3 else ())
                     for x in range(width)])
        prev = line
    return width, height, colour, rows


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys like Name[ja] are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


class InstalledLayout(unittest.TestCase):
    """What `cmake --install` lays out under a fresh prefix."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="qv-install-")
        cls.prefix = Path(cls.tmp.name) / "prefix"
        result = run(["cmake", "--install", str(BUILD), "--prefix", str(cls.prefix)])
        if result.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + result.stdout + result.stderr)
        cls.share = cls.prefix / "share" / "quillorvane"

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_program_runs_from_the_prefix_and_finds_its_data_beside_it(self):
        program = self.prefix / "bin" / "quillorvane"
        self.assertTrue(os.access(program, os.X_OK), program)
        self.assertTrue(os.access(self.prefix / "bin" / "qvltool", os.X_OK))
        with tempfile.TemporaryDirectory() as elsewhere:
            result = run([str(program), "--version"], cwd=elsewhere)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), f"quillorvane {VERSION}")
        # The program looks for <bin>/../share/quillorvane/data when there is no data/ beside it.
        self.assertFalse((self.prefix / "bin" / "data").exists())
        self.assertTrue((program.parent / ".." / "share" / "quillorvane" / "data").is_dir())

    def test_installed_qvsim_plays_a_standard_replay_on_the_installed_data(self):
        qvsim = self.prefix / "bin" / "qvsim"
        self.assertTrue(os.access(qvsim, os.X_OK), qvsim)
        replay = SOURCE / "assets" / "stages" / "std" / "replays" / "std-01.qvr"
        with tempfile.TemporaryDirectory() as elsewhere:
            env = dict(QUIET_ENV, XDG_DATA_HOME=elsewhere)
            result = run([str(qvsim), "run", str(self.share / "stages" / "std.qvl"), "--replay",
                          str(replay), "--require-clear", "--quiet"], cwd=elsewhere, env=env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn('"allCleared":true', result.stdout)

    def test_every_built_data_file_stage_and_manual_page_is_installed_unchanged(self):
        for folder in ("data", "stages", "manual"):
            built = files_under(BUILD / folder)
            self.assertTrue(built, f"the build has no {folder}/")
            installed = files_under(self.share / folder)
            self.assertEqual(installed, built, f"share/quillorvane/{folder}/ differs from the build")
            for rel in built:
                self.assertEqual((self.share / folder / rel).read_bytes(),
                                 (BUILD / folder / rel).read_bytes(), f"{folder}/{rel}")
        for needed in ("data/bmps.dar", "data/fonts.conf", "data/BGMMain.mid", "data/Miss.wav",
                       "stages/std.qvl", "manual/index.html"):
            self.assertTrue((self.share / needed).is_file(), needed)

    def test_desktop_entry_is_valid_and_names_the_installed_program_and_icon(self):
        path = self.prefix / "share" / "applications" / f"{APP_ID}.desktop"
        result = run(["desktop-file-validate", str(path)])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.strip(), "", "desktop-file-validate has remarks")
        entry = desktop_entry(path)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Categories"], "Game;ActionGame;")
        for key in ("Name", "Comment"):
            self.assertTrue(entry.get(key), key)
            self.assertTrue(entry.get(f"{key}[ja]"), f"{key}[ja]")
        self.assertTrue(re.search(r"[\u3040-\u30ff\u4e00-\u9fff]", entry["Comment[ja]"]))
        self.assertTrue((self.prefix / "bin" / entry["Exec"].split()[0]).is_file())
        for size in ICON_SIZES:
            icon = (self.prefix / "share" / "icons" / "hicolor" / f"{size}x{size}" / "apps" /
                    f"{entry['Icon']}.png")
            self.assertTrue(icon.is_file(), icon)

    def test_editor_is_installed_beside_the_game_with_a_valid_entry(self):
        editor = self.prefix / "bin" / "quillorvane-edit"
        with tempfile.TemporaryDirectory() as elsewhere:
            result = run([str(editor), "--version"], cwd=elsewhere)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), f"quillorvane-edit {VERSION}")
        path = self.prefix / "share" / "applications" / f"{EDITOR_ID}.desktop"
        result = run(["desktop-file-validate", str(path)])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.strip(), "", "desktop-file-validate has remarks")
        entry = desktop_entry(path)
        self.assertEqual(entry["Exec"], "quillorvane-edit %F")
        self.assertEqual(set(entry["MimeType"].rstrip(";").split(";")), set(STAGE_TYPES))
        # Its texts in every language of the catalogs, as the game's are.
        for key in ("Name", "GenericName", "Comment"):
            self.assertTrue(re.search(r"[\u3040-\u30ff\u4e00-\u9fff]", entry.get(f"{key}[ja]", "")),
                            f"{key}[ja]")

    def test_stage_files_get_their_types_open_in_the_game_and_are_offered_to_the_editor(self):
        with tempfile.TemporaryDirectory(prefix="qv-mime-") as tmp:
            tmp = Path(tmp)
            # The installed share folder, with the databases a package's triggers build.
            share = tmp / "share"
            shutil.copytree(self.prefix / "share", share, symlinks=True)
            result = run(["update-mime-database", str(share / "mime")])
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            result = run(["update-desktop-database", str(share / "applications")])
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            # Each type is named in English and, from the catalog, in Japanese.
            mime = ET.parse(share / "mime" / "packages" / f"{APP_ID}.xml").getroot()
            ns = "{http://www.freedesktop.org/standards/shared-mime-info}"
            lang = "{http://www.w3.org/XML/1998/namespace}lang"
            for kind in mime.iter(ns + "mime-type"):
                names = {c.get(lang): c.text for c in kind.iter(ns + "comment")}
                self.assertEqual(set(names), {None, "ja"}, kind.get("type"))
            globs = (share / "mime" / "globs2").read_text()
            for kind, ending in STAGE_TYPES.items():
                self.assertIn(f"{kind}:*{ending}", globs)
            # A set, a stage and a project, by name, and a stage by its first bytes alone.
            files = {tmp / "set.qvl": (BUILD / "stages" / "std.qvl").read_bytes(),
                     tmp / "stage.qmp": b"QUILMAP\x04\x00\x00\x00\x00\x00",
                     tmp / "project.qpr": b"QUILPRJ\x04\x00\x00\x00",
                     tmp / "no-name": b"QUILMAP\x04\x00\x00\x00\x00\x00"}
            for path, data in files.items():
                path.write_bytes(data)
            home = tmp / "home"
            env = dict(QUIET_ENV, XDG_DATA_DIRS=str(share), XDG_DATA_HOME=str(home / "data"),
                       XDG_CONFIG_HOME=str(home / "config"),
                       PATH=str(self.prefix / "bin") + os.pathsep + os.environ["PATH"])
            result = run(["gio", "info", "-a", "standard::content-type"] +
                         [str(p) for p in files], env=env)
            self.assertEqual(result.returncode, 0, result.stderr)
            found = re.findall(r"standard::content-type: (\S+)", result.stdout)
            self.assertEqual(found, ["application/x-quillorvane-stage-set",
                                     "application/x-quillorvane-stage",
                                     "application/x-quillorvane-project",
                                     "application/x-quillorvane-stage"])
            # The game opens the stage files; the editor is offered for them and is the only
            # program for project files. (The database lists entries by name, so the game's
            # comes first.)
            for kind, default in ((k, APP_ID if k != "application/x-quillorvane-project"
                                   else EDITOR_ID) for k in STAGE_TYPES):
                result = run(["gio", "mime", kind], env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(f": {default}.desktop", result.stdout.splitlines()[0])
                self.assertIn(f"{EDITOR_ID}.desktop", result.stdout)
            for size in ICON_SIZES:
                for kind in STAGE_TYPES:
                    icon = (self.prefix / "share" / "icons" / "hicolor" / f"{size}x{size}" /
                            "mimetypes" / (kind.replace("/", "-") + ".png"))
                    width, height, colour, _ = read_png(icon)
                    self.assertEqual((width, height, colour), (size, size, 6), icon)

    def test_icons_are_square_transparent_pictures_that_fill_their_size(self):
        for size in ICON_SIZES:
            path = (self.prefix / "share" / "icons" / "hicolor" / f"{size}x{size}" / "apps" /
                    "quillorvane.png")
            width, height, colour, rows = read_png(path)
            self.assertEqual((width, height), (size, size), path)
            self.assertEqual(colour, 6, f"{path}: no alpha channel")
            alphas = {px[3] for row in rows for px in row}
            self.assertIn(0, alphas, f"{path}: no transparent background")
            self.assertIn(255, alphas, f"{path}: nothing opaque")
            visible = [x for row in rows for x, px in enumerate(row) if px[3]]
            span = max(visible) - min(visible) + 1
            self.assertGreaterEqual(span, size * 0.85, f"{path}: the picture is too small")

    def test_scalable_icon_is_a_square_self_contained_svg(self):
        path = self.prefix / "share" / "icons" / "hicolor" / "scalable" / "apps" / "quillorvane.svg"
        text = path.read_text(encoding="utf-8")
        root = ET.fromstring(text)
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        _, _, w, h = (float(v) for v in root.get("viewBox").split())
        self.assertEqual(w, h)
        # Both source files use the same ids; each copy must point at its own definitions.
        ids = re.findall(r'\bid="([^"]+)"', text)
        self.assertEqual(len(ids), len(set(ids)), "ids repeat")
        refs = re.findall(r"url\(#([^)]+)\)", text) + re.findall(r'href="#([^"]+)"', text)
        self.assertTrue(refs)
        self.assertLessEqual(set(refs), set(ids), "references to missing definitions")
        self.assertNotRegex(text, r'href="(?!#)', "it loads something")
        self.assertEqual(len(root.findall("{http://www.w3.org/2000/svg}g")), 3,
                         "the body and both wings")

    def test_metainfo_is_valid_and_agrees_with_the_desktop_entry(self):
        path = self.prefix / "share" / "metainfo" / f"{APP_ID}.metainfo.xml"
        result = run(["appstreamcli", "validate", "--no-net", str(path)])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        root = ET.parse(path).getroot()
        self.assertEqual(root.get("type"), "desktop-application")
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.findtext("launchable"), f"{APP_ID}.desktop")
        self.assertEqual(root.find("releases/release").get("version"), VERSION)
        self.assertEqual(root.findtext("provides/binary"), "quillorvane")


class _Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids, self.refs, self.tags, self.charset = set(), [], set(), None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags.add(tag)
        if "id" in a:
            self.ids.add(a["id"])
        if tag == "meta" and a.get("charset"):
            self.charset = a["charset"].lower()
        for attr in ("href", "src"):
            if attr in a:
                self.refs.append((tag, a[attr]))


class Manual(unittest.TestCase):
    """The manual beside the program: valid pages whose links and pictures are all there."""

    PAGES = ("index.html", "en.html", "editor.html")

    def setUp(self):
        self.root = BUILD / "manual"

    def parse(self, page):
        parser = _Links()
        parser.feed((self.root / page).read_text(encoding="utf-8"))
        return parser

    def test_pages_are_valid_html5(self):
        for page in self.PAGES:
            result = run(["tidy", "-q", "-e", "--doctype", "html5", str(self.root / page)])
            self.assertEqual(result.returncode, 0, f"{page}:\n{result.stderr}")
            self.assertEqual(self.parse(page).charset, "utf-8", page)

    def test_every_link_and_picture_resolves_inside_the_manual(self):
        targets = {page: self.parse(page) for page in self.PAGES}
        for page, parsed in targets.items():
            self.assertNotIn("script", parsed.tags, page)
            self.assertTrue(parsed.refs, page)
            for tag, ref in parsed.refs:
                self.assertNotRegex(ref, r"^[a-z]+:|^//", f"{page}: external {tag} {ref}")
                path, _, fragment = ref.partition("#")
                target = self.root / path if path else self.root / page
                self.assertTrue(target.is_file(), f"{page}: {tag} {ref} is missing")
                if fragment:
                    self.assertIn(fragment, targets[target.name].ids, f"{page}: {ref}")
        css = (self.root / "manual.css").read_text(encoding="utf-8")
        self.assertNotRegex(css, r"url\(|@import", "the style sheet loads something")

    def test_pictures_are_the_patterns_with_transparency(self):
        # A keyed pattern keeps its see-through pixels; the opaque stage tile would not.
        for name in ("gold", "player", "ball-right", "hazard"):
            _, _, colour, rows = read_png(self.root / "img" / f"{name}.png")
            self.assertEqual(colour, 6, name)
            self.assertIn(0, {px[3] for row in rows for px in row}, name)


def wave_file(path, payload=b"\x00\x00" * 8):
    """A small but genuine PCM wave file."""
    fmt = struct.pack("<HHIIHH", 1, 1, 22050, 44100, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + \
        struct.pack("<I", len(payload)) + payload
    path.write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


class WaveMusicScript(unittest.TestCase):
    """install-wave-music.sh against temporary XDG folders."""

    TRACKS = ("BGMTitle.wav", "BGMMain.wav")

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="qv-wave-")
        self.base = Path(self.tmp.name)
        self.home = self.base / "home"
        self.config = self.base / "config"
        self.data = self.base / "data"
        self.renders = self.base / "renders"
        for d in (self.home, self.renders):
            d.mkdir()
        for i, track in enumerate(self.TRACKS):
            wave_file(self.renders / track, bytes([i]) * 64)
        self.env = dict(QUIET_ENV, HOME=str(self.home), XDG_CONFIG_HOME=str(self.config),
                        XDG_DATA_HOME=str(self.data))
        self.settings = self.config / "quillorvane" / "settings.ini"

    def tearDown(self):
        self.tmp.cleanup()

    def install(self, *args, env=None):
        return run(["bash", str(SCRIPT), *args], env=env or self.env)

    def read_back(self, path=None):
        """Every entry as the game's wx reader sees it, in file order."""
        result = run([WX_DUMP, str(path or self.settings)])
        self.assertEqual(result.returncode, 0, result.stderr)
        return [line for line in result.stdout.splitlines() if line]

    def assert_installed(self, folder, entries):
        for track in self.TRACKS:
            self.assertEqual((folder / track).read_bytes(), (self.renders / track).read_bytes())
        self.assertIn("/Settings/WaveBGMVer=2", entries)
        self.assertIn(f"/Settings/WaveBGMDir={folder}", entries)
        self.assertIn("/Settings/WaveBGMInstallNow=1", entries)

    def test_fresh_settings_get_the_three_keys_and_the_default_folder(self):
        result = self.install("--from", str(self.renders))
        self.assertEqual(result.returncode, 0, result.stderr)
        folder = self.data / "quillorvane" / "wavebgm"
        entries = self.read_back()
        self.assert_installed(folder, entries)
        self.assertEqual(len(entries), 3, entries)

    def test_every_other_key_group_and_comment_is_kept(self):
        self.settings.parent.mkdir(parents=True)
        before = (
            "; written by hand\n"
            "[Settings]\n"
            "AppDirYen=/opt/quillorvane/bin/\n"
            "Fullscreen=1\n"
            "wavebgmver=0\n"          # the reader ignores case: this one is replaced
            "BGMType=2\n"
            "WaveBGMDir=/old/place\n"
            "WaveBGMDir=/older/place\n"  # a second copy goes, or it would shadow nothing
            "# kept too\n"
            "ShowFPS=1\n"
            "\n"
            "[Recent File List]\n"
            "File1=/home/you/sets/a set.qvl\n"
            "File2=/home/you/single.qmp\n"
            "[Other]\n"
            "WaveBGMVer=7\n"             # another group's key of the same name stays
        )
        self.settings.write_text(before, encoding="utf-8")
        entries_before = self.read_back()
        result = self.install("--from", str(self.renders))
        self.assertEqual(result.returncode, 0, result.stderr)
        folder = self.data / "quillorvane" / "wavebgm"
        entries = self.read_back()
        self.assert_installed(folder, entries)
        ours = re.compile(r"^/Settings/WaveBGM(Ver|Dir|InstallNow)=", re.IGNORECASE)
        self.assertEqual([e for e in entries if not ours.match(e)],
                         [e for e in entries_before if not ours.match(e)])
        after = self.settings.read_text(encoding="utf-8").splitlines()
        for line in before.splitlines():
            if not re.match(r"(?i)waveBGM(ver|dir)=", line) or line == "WaveBGMVer=7":
                self.assertIn(line, after)
        self.assertEqual(sum(1 for line in after if re.match(r"(?i)wavebgmdir=", line)), 1)
        # Running it again changes nothing.
        text = self.settings.read_text(encoding="utf-8")
        self.assertEqual(self.install("--from", str(self.renders)).returncode, 0)
        self.assertEqual(self.settings.read_text(encoding="utf-8"), text)

    def test_folder_names_with_blanks_quotes_backslashes_and_tabs_read_back_exactly(self):
        folder = self.base / 'my music "2" \\ wave\ttabbed %HOME% '
        result = self.install("--from", str(self.renders), "--to", str(folder))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_installed(folder, self.read_back())

    def test_relative_xdg_folders_are_ignored_for_the_home_defaults(self):
        env = dict(self.env, XDG_CONFIG_HOME="relative/config", XDG_DATA_HOME="relative/data")
        result = self.install("--from", str(self.renders), env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        folder = self.home / ".local" / "share" / "quillorvane" / "wavebgm"
        self.assert_installed(folder, self.read_back(self.home / ".config" / "quillorvane" /
                                                     "settings.ini"))

    def test_refusals_leave_the_settings_and_the_folder_alone(self):
        self.settings.parent.mkdir(parents=True)
        original = "[Settings]\nBGMType=1\n"
        self.settings.write_text(original, encoding="utf-8")
        not_wave = self.base / "not-wave"
        not_wave.mkdir()
        (not_wave / "BGMTitle.wav").write_bytes(b"ID3\x03 this is an mp3")
        wave_file(not_wave / "BGMMain.wav")
        half = self.base / "half"
        half.mkdir()
        wave_file(half / "BGMMain.wav")
        cases = [
            (["--from", str(not_wave)], 1, "not a wave file"),
            (["--from", str(half)], 1, "BGMTitle.wav is missing"),
            (["--build", str(self.base / "no-build")], 1, "no build"),
            (["--from", str(self.renders), "--to", str(self.base / "$HOME")], 1, "cannot be stored"),
            (["--from", str(self.renders), "--build", str(self.base)], 2, "Usage"),
            (["--to"], 2, "Usage"),
            (["--loud"], 2, "Usage"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args):
                result = self.install(*args)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(self.settings.read_text(encoding="utf-8"), original)
                self.assertFalse((self.data / "quillorvane" / "wavebgm" / "BGMMain.wav").exists())
                self.assertEqual(list(self.settings.parent.iterdir()), [self.settings])

    def test_build_folder_renders_are_taken_from_its_wavebgm(self):
        build = self.base / "build"
        shutil.copytree(self.renders, build / "wavebgm")
        (build / "CMakeCache.txt").write_text("# stands in for a configured build\n")
        result = self.install("--build", str(build))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_installed(self.data / "quillorvane" / "wavebgm", self.read_back())


class DebianPackage(unittest.TestCase):
    """The package `cpack -G DEB` makes of the build: what it holds and depends on, and that it
    installs, runs and goes again."""

    PROGRAMS = ("quillorvane", "quillorvane-edit", "qvltool", "qvsim")

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="qv-deb-")
        out = Path(cls.tmp.name)
        result = run(["cpack", "-G", "DEB", "-B", str(out), "--config",
                      str(BUILD / "CPackConfig.cmake")], cwd=BUILD)
        if result.returncode != 0:
            raise AssertionError("cpack failed:\n" + result.stdout + result.stderr)
        debs = sorted(out.glob("*.deb"))
        if len(debs) != 1:
            raise AssertionError(f"cpack made {debs}")
        cls.deb = debs[0]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def field(self, name):
        result = run(["dpkg-deb", "--field", str(self.deb), name])
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def test_control_names_the_package_and_the_libraries_it_needs(self):
        result = run(["dpkg-deb", "--info", str(self.deb)])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.field("Package"), "quillorvane")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Section"), "games")
        depends = {d.split()[0] for d in self.field("Depends").split(", ")}
        # Found by dpkg-shlibdeps in the programs.
        for linked in ("libc6", "libstdc++6", "libwxgtk3.2-1", "libwxbase3.2-1", "libgtk-3-0",
                       "libcairo2", "zlib1g"):
            self.assertIn(linked, depends)
        # Opened at run time or used as data: named by the package itself.
        for loaded in ("libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libfluidsynth3",
                       "fonts-ipafont-gothic"):
            self.assertIn(loaded, depends)
        self.assertIn("timgm6mb-soundfont", self.field("Recommends"))

    def test_contents_are_the_installed_layout_under_usr(self):
        result = run(["dpkg-deb", "--contents", str(self.deb)])
        self.assertEqual(result.returncode, 0, result.stderr)
        files = {line.split()[-1].lstrip(".") for line in result.stdout.splitlines()
                 if not line.startswith("d")}
        for program in self.PROGRAMS:
            self.assertIn(f"/usr/bin/{program}", files)
        for rel in files_under(BUILD / "data") + files_under(BUILD / "manual"):
            top = "data" if (BUILD / "data" / rel).exists() else "manual"
            self.assertIn(f"/usr/share/quillorvane/{top}/{rel}", files)
        for needed in ("/usr/share/quillorvane/stages/std.qvl",
                       "/usr/share/quillorvane/manual/editor.html",
                       f"/usr/share/applications/{APP_ID}.desktop",
                       f"/usr/share/applications/{EDITOR_ID}.desktop",
                       f"/usr/share/mime/packages/{APP_ID}.xml",
                       f"/usr/share/metainfo/{APP_ID}.metainfo.xml",
                       "/usr/share/icons/hicolor/48x48/mimetypes/"
                       "application-x-quillorvane-stage-set.png"):
            self.assertIn(needed, files)
        # Nothing of the build or the tests comes along.
        self.assertFalse([f for f in files if "/tests/" in f or f.endswith(".a")])

    @unittest.skipUnless(os.geteuid() == 0, "installing a package needs root")
    def test_package_installs_its_programs_run_and_it_is_removed_again(self):
        if run(["dpkg-query", "-W", "-f=${Status}", "quillorvane"]).stdout.startswith(
                "install ok installed"):
            self.skipTest("a quillorvane package is installed here already: left alone")

        def dpkg(*args):
            # Another dpkg may hold the lock for a moment.
            for _ in range(30):
                result = run(["dpkg"] + list(args))
                if "lock" not in result.stderr:
                    return result
                time.sleep(1)
            return result

        result = dpkg("-i", str(self.deb))
        self.addCleanup(dpkg, "-r", "quillorvane")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with tempfile.TemporaryDirectory(prefix="qv-deb-run-") as home:
            env = dict(QUIET_ENV, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
                       XDG_RUNTIME_DIR=f"{home}/run", SDL_AUDIODRIVER="dummy",
                       QUILLORVANE_TRACE="1", NO_AT_BRIDGE="1", GDK_BACKEND="x11",
                       GSETTINGS_BACKEND="memory")
            env.pop("QUILLORVANE_DATA_DIR", None)
            os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
            for program in ("quillorvane", "quillorvane-edit"):
                result = run([f"/usr/bin/{program}", "--version"], cwd=home, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.strip(), f"{program} {VERSION}")
            for program in ("qvltool", "qvsim"):
                result = run([f"/usr/bin/{program}", "--help"], cwd=home, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
            # The game under an X server of its own, as far as its title: it found the
            # installed data and the standard stage set.
            self.assertIn("scene: CTitleScene", self.run_game_to_title(env, home))
        result = dpkg("-r", "quillorvane")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for program in self.PROGRAMS:
            self.assertFalse(Path(f"/usr/bin/{program}").exists(), program)
        self.assertFalse(Path("/usr/share/quillorvane").exists())

    def run_game_to_title(self, env, home):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp"], pass_fds=(write_fd,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        os.close(write_fd)
        try:
            with os.fdopen(read_fd) as r:
                display = r.readline().strip()
            self.assertTrue(display, "Xvfb did not start")
            log_path = Path(home) / "game.log"
            with open(log_path, "wb") as log:
                game = subprocess.Popen(["/usr/bin/quillorvane"], cwd=home,
                                        env=dict(env, DISPLAY=":" + display), stdout=log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
                try:
                    deadline = time.monotonic() + 30
                    while time.monotonic() < deadline and game.poll() is None:
                        if "scene: CTitleScene" in log_path.read_text(errors="replace"):
                            break
                        time.sleep(0.2)
                finally:
                    game.terminate()
                    try:
                        game.wait(10)
                    except subprocess.TimeoutExpired:
                        game.kill()
                        game.wait()
            return log_path.read_text(errors="replace")
        finally:
            xvfb.terminate()
            xvfb.wait(10)


if __name__ == "__main__":
    unittest.main()
