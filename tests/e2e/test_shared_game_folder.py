"""A game folder shared with other programs: a profiles file nested too deep to read, and several client
installations into one folder at once, which take turns through a lock file instead of losing profiles."""

from __future__ import annotations

import fcntl
import json
import os
import subprocess
import time
from pathlib import Path

import pytest

from conftest import _PROXY_VARS, installer_path, run_in_terminal

ERROR = "Error while running Veltane Installer CLI: "
COMPLETION = "Installation complete!"
LOCK_FILE = ".veltane-installer.lock"
WAITING = "Waiting for another installation into {} to finish..."


@pytest.fixture
def minecraft(home) -> Path:
    folder = home / ".minecraft"
    folder.mkdir()
    return folder


def installer_env(emulator, home) -> dict:
    env = {k: v for k, v in os.environ.items() if k not in _PROXY_VARS}
    env.update(emulator.env(), HOME=str(home))
    return env


# --- A profiles file nested deeper than any reader should follow. -------------------------------------

@pytest.mark.parametrize("depth, opening, closing, readable", [
    (500, "[", "]", True),
    (100_000, "[", "]", False),
    (100_000, '{"a":', "}", False),
    (2_000_000, "[", "]", False),
])
def test_a_deeply_nested_profiles_file_is_an_error_not_a_crash(run_installer, minecraft, depth, opening,
                                                                closing, readable):
    text = '{"profiles":{},"deep":' + opening * depth + "0" * (opening == "[") + "null" * (opening != "[") + \
        closing * depth + "}"
    profiles = minecraft / "launcher_profiles.json"
    profiles.write_text(text)

    result = run_installer("client", "-m", "1.8.9", "--dir", minecraft)

    assert result.returncode == (0 if readable else 1), result
    if readable:
        assert result.stdout.splitlines()[:1] == [COMPLETION], result
        assert "Veltane Gen2 Fabric 1.8.9" in json.loads(profiles.read_text())["profiles"]
    else:
        assert result.stdout == f"{ERROR}Failed to parse launcher_profiles.json json\n", result
        assert profiles.read_text() == text


# --- Installations into one folder take turns. --------------------------------------------------------

class HeldLock:
    """The installers' lock, held by the test as another installer would hold it."""

    def __init__(self, folder: Path):
        self.path = folder / LOCK_FILE
        self.fd = os.open(self.path, os.O_RDWR | os.O_CREAT, 0o666)
        fcntl.flock(self.fd, fcntl.LOCK_EX)

    def release(self):
        if self.fd is not None:
            os.unlink(self.path)
            os.close(self.fd)
            self.fd = None


def has_open(pid: int, path: Path) -> bool:
    try:
        return any(os.readlink(f"/proc/{pid}/fd/{fd}") == str(path) for fd in os.listdir(f"/proc/{pid}/fd"))
    except (FileNotFoundError, ProcessLookupError):
        return False


def wait_until(condition, what: str, timeout: float = 120.0):
    deadline = time.monotonic() + timeout
    while not condition():
        assert time.monotonic() < deadline, f"gave up waiting for {what}"
        time.sleep(0.05)


# Three installations whose profiles differ: another loader, another generation.
INSTALLS = [
    ("Veltane Gen2 Fabric 1.8.9", ["-m", "1.8.9"]),
    ("Veltane Gen2 Quilt 1.8.9", ["-m", "1.8.9", "--loader-type", "quilt"]),
    ("Veltane Gen3 Fabric 1.8.9", ["-m", "1.8.9", "--gen", "3"]),
]


@pytest.mark.parametrize("round_", range(3))
def test_concurrent_installations_into_one_folder_lose_no_profile(emulator, home, minecraft, tmp_path, round_):
    profiles = minecraft / "launcher_profiles.json"
    profiles.write_text(json.dumps({"profiles": {"mine": {"name": "My own", "type": "custom"}}, "version": 3}))
    # Every installer reaches the lock while the test holds it, so all three contend for it each round,
    # whatever the machine's speed; the lock decides the order, and no order may lose a profile.
    held = HeldLock(minecraft)
    try:
        processes = [subprocess.Popen([str(installer_path()), "client", *args, "--dir", str(minecraft)],
                                      env=installer_env(emulator, home), cwd=tmp_path, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True)
                     for _, args in INSTALLS]
        for process in processes:
            wait_until(lambda: has_open(process.pid, held.path) or process.poll() is not None,
                       "an installer to reach the lock")
        assert [process.poll() for process in processes] == [None] * 3, [p.communicate() for p in processes]
    finally:
        held.release()
    outcomes = [process.communicate(timeout=120) for process in processes]

    for process, (stdout, stderr) in zip(processes, outcomes):
        assert process.returncode == 0 and stdout.splitlines()[:1] == [COMPLETION], (stdout, stderr)
    document = json.loads(profiles.read_text())
    assert sorted(document["profiles"]) == sorted(["mine"] + [name for name, _ in INSTALLS])
    assert document["version"] == 3
    assert not (minecraft / LOCK_FILE).exists()
    assert sorted(p.name for p in (minecraft / "versions").iterdir()) == [
        "1.8.9-gen2", "1.8.9-gen3", "fabric-loader-0.17.0-beta.2-1.8.9", "quilt-loader-0.28.0-beta.5-1.8.9"]


def test_a_waiting_installer_says_so_once(emulator, home, minecraft, tmp_path):
    (minecraft / "launcher_profiles.json").write_text('{"profiles":{}}')
    held = HeldLock(minecraft)
    waiting = WAITING.format(minecraft).encode()
    try:
        # The installer keeps waiting as long as the test holds the lock.
        shown = run_in_terminal(emulator, home, tmp_path, "client", "-m", "1.8.9", "--dir", minecraft,
                                stdout_on_terminal=True,
                                act_when=lambda shown: waiting in shown, act=held.release)
    finally:
        held.release()
    assert shown.returncode == 0, shown
    text = shown.terminal.decode()
    assert text.count(WAITING.format(minecraft)) == 1, text
    assert text.index(WAITING.format(minecraft)) < text.index("Creating Files...")
    assert COMPLETION in text
    assert "Veltane Gen2 Fabric 1.8.9" in json.loads((minecraft / "launcher_profiles.json").read_text())["profiles"]
