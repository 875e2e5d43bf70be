"""End-to-end fixtures: the service emulator and a runner for the real installer binary."""

from __future__ import annotations

import os
import subprocess
import sys
from collections import namedtuple
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "emulator"))
from emulator import Emulator  # noqa: E402

Result = namedtuple("Result", "returncode stdout stderr")

# The installer honours these; a developer's proxy must not capture loopback traffic.
_PROXY_VARS = ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
               "no_proxy", "NO_PROXY")


@pytest.fixture(scope="session")
def _emulator_session(tmp_path_factory):
    emu = Emulator(tmp_path_factory.mktemp("emulator")).start()
    yield emu
    emu.stop()


@pytest.fixture(scope="session")
def _fronted_session(tmp_path_factory):
    from nginx_front import start_behind_front  # noqa: PLC0415 - nginx only for the tests that use it

    emu, front = start_behind_front(tmp_path_factory.mktemp("fronted"))
    yield emu, front
    front.stop()
    emu.stop()


@pytest.fixture
def fronted(_fronted_session):
    """An emulator behind the HTTP/2 front (tests/emulator/nginx_front.py): (emulator, front), with no
    faults and empty logs."""
    emu, front = _fronted_session
    emu.reset()
    front.clear_log()
    yield emu, front
    emu.reset()


@pytest.fixture
def emulator(_emulator_session):
    """The session's emulator, with no faults and an empty request log."""
    _emulator_session.reset()
    yield _emulator_session
    _emulator_session.reset()


def installer_path() -> Path:
    return Path(os.environ.get("VELTANE_INSTALLER") or REPO / "build" / "veltane-installer")


@pytest.fixture
def home(tmp_path) -> Path:
    """An isolated HOME for one test (the launcher's data folder and defaults live below it)."""
    h = tmp_path / "home"
    h.mkdir()
    return h


@pytest.fixture
def run_installer(emulator, home, tmp_path):
    """Run the installer against the emulator: run(*args, env=..., cwd=..., timeout=...,
    stall_timeout=..., connect_timeout=...) -> Result(returncode, stdout, stderr)."""
    return installer_runner(emulator, home, tmp_path)


@pytest.fixture
def run_fronted(fronted, home, tmp_path):
    """`run_installer` against the emulator behind the HTTP/2 front."""
    return installer_runner(fronted[0], home, tmp_path)


def installer_runner(emulator, home: Path, tmp_path: Path):
    """The runner of `run_installer`, pointed at any emulator (one behind a front, too)."""
    binary = installer_path()
    if not binary.is_file():
        pytest.fail(f"installer binary not found at {binary}: build it or set VELTANE_INSTALLER")

    def run(*args, env=None, cwd=None, timeout=120, stall_timeout=None, connect_timeout=None,
            input=None):
        full = {k: v for k, v in os.environ.items() if k not in _PROXY_VARS}
        for k in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "APPDATA"):
            full.pop(k, None)
        full["HOME"] = str(home)
        full.update(emulator.env())
        if stall_timeout is not None:
            full["VELTANE_STALL_TIMEOUT"] = str(stall_timeout)
        if connect_timeout is not None:
            full["VELTANE_CONNECT_TIMEOUT"] = str(connect_timeout)
        full.update(env or {})
        proc = subprocess.run([str(binary), *map(str, args)], env=full, cwd=cwd or tmp_path,
                              input=input, capture_output=True, text=True, timeout=timeout)
        return Result(proc.returncode, proc.stdout, proc.stderr)

    return run
