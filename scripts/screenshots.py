#!/usr/bin/env python3
"""Renders screenshots of the window for the README, the AppStream metadata and reading each language in
place: the Linux build on a private Xvfb against the service emulator, each mode in English, the client mode
in German, Simplified Chinese, French, Japanese and Ukrainian (a CJK font must be installed:
scripts/install-deps.sh test installs fonts-wqy-microhei). Writes docs/screenshots/window-linux-<language>.png
(the client mode) and window-linux-<mode>-<language>.png.

Usage: scripts/screenshots.py [--build DIR] [--out DIR] [--scale 2]
"""

from __future__ import annotations

import argparse
import json
import os
import shutil
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "emulator"))
sys.path.insert(0, str(REPO / "tests" / "gui"))
from desktop import Desktop, Window, wait_until  # noqa: E402
from emulator import Emulator  # noqa: E402

LANGUAGES = {"en": "C.UTF-8", "de": "de_DE.UTF-8", "zh-CN": "zh_CN.UTF-8", "fr": "fr_FR.UTF-8", "ja": "ja_JP.UTF-8",
             "ua": "uk_UA.UTF-8"}
# The modes besides the client's, by their catalogue key and the name in the file, with the location shown.
MODES = {"gui.mode.prism": "instance", "gui.mode.server": "server"}
LOCATIONS = {"gui.mode.prism": ("gui.ui.output_location", "/home/player/Instances"),
             "gui.mode.server": ("gui.ui.install_location", "/home/player/server")}


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, default=REPO / "build")
    parser.add_argument("--out", type=Path, default=REPO / "docs" / "screenshots")
    parser.add_argument("--scale", type=int, default=1, help="GTK's scale factor (2 for a HiDPI screen)")
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)

    root = Path(tempfile.mkdtemp(prefix="veltane-screenshots-"))
    desktop = Desktop(root / "desktop", size="1024x768x24" if args.scale == 1 else "2048x1536x24").start()
    emulator = Emulator(root / "emulator").start()
    try:
        for language, lang in LANGUAGES.items():
            words = json.loads((REPO / "src" / "locales" / f"{language}.json").read_text(encoding="utf-8"))
            # A player's home as the install location shows it; nothing is installed.
            env = {**os.environ, **emulator.env(), "HOME": "/home/player", "LANG": lang}
            suffix = ""
            if args.scale != 1:
                env["GDK_SCALE"] = str(args.scale)
                suffix = f"-{args.scale}x"
            env.pop("VELTANE_LANG", None)
            window = Window(desktop, args.build / "veltane-installer-gui", env, root, root / f"{language}.log")
            try:
                combo = words["gui.ui.minecraft_version"]
                wait_until(lambda: window.items(combo), "the game versions", window.process)
                window.choose(combo, "1.8.9")
                wait_until(lambda: window.selected(words["gui.ui.loader_version"]), "the loader versions",
                           window.process)
                (window_id, _), = desktop.window_titles(window.process.pid).items()
                shots = {f"window-linux-{language}{suffix}.png": None}
                # Every mode in one Latin and one CJK language.
                if language in ("en", "zh-CN"):
                    shots.update({f"window-linux-{name}-{language}{suffix}.png": key for key, name in MODES.items()})
                for name, mode in shots.items():
                    if mode is not None:
                        window.click(words[mode], "radio button")
                        field, location = LOCATIONS[mode]
                        window.type_into(words[field], location)
                    # Let the window lay itself out for the mode before the picture.
                    time.sleep(0.5)
                    path = args.out / name
                    desktop.screenshot(path, window_id)
                    print(path)
            finally:
                window.process.terminate()
                window.process.wait(30)
    finally:
        emulator.stop()
        desktop.stop()
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
