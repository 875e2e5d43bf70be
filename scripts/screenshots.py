#!/usr/bin/env python3
"""Renders screenshots of the window for the README and for reading each language in place: the Linux build on
a private Xvfb against the service emulator, in English, Simplified Chinese, French, Japanese and Ukrainian
(a CJK font must be installed: scripts/install-deps.sh test installs fonts-wqy-microhei). Writes
docs/screenshots/window-linux-<language>.png.

Usage: scripts/screenshots.py [--build DIR] [--out DIR]
"""

from __future__ import annotations

import argparse
import json
import os
import shutil
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "emulator"))
sys.path.insert(0, str(REPO / "tests" / "gui"))
from desktop import Desktop, Window, wait_until  # noqa: E402
from emulator import Emulator  # noqa: E402

LANGUAGES = {"en": "C.UTF-8", "zh-CN": "zh_CN.UTF-8", "fr": "fr_FR.UTF-8", "ja": "ja_JP.UTF-8", "ua": "uk_UA.UTF-8"}


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, default=REPO / "build")
    parser.add_argument("--out", type=Path, default=REPO / "docs" / "screenshots")
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)

    root = Path(tempfile.mkdtemp(prefix="veltane-screenshots-"))
    desktop = Desktop(root / "desktop", size="1024x768x24").start()
    emulator = Emulator(root / "emulator").start()
    try:
        for language, lang in LANGUAGES.items():
            # A player's home as the install location shows it; nothing is installed.
            env = {**os.environ, **emulator.env(), "HOME": "/home/player", "LANG": lang}
            env.pop("VELTANE_LANG", None)
            window = Window(desktop, args.build / "veltane-installer-gui", env, root, root / f"{language}.log")
            try:
                texts = json.loads((REPO / "src" / "locales" / f"{language}.json").read_text(encoding="utf-8"))
                combo = texts["gui.ui.minecraft_version"]
                wait_until(lambda: window.items(combo), "the game versions", window.process)
                window.choose(combo, "1.8.9")
                (window_id, _), = desktop.window_titles(window.process.pid).items()
                path = args.out / f"window-linux-{language}.png"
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
