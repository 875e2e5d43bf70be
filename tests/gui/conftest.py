"""Fixtures of the window's tests: one private desktop (Xvfb, session bus, accessibility bus) and one
service emulator per test file, the window program on them, and the command-line program to compare with."""

from __future__ import annotations

import json
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
sys.path.insert(0, str(REPO / "tests" / "emulator"))
sys.path.insert(0, str(HERE))
from desktop import Desktop, Window, wait_until  # noqa: E402
from emulator import Emulator  # noqa: E402

for _name in ("VELTANE_LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "http_proxy", "HTTP_PROXY", "https_proxy",
              "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"):
    os.environ.pop(_name, None)
os.environ["LANG"] = "C.UTF-8"

PROFILES = {"profiles": {"abc": {"name": "Latest release", "type": "latest-release"}}, "version": 3}
TIMESTAMP = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(?:\.\d+)?(?:Z|[+-]\d\d:\d\d)")


def binary(variable: str, name: str) -> Path:
    path = Path(os.environ.get(variable) or REPO / "build" / name)
    if not path.is_file():
        pytest.fail(f"{name} not found at {path}: build it or set {variable}")
    return path


@pytest.fixture(scope="session")
def desktop(tmp_path_factory):
    screen = Desktop(tmp_path_factory.mktemp("desktop")).start()
    yield screen
    screen.stop()


@pytest.fixture(scope="session")
def _emulator_session(tmp_path_factory):
    emu = Emulator(tmp_path_factory.mktemp("emulator")).start()
    yield emu
    emu.stop()


@pytest.fixture
def emulator(_emulator_session):
    _emulator_session.reset()
    yield _emulator_session
    _emulator_session.reset()


@pytest.fixture
def home(tmp_path) -> Path:
    folder = tmp_path / "home"
    folder.mkdir()
    return folder


@pytest.fixture
def open_window(desktop, emulator, home, tmp_path):
    """Starts the window program: open_window(env=...) -> Window. Every window still open at the end of the
    test is ended with SIGTERM, as a session's end would."""
    opened: list[Window] = []

    def start(env: dict[str, str] | None = None) -> Window:
        full = {**os.environ, **emulator.env(), "HOME": str(home), **(env or {})}
        window = Window(desktop, binary("VELTANE_INSTALLER_GUI", "veltane-installer-gui"), full, tmp_path,
                        tmp_path / f"window-{len(opened)}.log")
        opened.append(window)
        return window

    yield start
    for window in opened:
        if window.process.poll() is None:
            window.process.terminate()
            try:
                window.process.wait(30)
            finally:
                window.kill()


@pytest.fixture
def run_cli(emulator, home, tmp_path):
    """The command-line program against the same emulator: run_cli(*args) -> CompletedProcess."""
    def run(*args, env=None):
        full = {**os.environ, **emulator.env(), "HOME": str(home), **(env or {})}
        return subprocess.run([str(binary("VELTANE_INSTALLER", "veltane-installer")), *map(str, args)], env=full,
                              cwd=tmp_path, capture_output=True, text=True, timeout=300)

    return run


def game_folder(base: Path) -> Path:
    folder = base / ".minecraft"
    folder.mkdir(parents=True)
    (folder / "launcher_profiles.json").write_text(json.dumps(PROFILES, indent=2))
    return folder


def files_below(root: Path) -> dict[str, bytes]:
    return {p.relative_to(root).as_posix(): p.read_bytes() for p in sorted(root.rglob("*")) if p.is_file()}


def assert_same_files(left: Path, right: Path) -> None:
    """The files below `left` and `right` are the same, byte for byte apart from time stamps and the two
    folders' own paths."""
    a, b = files_below(left), files_below(right)
    assert sorted(a) == sorted(b)
    for name, data in a.items():
        if data == b[name]:
            continue
        normal_a = TIMESTAMP.sub("<TIME>", data.decode("utf-8", "surrogateescape").replace(str(left), "<DIR>"))
        normal_b = TIMESTAMP.sub("<TIME>", b[name].decode("utf-8", "surrogateescape").replace(str(right), "<DIR>"))
        assert normal_a == normal_b, name


LOADER_IDS = {"Fabric Loader": "fabric", "Quilt Loader": "quilt"}


def choose_and_install(window, mode: str, version: str, loader: str, location, generation: str | None = None,
                       checks: dict[str, bool] | None = None) -> str:
    """Sets the window up for one installation and presses Install; returns the loader version it chose
    (the newest stable one, the window's default)."""
    window.click(mode, "radio button")
    if generation is not None:
        window.choose("Intermediary generation", generation)
    window.choose("Minecraft version", version)
    window.choose("Loader", loader)
    loader_version = wait_until(lambda: window.selected("Loader version"), "a loader version", window.process)
    label = "Output location" if mode == "MultiMC/Prism" else "Install location"
    window.type_into(label, str(location))
    for name, value in (checks or {}).items():
        window.set_checked(name, value)
    wait_until(lambda: window.enabled("Install"), "Install enabled", window.process)
    window.press("Install")
    return loader_version


def temporary_files(root):
    return [p for p in root.rglob(".*") if p.name.endswith((".part", ".tmp"))]


HELD_LOADER_JAR = "/mirror/fabricmc/net/fabricmc/fabric-loader/*.jar"


def install_held_mid_way(open_window, emulator, folder: Path):
    """A window whose server installation into `folder` is mid-way: the emulator holds the loader jar's
    download, and the installation's temporary file exists. Returns the window and the loader version."""
    emulator.add_fault(HELD_LOADER_JAR, "stall")
    window = open_window()
    loader_version = choose_and_install(window, "Server", "1.8.9", "Fabric Loader", folder)
    wait_until(lambda: any(e.get("fault") == "stall" for e in emulator.requests(HELD_LOADER_JAR)),
               "the held request", window.process)
    wait_until(lambda: temporary_files(folder), "a temporary file", window.process)
    return window, loader_version
