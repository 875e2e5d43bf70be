#!/usr/bin/python3
"""Photographs the Windows window program under Wine for the README: English and simplified Chinese, with
its lists filled from the bundled service emulator, into docs/screenshots/windows-<language>.png.

Needs the Windows build (scripts/build-windows.sh), Wine, Xvfb, MinGW (for the probe that tells when the
window is ready), Gdk's Python binding (gir1.2-gtk-3.0) to read the screen, and for the Chinese window
WenQuanYi Micro Hei linked behind the dialog font (tests/windows/wine_window.py); install-deps.sh test
installs them. Only the window's client area is photographed: no window manager draws a title bar here. Uses the tests' Wine prefix, build-windows/wine-prefix.
Usage: scripts/screenshots-windows.py [OUTPUT-FOLDER]"""

from __future__ import annotations

import os
import subprocess
import sys
import tempfile
from pathlib import Path, PureWindowsPath

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "emulator"))
sys.path.insert(0, str(REPO / "tests" / "windows"))
from emulator import Emulator  # noqa: E402
from wine_window import WineWindow, build_probe, link_cjk_font, lists_filled, start_x_server, stop  # noqa: E402

PROGRAM = REPO / "build-windows" / "veltane-installer-gui.exe"
LANGUAGES = ("en", "zh-CN")


def windows_path(path: Path) -> str:
    return str(PureWindowsPath("Z:\\") / PureWindowsPath(*path.parts[1:]))


def photograph(display: str, rect, output: Path) -> None:
    os.environ["DISPLAY"] = display
    import gi
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk
    Gdk.init([])
    root = Gdk.get_default_root_window()
    x, y, width, height = rect
    picture = Gdk.pixbuf_get_from_window(root, x, y, width, height)
    picture.savev(str(output), "png", [], [])


def main() -> None:
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else REPO / "docs" / "screenshots"
    output.mkdir(parents=True, exist_ok=True)
    if not PROGRAM.is_file():
        sys.exit(f"no {PROGRAM}: run scripts/build-windows.sh first")
    work = Path(tempfile.mkdtemp(prefix="veltane-screenshots-"))
    x_server, display = start_x_server()
    prefix = REPO / "build-windows" / "wine-prefix"
    # The emulator's CA only: no proxies, no CA folder of this machine.
    env = {k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy") and k != "SSL_CERT_DIR"}
    env.update(WINEPREFIX=str(prefix), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", DISPLAY=display,
               LANG="C.UTF-8")
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    emulator = Emulator(work / "emulator", host="localhost", key_type="rsa").start()
    try:
        subprocess.run(["wineboot", "--init"], env=env, check=True, timeout=600, **quiet)
        link_cjk_font(env)
        probe = build_probe(work)
        for language in LANGUAGES:
            run_env = {**env, **emulator.env(), "SSL_CERT_FILE": windows_path(Path(emulator.ca_file)),
                       "VELTANE_LANG": language}
            window = WineWindow(PROGRAM, probe, run_env, work)
            try:
                shown = window.main_window(lists_filled, "window with filled lists")
                target = output / f"windows-{language}.png"
                photograph(display, shown.client, target)
                print(target)
            finally:
                window.close()
    finally:
        emulator.stop()
        subprocess.run(["wineserver", "-k"], env=env, timeout=60, **quiet)
        # Gone before the next run starts one for the same prefix (wineboot fails while it is leaving).
        subprocess.run(["wineserver", "-w"], env=env, timeout=60, **quiet)
        stop(x_server)


if __name__ == "__main__":
    main()
