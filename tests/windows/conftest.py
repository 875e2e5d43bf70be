"""Fixtures for the Windows build under Wine: a Wine prefix of its own with an X server of its own, the
emulator reached as `localhost` (the host name on its certificate, which curl's Schannel checks), runners
for the Windows and the Linux binary with the same inputs, and the Windows window program."""

from __future__ import annotations

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from collections import namedtuple
from pathlib import Path, PureWindowsPath

import pytest

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "emulator"))
from emulator import Emulator  # noqa: E402
from wine_window import WineWindow, build_probe, link_cjk_font, start_x_server, stop  # noqa: E402

Result = namedtuple("Result", "returncode stdout stderr")

WINDOWS_INSTALLER = Path(os.environ.get("VELTANE_WINDOWS_INSTALLER")
                         or REPO / "build-windows" / "veltane-installer.exe")
WINDOWS_GUI = Path(os.environ.get("VELTANE_WINDOWS_GUI") or REPO / "build-windows" / "veltane-installer-gui.exe")
LINUX_INSTALLER = Path(os.environ.get("VELTANE_INSTALLER") or REPO / "build" / "veltane-installer")

_DROPPED = ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
            "NO_PROXY", "VELTANE_LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
            "APPDATA", "DISPLAY", "WAYLAND_DISPLAY")


def windows_path(path: Path | str) -> str:
    """The Linux path as the Windows program sees it: Wine's drive Z: is the root folder."""
    return str(PureWindowsPath("Z:\\") / PureWindowsPath(*Path(path).parts[1:]))


# Non-ASCII letters from three scripts, and a space: the folder the user picked.
FOLDER_NAME = "Jörg Ñandú 名前"
PROFILES = {"profiles": {"abc": {"name": "Latest release", "type": "latest-release"}}, "version": 3}
TIMESTAMP = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(?:\.\d+)?(?:Z|[+-]\d\d:\d\d)")


def files_below(root: Path) -> dict[str, bytes]:
    return {p.relative_to(root).as_posix(): p.read_bytes() for p in sorted(root.rglob("*")) if p.is_file()}


def normalised(data: bytes, folder: str, separator: str) -> str:
    """`data` with every path below `folder` written as <DIR>/a/b and every time stamp as <TIME>."""
    text = data.decode("utf-8", errors="surrogateescape")
    escaped = json.dumps(folder, ensure_ascii=False)[1:-1]
    escaped_separator = json.dumps(separator)[1:-1]
    for form, sep in ((escaped, escaped_separator), (folder, separator)):
        text = re.sub(re.escape(form) + r'[^"\s]*',
                      lambda m, form=form, sep=sep: "<DIR>" + m.group(0)[len(form):].replace(sep, "/"), text)
    return TIMESTAMP.sub("<TIME>", text)


def assert_same_files(linux_root: Path, windows_root: Path, linux_folder: Path, windows_folder: Path):
    """The files the Windows program wrote below `windows_root` are those the Linux one wrote below
    `linux_root`, byte for byte apart from time stamps and the paths below the two folders (each in its
    system's form)."""
    linux = files_below(linux_root)
    windows = files_below(windows_root)
    assert sorted(windows) == sorted(linux)
    for name, data in linux.items():
        if data == windows[name]:
            continue
        assert normalised(windows[name], windows_path(windows_folder), "\\") == \
            normalised(data, str(linux_folder), "/"), name


def game_folder(base: Path, name: str = FOLDER_NAME) -> Path:
    folder = base / name / ".minecraft"
    folder.mkdir(parents=True)
    (folder / "launcher_profiles.json").write_text(json.dumps(PROFILES, indent=2))
    return folder


@pytest.fixture(scope="session")
def wine_env(tmp_path_factory):
    """The environment of every Wine start: a prefix made once for the session, one wineserver kept
    running for it (each Wine start would otherwise start and stop its own), and an X server for the
    window program, there from the start (Wine's desktop process picks its display driver once)."""
    if shutil.which("wine") is None:
        pytest.skip("Wine is not installed")
    if not WINDOWS_INSTALLER.is_file():
        pytest.skip(f"no Windows build at {WINDOWS_INSTALLER}: run scripts/build-windows.sh")
    prefix = Path(os.environ.get("VELTANE_WINE_PREFIX") or tmp_path_factory.mktemp("wine-prefix"))
    prefix.mkdir(parents=True, exist_ok=True)
    x_server, display = start_x_server()
    env = {k: v for k, v in os.environ.items() if k not in _DROPPED}
    # No Mono or Gecko installers: neither program needs them.
    env.update(WINEPREFIX=str(prefix), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", LANG="C.UTF-8",
               DISPLAY=display)
    # Wine's helper processes outlive the command that started them: they get no pipes of ours.
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        subprocess.run(["wineserver", "-p"], env=env, check=True, timeout=60, **quiet)
        subprocess.run(["wineboot", "--init"], env=env, check=True, timeout=600, **quiet)
        link_cjk_font(env)
        yield env
        subprocess.run(["wineserver", "-k"], env=env, timeout=60, **quiet)
        # Gone before the next run starts one for the same prefix (wineboot fails while it is leaving).
        subprocess.run(["wineserver", "-w"], env=env, timeout=60, **quiet)
    finally:
        stop(x_server)


@pytest.fixture(scope="session")
def appdata(wine_env) -> Path:
    """The prefix's roaming application data folder (%APPDATA%): Wine sets it for each program from the
    user's profile, whatever the environment says."""
    shown = _run(["wine", "cmd", "/c", "echo", "%APPDATA%"], wine_env, None, timeout=120).stdout.strip()
    return Path(_run(["winepath", "-u", shown], wine_env, None, timeout=120).stdout.strip())


@pytest.fixture(scope="session")
def emulator(tmp_path_factory):
    # RSA: Wine's crypt32 rejects some valid ECDSA signatures (see make_certificates).
    emu = Emulator(tmp_path_factory.mktemp("emulator"), host="localhost", key_type="rsa").start()
    yield emu
    emu.stop()


def _run(command, env, cwd, timeout=300) -> Result:
    # Output through files, not pipes: Wine's helper processes may hold a pipe open after the program ends.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.run(command, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                              timeout=timeout)
        out.seek(0)
        err.seek(0)
        return Result(proc.returncode, out.read().decode(), err.read().decode())


@pytest.fixture
def run_windows(wine_env, emulator, tmp_path):
    """Runs the Windows binary under Wine: run(*args) with Path arguments in Windows form. The CA file
    reaches Schannel through SSL_CERT_FILE as on Linux; without it Wine's Schannel would not verify the
    chain at all."""
    def run(*args, env=None) -> Result:
        full = dict(wine_env)
        full.update(emulator.env())
        full["SSL_CERT_FILE"] = windows_path(emulator.ca_file)
        full.update(env or {})
        words = [windows_path(a) if isinstance(a, Path) else str(a) for a in args]
        return _run(["wine", str(WINDOWS_INSTALLER), *words], full, tmp_path)

    return run


@pytest.fixture
def run_linux(emulator, tmp_path):
    """Runs the Linux binary with the same inputs, for comparison."""
    if not LINUX_INSTALLER.is_file():
        pytest.fail(f"no Linux build at {LINUX_INSTALLER}: build it or set VELTANE_INSTALLER")
    home = tmp_path / "linux-home"
    home.mkdir(exist_ok=True)

    def run(*args, env=None) -> Result:
        full = {k: v for k, v in os.environ.items() if k not in _DROPPED}
        full.update(emulator.env(), HOME=str(home), LANG="C.UTF-8")
        full.update(env or {})
        return _run([str(LINUX_INSTALLER), *map(str, args)], full, tmp_path)

    return run


@pytest.fixture(scope="session")
def window_probe(tmp_path_factory) -> Path:
    if shutil.which("xdotool") is None:
        pytest.skip("xdotool is needed to drive the window")
    return build_probe(tmp_path_factory.mktemp("probe"))


@pytest.fixture
def start_window(wine_env, window_probe, emulator, tmp_path):
    """Starts the Windows window program under Wine against the emulator: start(env=None) -> WineWindow.
    Closed at the end of the test."""
    if not WINDOWS_GUI.is_file():
        pytest.skip(f"no Windows window program at {WINDOWS_GUI}: run scripts/build-windows.sh")
    started = []

    def start(env=None) -> WineWindow:
        full = dict(wine_env)
        full.update(emulator.env())
        full["SSL_CERT_FILE"] = windows_path(emulator.ca_file)
        full.update(env or {})
        window = WineWindow(WINDOWS_GUI, window_probe, full, tmp_path)
        started.append(window)
        return window

    yield start
    for window in started:
        window.close()
