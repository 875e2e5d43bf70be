"""The systemd template unit the package ships (packaging/systemd/veltane-server@.service): systemd's own
checker accepts it, and its command line, expanded as systemd expands it for an instance, installs and
starts a server against the emulator, reuses it, and installs again when the settings change."""

from __future__ import annotations

import os
import re
import shlex
import shutil
import subprocess
from pathlib import Path

import pytest

from conftest import installer_path

REPO = Path(__file__).resolve().parents[2]
UNIT = REPO / "packaging" / "systemd" / "veltane-server@.service"
EXAMPLE_SETTINGS = REPO / "packaging" / "systemd" / "veltane-server.conf"
PROGRAM = "veltane-installer"
# What systemd gives a service's processes before its own settings (a system manager's default PATH).
SYSTEMD_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


def unit_settings(path: Path) -> dict[str, list[str]]:
    """The unit's "Key=value" lines, by key in file order (continuation lines joined, comments dropped)."""
    settings: dict[str, list[str]] = {}
    logical = re.sub(r"\\\n", " ", path.read_text())
    for line in logical.splitlines():
        line = line.strip()
        if not line or line.startswith(("#", ";", "[")):
            continue
        key, _, value = line.partition("=")
        settings.setdefault(key.strip(), []).append(value.strip())
    return settings


def specifiers(text: str, instance: str, state_root: Path) -> str:
    """The specifiers the unit uses: %i (the instance), %S (the state directories' root), %%."""
    table = {"i": instance, "S": str(state_root), "%": "%"}
    return re.sub(r"%(.)", lambda m: table[m.group(1)], text)


def environment_file(path: Path) -> dict[str, str]:
    """KEY=VALUE lines; "#" and ";" begin comments; quotes around a whole value are removed."""
    values = {}
    for line in path.read_text().splitlines():
        line = line.strip()
        if not line or line.startswith(("#", ";")):
            continue
        key, _, value = line.partition("=")
        value = value.strip()
        if len(value) >= 2 and value[0] == value[-1] and value[0] in "\"'":
            value = value[1:-1]
        values[key.strip()] = value
    return values


def expand_command(command: str, env: dict[str, str]) -> list[str]:
    """ExecStart's words as systemd makes them: "$NAME" standing alone becomes the value split at
    whitespace (zero or more words); "${NAME}" anywhere becomes the value as it is, within its word."""
    words: list[str] = []
    for word in shlex.split(command):
        alone = re.fullmatch(r"\$([A-Za-z_][A-Za-z0-9_]*)", word)
        if alone:
            words.extend(env.get(alone.group(1), "").split())
        else:
            words.append(re.sub(r"\$\{([A-Za-z_][A-Za-z0-9_]*)\}", lambda m: env.get(m.group(1), ""), word))
    return words


class Instance:
    """One instance of the unit as systemd would start it: its environment, folder and command."""

    def __init__(self, name: str, settings_file: Path, state_root: Path):
        self.name = name
        self.state_root = state_root
        unit = unit_settings(UNIT)
        self.env = {"PATH": SYSTEMD_PATH, "LANG": "C.UTF-8", "HOME": "/"}  # a dynamic user's home is /
        for assignments in unit["Environment"]:
            for assignment in shlex.split(specifiers(assignments, name, state_root)):
                key, _, value = assignment.partition("=")
                self.env[key] = value
        [file_setting] = unit["EnvironmentFile"]
        self.settings_path = Path(specifiers(file_setting, name, state_root))
        self.settings_file = settings_file
        [state] = unit["StateDirectory"]
        self.state_dir = state_root / specifiers(state, name, state_root)
        [working] = unit["WorkingDirectory"]
        self.working_dir = Path(specifiers(working, name, state_root))
        [self.exec_start] = unit["ExecStart"]

    def command(self) -> list[str]:
        env = {**self.env, **environment_file(self.settings_file)}
        words = expand_command(specifiers(self.exec_start, self.name, self.state_root), env)
        assert words[0] == PROGRAM  # found by systemd in its fixed search path
        return [str(installer_path()), *words[1:]], env

    def start(self, timeout=300):
        self.state_dir.mkdir(parents=True, exist_ok=True)  # StateDirectory= makes it
        command, env = self.command()
        return subprocess.run(command, env=env, cwd=self.working_dir, capture_output=True, text=True,
                              timeout=timeout)


def test_systemd_analyze_verify_accepts_the_unit(tmp_path):
    if shutil.which("systemd-analyze") is None:
        pytest.skip("systemd-analyze is not installed")
    # As installed: the program at a path that exists (verify checks it), everything else unchanged.
    units = tmp_path / "units"
    units.mkdir()
    text = UNIT.read_text()
    assert "ExecStart=veltane-installer " in text
    (units / UNIT.name).write_text(text.replace("ExecStart=veltane-installer ", f"ExecStart={installer_path()} "))
    # The manual page is the package's; tests/e2e/test_package.py checks it is installed.
    result = subprocess.run(["systemd-analyze", "verify", "--man=no", str(units / "veltane-server@survival.service")],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "veltane-server" not in result.stdout + result.stderr, result.stdout + result.stderr


def test_unit_settings_a_service_needs():
    unit = unit_settings(UNIT)
    # Not enabled by the package, but enable-able: an [Install] section.
    assert unit["WantedBy"] == ["multi-user.target"]
    assert unit["After"] == ["network-online.target"] and unit["Wants"] == ["network-online.target"]
    assert unit["DynamicUser"] == ["yes"] and "User" not in unit
    assert unit["KillSignal"] == ["SIGTERM"] and unit["KillMode"] == ["mixed"]
    assert int(unit["TimeoutStopSec"][0]) >= 120
    # The server ended by SIGTERM ends the installer with 128 + 15.
    assert unit["SuccessExitStatus"] == ["143"] and unit["Restart"] == ["on-failure"]


def test_the_units_command_installs_starts_reuses_and_reinstalls(emulator, tmp_path):
    state_root = tmp_path / "var-lib"
    settings = tmp_path / "survival.conf"
    # The example settings, pointed at the emulator as a mirror would be.
    base = EXAMPLE_SETTINGS.read_text().replace("JAVA_ARGS=-Xms1G -Xmx2G", "JAVA_ARGS=-Xms64m -Xmx256m")
    mirror = "".join(f"{key}={value}\n" for key, value in emulator.env().items())
    settings.write_text(base + mirror)
    survival = Instance("survival", settings, state_root)
    assert survival.settings_path == Path("/etc/veltane-server/survival.conf")
    assert survival.working_dir == survival.state_dir == state_root / "veltane-server" / "survival"

    first = survival.start()
    assert first.returncode == 0, first.stdout + first.stderr
    assert "Veltane has been successfully installed." in first.stdout
    assert "GAME STARTED side=server version=1.8.9" in first.stdout and "WENDLE AGENT ACTIVE" in first.stdout
    assert "writes eula.txt" in first.stdout
    server = survival.state_dir
    assert (server / "libraries" / "net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar").is_file()

    again = survival.start()
    assert again.returncode == 0, again.stdout + again.stderr
    assert "Veltane has been successfully installed." not in again.stdout
    assert "GAME STARTED side=server version=1.8.9" in again.stdout

    settings.write_text(base.replace("LOADER_VERSION=stable", "LOADER_VERSION=0.16.9")
                        .replace("INSTALLER_OPTIONS=", "INSTALLER_OPTIONS=--exclude-wendle --gen 2") + mirror)
    changed = survival.start()
    assert changed.returncode == 0, changed.stdout + changed.stderr
    assert ("The installed server is Fabric 0.16.10 with Wendle; installing Fabric 0.16.9 without Wendle."
            in changed.stdout.splitlines()), changed.stdout
    assert "GAME STARTED side=server version=1.8.9" in changed.stdout
    assert "WENDLE AGENT ACTIVE" not in changed.stdout
    assert not (server / "libraries" / "net/fabricmc/fabric-loader/0.16.10").exists()
    assert not (server / "libraries" / "net/veltanemc/wendle").exists()


def test_two_instances_keep_apart(emulator, tmp_path):
    state_root = tmp_path / "var-lib"
    mirror = "".join(f"{key}={value}\n" for key, value in emulator.env().items())
    instances = []
    for name, game, loader in (("survival", "1.8.9", "fabric"), ("creative", "1.12.2", "quilt")):
        settings = tmp_path / f"{name}.conf"
        settings.write_text(f"GAME_VERSION={game}\nLOADER_TYPE={loader}\nJAVA_ARGS=-Xmx256m\n{mirror}")
        instances.append((Instance(name, settings, state_root), game, loader))
    for instance, game, loader in instances:
        result = instance.start()
        assert result.returncode == 0, result.stdout + result.stderr
        assert f"GAME STARTED side=server version={game}" in result.stdout
        assert (instance.state_dir / f"{loader}-server-launch.jar").is_file()
    assert sorted(p.name for p in (state_root / "veltane-server").iterdir()) == ["creative", "survival"]
