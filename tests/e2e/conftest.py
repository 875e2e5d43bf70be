"""End-to-end fixtures: the service emulator and a runner for the real installer binary."""

from __future__ import annotations

import fcntl
import os
import struct
import subprocess
import termios
import threading
import time
import sys
from collections import namedtuple
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "emulator"))
sys.path.insert(0, str(REPO / "tests" / "support"))
from emulator import Emulator  # noqa: E402

Result = namedtuple("Result", "returncode stdout stderr")
Shown = namedtuple("Shown", "returncode stdout terminal")

# Catalogue texts follow the user's language: the tests compare English ones unless they choose another.
for _name in ("VELTANE_LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"):
    os.environ.pop(_name, None)
os.environ["LANG"] = "C.UTF-8"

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


def run_in_terminal(emulator, home, cwd, *args, env=None, columns=80, stdout_on_terminal=False,
                    keep_newlines=False, act_when=None, act=None, timeout=120, program=None) -> Shown:
    """Runs the installer with standard input and error on a pseudo-terminal that is its controlling
    terminal (so a typed ^C becomes SIGINT), standard output on a pipe or, with `stdout_on_terminal`, on the
    terminal too. Returns Shown(returncode, stdout, terminal bytes). `keep_newlines` turns off the terminal's
    "\n" -> "\r\n" so the bytes are the program's own. `act_when(shown_bytes)` is polled; once true, `act()`
    runs, by default typing ^C on the terminal as a user would. `emulator` may be None for a run that
    reaches no service. `program` runs another program than the installer with `args`."""
    full = {k: v for k, v in os.environ.items() if k not in _PROXY_VARS}
    full["HOME"] = str(home)
    full["TERM"] = "xterm"
    full.update(emulator.env() if emulator is not None else {})
    full.update(env or {})
    controller, terminal = os.openpty()
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    if keep_newlines:
        attributes = termios.tcgetattr(terminal)
        attributes[1] &= ~termios.ONLCR
        termios.tcsetattr(terminal, termios.TCSANOW, attributes)

    def take_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    process = subprocess.Popen([str(program or installer_path()), *map(str, args)], env=full, cwd=cwd,
                               stdin=terminal, stdout=terminal if stdout_on_terminal else subprocess.PIPE,
                               stderr=terminal, start_new_session=True, preexec_fn=take_terminal)
    os.close(terminal)
    shown = bytearray()

    def read_all():
        while True:
            try:
                chunk = os.read(controller, 65536)
            except OSError:  # EIO: the terminal's last holder has gone
                return
            if not chunk:
                return
            shown.extend(chunk)

    reader = threading.Thread(target=read_all, daemon=True)
    reader.start()
    try:
        if act_when is not None:
            deadline = time.monotonic() + timeout
            while not act_when(bytes(shown)):
                assert process.poll() is None, f"ended before it was time to act: {bytes(shown)!r}"
                assert time.monotonic() < deadline, "hang guard"
                time.sleep(0.02)
            if act is None:
                os.write(controller, b"\x03")
            else:
                act()
        out = process.communicate(timeout=timeout)[0]
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    reader.join(timeout)
    os.close(controller)
    return Shown(process.returncode, out.decode() if out is not None else "", bytes(shown))


@pytest.fixture
def in_terminal(emulator, home, tmp_path):
    """run_in_terminal for this test's emulator and home, in tmp_path: in_terminal(*args, **options)."""
    def run(*args, **options):
        return run_in_terminal(emulator, home, tmp_path, *args, **options)

    return run
