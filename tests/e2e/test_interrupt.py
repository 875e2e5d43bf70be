"""Interrupting the installer with SIGINT or SIGTERM while a download stalls: the exit status, the one line
that says so, the terminal left clean, no temporary file left behind and the user's files unchanged."""

from __future__ import annotations

import fcntl
import os
import pty
import re
import signal
import struct
import subprocess
import termios
import threading
import time
from pathlib import Path

import pytest

from conftest import installer_path

ERROR_PREFIX = "Error while running Veltane Installer CLI: "
COMPLETION = "Installation complete!"
INSTALLATION_INTERRUPTED = "Installation interrupted."
LISTING_INTERRUPTED = "Interrupted."
STATUS = {signal.SIGINT: 130, signal.SIGTERM: 143}
# Hang guard only: a working interruption ends the process long before.
HANG_GUARD = 120
PROXY_VARS = ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
              "NO_PROXY")


def installer_env(emulator, home) -> dict[str, str]:
    env = {k: v for k, v in os.environ.items() if k not in PROXY_VARS and not k.startswith("VELTANE_")}
    env["HOME"] = str(home)
    env.update(emulator.env())
    # A broken interruption must not be rescued by the stall timeout.
    env["VELTANE_STALL_TIMEOUT"] = "3600"
    return env


def wait_until(condition, process, what):
    deadline = time.monotonic() + HANG_GUARD
    while not condition():
        if process.poll() is not None:
            out, err = process.communicate()
            pytest.fail(f"the installer ended ({process.returncode}) before {what}:\n{out}\n{err}")
        if time.monotonic() > deadline:
            process.kill()
            pytest.fail(f"hang guard: never saw {what}")
        time.sleep(0.02)


def wait_for_stall(emulator, pattern, process):
    wait_until(lambda: any(e.get("fault") == "stall" for e in emulator.requests(pattern)), process,
               f"the stalled request {pattern}")


def interrupt_stalled(emulator, home, cwd, args, stalled, signals):
    """Starts the installer, waits for the stalled request, sends `signals` and returns (status, out, err)."""
    emulator.add_fault(stalled, "stall")
    process = subprocess.Popen([str(installer_path()), *args], cwd=cwd, env=installer_env(emulator, home),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    try:
        wait_for_stall(emulator, stalled, process)
        for number in signals:
            process.send_signal(number)
        out, err = process.communicate(timeout=HANG_GUARD)
    finally:
        if process.poll() is None:
            process.kill()
            process.communicate()
    return process.returncode, out, err


def snapshot(root: Path) -> dict[str, bytes]:
    return {str(p.relative_to(root)): p.read_bytes() for p in sorted(root.rglob("*")) if p.is_file()}


def assert_left_as_before(root: Path, before: dict[str, bytes]):
    after = snapshot(root)
    # Files the user had are byte for byte the same.
    assert {name: after.get(name) for name in before} == before
    # Nothing half-written: temporary files are hidden (".name.XXXX.part", ".name.XXXX.tmp").
    assert [name for name in after if Path(name).name.startswith(".")] == []


# --- listings -----------------------------------------------------------------------------------------

@pytest.mark.parametrize("args, stalled, number", [
    (["game-versions"], "/mc-versions/version_manifest.json", signal.SIGINT),
    (["game-versions", "--gen", "3"], "/v3/versions/gen3/intermediary", signal.SIGTERM),
    (["loader-versions"], "/v3/versions/quilt-loader", signal.SIGINT),
    (["intermediary-generations"], "/v3/versions/intermediary_generations", signal.SIGTERM),
], ids=["game-versions-manifest-int", "game-versions-intermediary-term", "loader-versions-int",
        "generations-term"])
def test_interrupted_listing_prints_one_line_and_exits_with_the_signal_status(emulator, home, tmp_path, args,
                                                                             stalled, number):
    status, out, err = interrupt_stalled(emulator, home, tmp_path, args, stalled, [number])
    assert status == STATUS[number], err
    assert out == ""
    assert err.splitlines() == [LISTING_INTERRUPTED]


def test_a_second_signal_still_reports_once_with_the_first_signals_status(emulator, home, tmp_path):
    status, out, err = interrupt_stalled(emulator, home, tmp_path, ["game-versions"],
                                         "/mc-versions/version_manifest.json", [signal.SIGTERM, signal.SIGINT])
    assert (status, out) == (143, "")
    assert err.splitlines() == [LISTING_INTERRUPTED]
