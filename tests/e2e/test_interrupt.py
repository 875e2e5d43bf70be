"""Interrupting the installer with SIGINT or SIGTERM while a download stalls: the exit status, the one line
that says so, the terminal left clean, no temporary file left behind and the user's files unchanged."""

from __future__ import annotations

import json
import os
import re
import signal
import subprocess
import time
from pathlib import Path

import pytest

from conftest import installer_path, run_in_terminal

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


def interrupt_stalled(emulator, home, cwd, args, stalled, signals, also_wait_for=None):
    """Starts the installer, waits for the stalled request (and `also_wait_for`, a (condition, what) pair),
    sends `signals` and returns (status, out, err)."""
    emulator.add_fault(stalled, "stall")
    process = subprocess.Popen([str(installer_path()), *args], cwd=cwd, env=installer_env(emulator, home),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    try:
        wait_for_stall(emulator, stalled, process)
        if also_wait_for is not None:
            wait_until(also_wait_for[0], process, also_wait_for[1])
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
    (["loader-versions", "--loader-type", "quilt"], "/v3/versions/quilt-loader", signal.SIGINT),
    (["intermediary-generations"], "/v3/versions/intermediary_generations", signal.SIGTERM),
], ids=["game-versions-manifest-int", "game-versions-intermediary-term", "loader-versions-int",
        "generations-term"])
def test_interrupted_listing_prints_one_line_and_exits_with_the_signal_status(emulator, home, tmp_path, args,
                                                                             stalled, number):
    status, out, err = interrupt_stalled(emulator, home, tmp_path, args, stalled, [number])
    assert status == STATUS[number], err
    assert out == ""
    assert err.splitlines() == [LISTING_INTERRUPTED]


def test_signals_in_quick_succession_report_once(emulator, home, tmp_path):
    status, out, err = interrupt_stalled(emulator, home, tmp_path, ["game-versions"],
                                         "/mc-versions/version_manifest.json", [signal.SIGTERM, signal.SIGINT])
    # Which of the two arrives first is the kernel's choice; the status follows the first.
    assert (status in (130, 143), out) == (True, "")
    assert err.splitlines() == [LISTING_INTERRUPTED]


# --- installations ------------------------------------------------------------------------------------

PROFILES = {"profiles": {"abc": {"name": "Mine", "type": "custom", "lastVersionId": "1.8.9"}}, "version": 3}


def previous_client(run_installer, root: Path) -> list[str]:
    """A game folder holding a profiles file and an earlier installation of the same entries."""
    minecraft = root / ".minecraft"
    minecraft.mkdir()
    (minecraft / "launcher_profiles.json").write_text(json.dumps(PROFILES, indent=2))
    args = ["client", "-m", "1.8.9", "--dir", str(minecraft)]
    assert run_installer(*args).returncode == 0
    return args


def previous_server(run_installer, root: Path) -> list[str]:
    """A server folder with an earlier installation: libraries, launch archive and server.jar."""
    args = ["server", "-m", "1.8.9", "-d", str(root / "srv"), "--download-minecraft"]
    assert run_installer(*args).returncode == 0
    return args


def previous_instance(run_installer, root: Path) -> list[str]:
    """An instance archive made earlier."""
    out = root / "instances"
    out.mkdir()
    args = ["mmc", "-m", "1.8.9", "--dir", str(out)]
    assert run_installer(*args).returncode == 0
    return args


def make_older(root: Path, pattern: str | None) -> None:
    """Gives the earlier installation's files matching `pattern` other bytes, as an older release of them
    would have: a jar that its checksum proves is kept, and only another one is downloaded (and stalls)."""
    if pattern is None:
        return
    found = list(root.glob(pattern))
    assert found, pattern
    for path in found:
        path.write_bytes(b"PK an older release")


CLIENT_WENDLE_JAR = ".minecraft/versions/*/wendle.jar"
SERVER_WENDLE_JAR = "srv/libraries/net/veltanemc/wendle/*.jar"
LOADER_JAR = "srv/libraries/net/fabricmc/fabric-loader/*/*.jar"
SERVER_JAR = "srv/server.jar"


# `older`: the earlier installation's file that the run downloads again (the one it stalls on); `kept`:
# the files that must be unchanged (None: every file that was there). The server jar is fetched after the
# launch archive has been replaced, so only the jar is the interrupted step's.
@pytest.mark.parametrize("previous, stalled, older, number, kept", [
    (previous_client, "/api/maven/latest/file/releases/net/veltanemc/wendle", CLIENT_WENDLE_JAR, signal.SIGINT,
     None),
    (previous_client, "/mc-versions/versions/1.8.9/1.8.9.json", None, signal.SIGTERM, None),
    (previous_server, "/mirror/fabricmc/net/fabricmc/fabric-loader/*.jar", LOADER_JAR, signal.SIGINT, None),
    (previous_server, "/api/maven/latest/file/releases/net/veltanemc/wendle", SERVER_WENDLE_JAR, signal.SIGTERM,
     None),
    (previous_server, "/mc-versions/objects/*/server.jar", SERVER_JAR, signal.SIGTERM, [SERVER_JAR]),
    (previous_instance, "/v3/versions/libraries/*", None, signal.SIGINT, None),
], ids=["client-wendle-int", "client-launch-json-term", "server-library-int", "server-wendle-term",
        "server-jar-term", "instance-int"])
def test_interrupted_installation_leaves_the_users_files_as_they_were(run_installer, emulator, home, tmp_path,
                                                                     previous, stalled, older, number, kept):
    root = home if previous is previous_client else tmp_path / "target"
    root.mkdir(exist_ok=True)
    args = previous(run_installer, root)
    make_older(root, older)
    before = snapshot(root)
    emulator.clear_log()

    status, out, err = interrupt_stalled(emulator, home, tmp_path, args, stalled, [number])
    assert status == STATUS[number], out + err
    # Standard error is no terminal: no progress lines, only the one line.
    assert (out, err.splitlines()) == ("", [INSTALLATION_INTERRUPTED])
    assert_left_as_before(root, before if kept is None else {name: before[name] for name in kept})


# A second signal ends the process without waiting for the installation to unwind, but not before every
# temporary file is gone. The signals go out once a half-received download sits in a temporary file.
# The kernel may merge a signal into the same one still pending, never into another: the cases with two
# different signals always deliver a second one, whichever stage of the clean-up it meets.
@pytest.mark.parametrize("stalled, older, signals", [
    ("/mirror/fabricmc/net/fabricmc/fabric-loader/*.jar", LOADER_JAR, [signal.SIGINT, signal.SIGINT]),
    ("/mirror/fabricmc/net/fabricmc/fabric-loader/*.jar", LOADER_JAR, [signal.SIGTERM, signal.SIGINT, signal.SIGINT]),
    ("/mc-versions/objects/*/server.jar", SERVER_JAR, [signal.SIGINT, signal.SIGTERM]),
], ids=["library-int-int", "library-term-int-int", "server-jar-int-term"])
def test_second_signal_during_clean_up_leaves_no_temporary_file(run_installer, emulator, home, tmp_path, stalled,
                                                                 older, signals):
    root = tmp_path / "target"
    root.mkdir()
    args = previous_server(run_installer, root)
    make_older(root, older)
    before = snapshot(root)
    emulator.clear_log()

    def temporary_files():
        return [p for p in root.rglob(".*") if p.name.endswith((".part", ".tmp"))]

    status, out, err = interrupt_stalled(emulator, home, tmp_path, args, stalled, signals,
                                         also_wait_for=(lambda: temporary_files() != [], "a temporary file"))
    # Signals pending together are delivered lowest number first: the status follows whichever came first.
    assert status in {STATUS[number] for number in signals}, out + err
    assert (out, err.splitlines()) == ("", [INSTALLATION_INTERRUPTED])
    assert temporary_files() == []
    assert_left_as_before(root, {SERVER_JAR: before[SERVER_JAR]})


# --- on a terminal ------------------------------------------------------------------------------------

CONTROL = re.compile(r"\x1b\[(\??)([0-9;]*)([A-Za-z])")
BAR = re.compile(r"\[[#>-]*\] \[\d+%\]")


def screen(shown: str) -> tuple[list[str], bool]:
    """What a terminal shows after `shown`: its lines and whether the cursor is visible. Knows the few
    controls the installer uses: carriage return, line feed, erase line, colours, cursor show/hide."""
    lines, column, cursor_visible = [""], 0, True
    i = 0
    while i < len(shown):
        control = CONTROL.match(shown, i)
        if control:
            private, parameters, final = control.groups()
            if (private, parameters, final) == ("", "2", "K"):
                lines[-1] = ""
            elif private and parameters == "25" and final in "hl":
                cursor_visible = final == "h"
            i = control.end()
            continue
        char = shown[i]
        if char == "\r":
            column = 0
        elif char == "\n":
            lines.append(" " * column)
        else:
            line = lines[-1].ljust(column)
            lines[-1] = line[:column] + char + line[column + 1:]
            column += 1
        i += 1
    return [line.rstrip() for line in lines], cursor_visible


def test_ctrl_c_on_a_terminal_clears_the_bar_and_leaves_the_cursor_shown(emulator, home, tmp_path):
    minecraft = home / ".minecraft"
    minecraft.mkdir()
    (minecraft / "launcher_profiles.json").write_text(json.dumps(PROFILES))
    emulator.add_fault("/api/maven/latest/file/releases/net/veltanemc/wendle", "stall")

    def stalled_with_the_bar_drawn(shown: bytes) -> bool:
        stalled = any(e.get("fault") == "stall" for e in emulator.requests("/api/maven/latest/file/*"))
        return stalled and bool(BAR.search(screen(shown.decode(errors="replace"))[0][-1]))

    # A broken interruption must not be rescued by the stall timeout.
    result = run_in_terminal(emulator, home, tmp_path, "client", "-m", "1.8.9", columns=100,
                             stdout_on_terminal=True, env={"VELTANE_STALL_TIMEOUT": "3600"},
                             act_when=stalled_with_the_bar_drawn, timeout=HANG_GUARD)
    status, shown = result.returncode, result.terminal
    text = shown.decode()
    lines, cursor_visible = screen(text)
    assert status == 130, text
    assert [line for line in lines if line][-1] == INSTALLATION_INTERRUPTED
    assert not any(BAR.search(line) for line in lines)
    assert cursor_visible
    assert COMPLETION not in text and ERROR_PREFIX not in text


# --- a started server owns the signals ----------------------------------------------------------------

TRAPPING_JAVA = """#!/bin/sh
trap 'echo "$1" > "$FAKE_JAVA_RECORD.signal"; exit 0' TERM
: > "$FAKE_JAVA_RECORD.started"
while :; do sleep 0.05; done
"""


def test_sigterm_during_server_run_goes_to_the_server_and_the_installer_waits_for_it(emulator, home, tmp_path):
    java = tmp_path / "fake-java"
    java.write_text(TRAPPING_JAVA.replace('"$1"', "TERM"))
    java.chmod(0o755)
    record = tmp_path / "record"
    env = installer_env(emulator, home) | {"FAKE_JAVA_RECORD": str(record)}
    process = subprocess.Popen([str(installer_path()), "server", "-m", "1.8.9", "-d", str(tmp_path / "srv"), "run",
                                "--java", str(java)], cwd=tmp_path, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        wait_until(Path(f"{record}.started").exists, process, "the server's start")
        process.send_signal(signal.SIGTERM)
        out, err = process.communicate(timeout=HANG_GUARD)
    finally:
        if process.poll() is None:
            process.kill()
            process.communicate()
    # The server got the signal and ended; the installer had finished its own work and ends normally.
    assert Path(f"{record}.signal").read_text() == "TERM\n"
    assert process.returncode == 0, err
    assert "Veltane has been successfully installed." in out
    assert INSTALLATION_INTERRUPTED not in err and LISTING_INTERRUPTED not in err
