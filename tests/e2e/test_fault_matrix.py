"""The fault matrix: every mode against every kind of request it makes, with each fault the network can
produce; then a read-only target, a full disk, and path names with spaces and non-ASCII characters.

A mode's requests come from one successful run (the emulator's request log), grouped into kinds. A cell
injects one fault into the first request of one kind and checks what must hold after any failed run:
one error line and nothing else on standard output, exit status 1, no temporary file anywhere below the
run's folders, and the user's files byte for byte as they were, unless the mode replaces them before the
point of failure.

Adding a mode is adding a row to MODES (and its kinds to KINDS if it makes new kinds of request).
"""

from __future__ import annotations

import json
import os
import re
import subprocess
import threading
import zipfile
from collections import namedtuple
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable

import pytest

from conftest import _PROXY_VARS, installer_path

ERROR_PREFIX = "Error while running Veltane Installer CLI: "
COMPLETION = "Installation complete!"
NOT_IN_THIS_BUILD = "not available in this build"
FABRIC_LATEST = "0.17.0-beta.2"
UNUSUAL_NAME = "Dossier à espaces – 日本語 ü"
WENDLE_FILE = "/api/maven/latest/file/releases/net/veltanemc/wendle"

Result = namedtuple("Result", "returncode stdout stderr")

# ---------------------------------------------------------------------------------------------------
# Kinds of request, recognised by path (first match wins).

KINDS = [
    ("generations", r"/v3/versions/intermediary_generations"),
    ("intermediary list", r"/v3/versions(/gen\d+)?/intermediary"),
    ("loader list", r"/v3/versions(/gen\d+)?/(fabric|quilt)-loader"),
    ("profile JSON", r"/v3/versions(/gen\d+)?/(fabric|quilt)-loader/[^/]+/[^/]+/profile/json"),
    ("server JSON", r"/v3/versions(/gen\d+)?/(fabric|quilt)-loader/[^/]+/[^/]+/server/json"),
    ("profile libraries", r"/v3/versions(/gen\d+)?/libraries/[^/]+"),
    ("manifest", r"/mc-versions(/gen\d+)?/version_manifest\.json"),
    ("vanilla launch JSON", r"/mc-versions/versions/([^/]+)/\1\.json"),
    ("version details", r"/mc-versions/versions/[^/]+/details\.json"),
    ("server jar", r"/mc-versions/objects/[0-9a-f]+/server\.jar"),
    ("Maven version query", r"/api/maven/latest/version/.+"),
    ("Wendle file", r"/api/maven/latest/file/.+"),
    ("Wendle checksum", r"/releases/net/veltanemc/wendle/[^/]+/wendle-[^/]+\.jar\.sha(1|256)"),
    ("library checksum", r".*\.jar\.sha256"),
    ("library SHA-1 file", r".*\.jar\.sha1"),
    ("loader jar", r".*/(fabric-loader|quilt-loader)/[^/]+/[^/]+\.jar"),
    ("library jar", r".*\.jar"),
]
BINARY_KINDS = {"server jar", "Wendle file", "loader jar", "library jar", "Wendle checksum", "library checksum",
                "library SHA-1 file"}
# Files for which no checksum is published and whose content the installer does not read: a complete
# answer with a short body is indistinguishable from the real file. (None: the server jar, the Wendle jar
# and the library jars all have checksums.)
UNCHECKED_KINDS: set[str] = set()
# A missing checksum file is no fault: the SHA-1 file is asked for next, and without one the jar is
# taken unchecked.
OPTIONAL_KINDS = {"Wendle checksum", "library checksum"}
# The install driver resolves the game and loader version before any mode's own code runs.
SELECTION_KINDS = ("manifest", "intermediary list", "loader list")


def kind_of(path: str) -> str:
    for kind, pattern in KINDS:
        if re.fullmatch(pattern, path):
            return kind
    raise AssertionError(f"request {path} fits no kind of the table")


# A member the product must read, given the wrong JSON type.
WRONG_TYPE = {
    "manifest": lambda d: {**d, "versions": {}},
    "intermediary list": lambda d: [{**e, "version": 1} for e in d],
    "loader list": lambda d: [{**e, "stable": "yes"} for e in d],
    "generations": lambda d: {**d, "stableIntermediaryGeneration": "2"},
    "profile JSON": lambda d: {**d, "id": 7},
    "server JSON": lambda d: {**d, "libraries": {}},
    "profile libraries": lambda d: [{**e, "url": 1} for e in d] if d else {},
    "vanilla launch JSON": lambda d: {**d, "libraries": {}},
    "version details": lambda d: {**d, "downloads": []},
    "Maven version query": lambda d: {**d, "version": 120},
}

FAULTS = ("404", "500", "malformed", "wrong type", "drop")
# For kinds a mode shares with another mode that gets every fault: one fault, the one that leaves a
# partial body behind.
REPRESENTATIVE_FAULT = "drop"


def add_fault(emulator, path: str, fault: str) -> None:
    if fault in ("404", "500"):
        emulator.add_fault(path, "status", status=int(fault))
    elif fault == "wrong type":
        body, _ = emulator.world.resolve(path)
        emulator.add_fault(path, "body", body=WRONG_TYPE[kind_of(path)](json.loads(body)))
    else:
        emulator.add_fault(path, fault)


# ---------------------------------------------------------------------------------------------------
# Modes. `target` is the folder the mode writes into, relative to the run's root; `args` builds the
# command line from the target path and the root; `prepare` puts the user's files in place.

@dataclass(frozen=True)
class Mode:
    name: str
    args: Callable[[Path, Path], list]
    kinds: tuple
    full: frozenset = frozenset()  # kinds that get every fault (the others REPRESENTATIVE_FAULT)
    target: str = "target"
    prepare: Callable[[Path, Path], None] = lambda target, root: None
    # Prepared paths (relative to the target) the mode may have replaced when it fails at one of
    # these points: a kind of request, or "write" for a failed write.
    replaced: dict = field(default_factory=dict)
    # Whether the mode may create files before its last fetch succeeded.
    writes_early: bool = False
    # Checks a successful run's result; None for a mode that writes nothing.
    check_success: Callable = None
    skip: dict = field(default_factory=dict)  # (kind, fault) -> reason


PREVIOUS_PROFILES = {"profiles": {"abc": {"name": "Latest release", "type": "latest-release"},
                                  "Veltane Gen2 Fabric 1.8.9": {"name": "Veltane Gen2 Fabric 1.8.9",
                                                                "type": "custom", "lastVersionId": "old"}},
                     "version": 3}
CLIENT_ENTRIES = ("versions/1.8.9-gen2", f"versions/fabric-loader-{FABRIC_LATEST}-1.8.9")


def write(path: Path, data) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    path.write_bytes(data)


def prepare_client(target: Path, root: Path) -> None:
    write(target / "launcher_profiles.json", json.dumps(PREVIOUS_PROFILES, indent=2))
    write(target / CLIENT_ENTRIES[0] / "1.8.9-gen2.json", '{"id":"1.8.9-gen2","old":true}')
    write(target / CLIENT_ENTRIES[0] / "notes.txt", "left by an older installation")
    write(target / CLIENT_ENTRIES[1] / f"fabric-loader-{FABRIC_LATEST}-1.8.9.json", '{"old":true}')
    write(target / CLIENT_ENTRIES[1] / "wendle.jar", b"PK old agent")
    write(target / "versions" / "1.7.10" / "1.7.10.json", '{"id":"1.7.10"}')


def check_client(target: Path, root: Path, emulator) -> None:
    profile_id = f"fabric-loader-{FABRIC_LATEST}-1.8.9"
    entry = target / "versions" / profile_id
    loader = json.loads((entry / f"{profile_id}.json").read_text(encoding="utf-8"))
    assert loader["arguments"]["jvm"][0] == f"-javaagent:{entry / 'wendle.jar'}"
    assert (entry / "wendle.jar").read_bytes() == served(emulator, WENDLE_FILE)
    assert json.loads((target / "versions/1.8.9-gen2/1.8.9-gen2.json").read_text())["id"] == "1.8.9-gen2"
    profiles = json.loads((target / "launcher_profiles.json").read_text())
    assert profiles["profiles"]["Veltane Gen2 Fabric 1.8.9"]["lastVersionId"] == profile_id


MMC_GAME = "1.12.2"
INSTANCE = f"Veltane Gen2 Fabric {MMC_GAME}"


def prepare_mmc(target: Path, root: Path) -> None:
    write(target / f"{INSTANCE}.zip", b"PK previous instance archive")
    write(target / "Veltane Gen2 Fabric 1.8.9" / "instance.cfg", "name=another instance")


def check_mmc_folder(target: Path, root: Path, emulator) -> None:
    instance = target / INSTANCE
    assert f"name={INSTANCE}" in (instance / "instance.cfg").read_text(encoding="utf-8")
    json.loads((instance / "mmc-pack.json").read_text())
    assert (target / f"{INSTANCE}.zip").read_bytes() == b"PK previous instance archive"


def check_mmc_zip(target: Path, root: Path, emulator) -> None:
    with zipfile.ZipFile(target / f"{INSTANCE}.zip") as archive:
        assert archive.testzip() is None
        assert f"name={INSTANCE}" in archive.read("instance.cfg").decode()
        json.loads(archive.read("mmc-pack.json"))


def prepare_server(target: Path, root: Path) -> None:
    # Not an archive for this game version, so "server run" installs again.
    write(target / "fabric-server-launch.jar", b"PK launch archive of an earlier installation")
    write(target / "server.jar", b"PK server jar of an earlier installation")
    write(target / "server.properties", "motd=my server\n")
    write(target / "world" / "level.dat", b"\x0a\x00\x00 my world")
    java = root / "bin" / "java"
    # Records its working directory and arguments instead of starting a server.
    write(java, '#!/bin/sh\n{ pwd -P; printf "%s\\n" "$@"; } > "$(dirname "$0")/java-call"\n')
    java.chmod(0o755)


def check_server(target: Path, root: Path, emulator) -> None:
    with zipfile.ZipFile(target / "fabric-server-launch.jar") as archive:
        assert "Minecraft-Version: 1.8.9" in archive.read("META-INF/MANIFEST.MF").decode()
    assert (target / "server.jar").read_bytes() == emulator.world.server_jars["1.8.9"]
    assert (target / "server.properties").read_text() == "motd=my server\n"


def check_server_run(target: Path, root: Path, emulator) -> None:
    check_server(target, root, emulator)
    call = (root / "bin" / "java-call").read_text(encoding="utf-8").splitlines()
    assert call == [str(target.resolve()), "-jar", str((target / "fabric-server-launch.jar").resolve()), "nogui"]


def served(emulator, path: str) -> bytes:
    return emulator.world.resolve(path)[0]


CLIENT_KINDS = ("manifest", "intermediary list", "loader list", "generations", "vanilla launch JSON",
                "profile JSON", "profile libraries", "Maven version query", "Wendle checksum", "Wendle file")
MMC_KINDS = ("manifest", "intermediary list", "loader list", "vanilla launch JSON", "generations",
             "profile JSON", "Maven version query", "profile libraries")
SERVER_KINDS = ("manifest", "intermediary list", "loader list", "generations", "server JSON", "profile libraries",
                "library checksum", "library jar", "loader jar", "Maven version query", "Wendle checksum", "Wendle file",
                "version details", "server jar")
# The launch archive is written once every library is on disk, before the game's server jar is fetched.
SERVER_REPLACED = {"fabric-server-launch.jar": {"version details", "server jar", "write"}}

MODES = [
    # Generation 3 keeps the listings' requests apart from the install modes' ones (see the stall waves).
    Mode("game-versions", lambda t, r: ["game-versions", "--gen", "3"], ("manifest", "intermediary list"),
         full=frozenset({"manifest", "intermediary list"})),
    Mode("loader-versions", lambda t, r: ["loader-versions", "--gen", "3"], ("loader list",),
         full=frozenset({"loader list"})),
    Mode("intermediary-generations", lambda t, r: ["intermediary-generations"], ("generations",),
         full=frozenset({"generations"})),
    Mode("client", lambda t, r: ["client", "-m", "1.8.9", "--dir", t], CLIENT_KINDS,
         full=frozenset(CLIENT_KINDS), target="minecraft", prepare=prepare_client,
         # Both entries are deleted and re-created only after every fetch succeeded.
         replaced={entry: {"write"} for entry in CLIENT_ENTRIES}, check_success=check_client,
         skip={("vanilla launch JSON", "wrong type"): "the client writes the game's launch JSON as served "
                                                      "(its id replaced) and reads none of its members"}),
    # The folder and the archive make the same requests; the archive gets every fault since a previous
    # archive of the same name must survive them.
    Mode("mmc folder", lambda t, r: ["mmc", "-m", MMC_GAME, "-z", "false", "-d", t], MMC_KINDS,
         target="instances", prepare=prepare_mmc, check_success=check_mmc_folder),
    Mode("mmc zip", lambda t, r: ["prism", "-m", MMC_GAME, "-d", t], MMC_KINDS,
         full=frozenset(MMC_KINDS) - set(SELECTION_KINDS), target="instances", prepare=prepare_mmc,
         check_success=check_mmc_zip),
    Mode("server", lambda t, r: ["server", "-m", "1.8.9", "-d", t, "--download-minecraft"], SERVER_KINDS,
         full=frozenset(SERVER_KINDS) - set(SELECTION_KINDS), target="server", prepare=prepare_server,
         replaced=SERVER_REPLACED, writes_early=True, check_success=check_server),
    # The same installation as "server"; one fault per kind.
    Mode("server run", lambda t, r: ["server", "-m", "1.8.9", "-d", t, "run", "--java", r / "bin" / "java"],
         SERVER_KINDS, target="server", prepare=prepare_server, replaced=SERVER_REPLACED, writes_early=True,
         check_success=check_server_run),
]
MODE = {mode.name: mode for mode in MODES}
WRITING_MODES = [mode.name for mode in MODES if mode.check_success]


# ---------------------------------------------------------------------------------------------------
# Running, and what a run leaves behind.

def run(emulator, root: Path, args, stall_timeout=None, timeout=120) -> Result:
    env = {k: v for k, v in os.environ.items() if k not in _PROXY_VARS}
    for k in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "APPDATA"):
        env.pop(k, None)
    env["HOME"] = str(root / "home")
    env.update(emulator.env())
    if stall_timeout is not None:
        env["VELTANE_STALL_TIMEOUT"] = str(stall_timeout)
    proc = subprocess.run([str(installer_path()), *map(str, args)], env=env, cwd=root / "work",
                          capture_output=True, encoding="utf-8", errors="replace", timeout=timeout)
    return Result(proc.returncode, proc.stdout, proc.stderr)


def new_root(parent: Path, name: str = "run") -> Path:
    root = parent / name
    for sub in ("home", "work"):
        (root / sub).mkdir(parents=True)
    return root


def snapshot(root: Path) -> dict:
    """Every path below root: file bytes, "<dir>" or the link target."""
    seen = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = Path(folder) / name
            rel = path.relative_to(root).as_posix()
            if path.is_symlink():
                seen[rel] = ("link", os.readlink(path))
            elif path.is_dir():
                seen[rel] = "<dir>"
            else:
                seen[rel] = path.read_bytes()
    return seen


TEMPORARY = re.compile(r"^\.|\.(part|tmp|temp|partial)$|~$|\.tmp\b")


def leftovers(before: dict, after: dict) -> list:
    return sorted(p for p in after if p not in before and TEMPORARY.search(p.rsplit("/", 1)[-1]))


def check_failed(mode: Mode, result: Result, root: Path, before: dict, point: str) -> None:
    assert result.returncode == 1, result
    assert COMPLETION not in result.stdout, result
    lines = result.stdout.splitlines()
    assert len(lines) == 1 and lines[0].startswith(ERROR_PREFIX), result
    assert "[json.exception." not in lines[0], "an internal tag of the JSON reader reached the user"
    after = snapshot(root)
    assert leftovers(before, after) == [], result
    target = mode.target + "/"
    allowed = [target + p for p, points in mode.replaced.items() if point in points]
    changed = sorted(p for p in before if after.get(p) != before[p]
                     and not any(p == a or p.startswith(a + "/") for a in allowed))
    assert changed == [], f"user files changed: {changed}\n{result}"
    if not mode.writes_early and point != "write":
        assert sorted(set(after) - set(before)) == [], f"written before the last fetch succeeded\n{result}"


def check_succeeded(result: Result) -> None:
    assert result.returncode == 0, result
    assert result.stdout.splitlines()[:1] == [COMPLETION], result


# ---------------------------------------------------------------------------------------------------
# One successful run per mode gives its request log.

class Baselines:
    def __init__(self, parent: Path):
        self.parent = parent
        self.logs: dict[str, list] = {}
        self.unavailable: dict[str, str] = {}

    def log(self, emulator, mode: Mode) -> list:
        """The paths a successful run of the mode requests, in order; skips a mode not in this build."""
        if mode.name not in self.logs and mode.name not in self.unavailable:
            root = new_root(self.parent, re.sub(r"\W", "_", mode.name))
            target = root / mode.target
            mode.prepare(target, root)
            emulator.clear_log()
            result = run(emulator, root, mode.args(target, root))
            if NOT_IN_THIS_BUILD in result.stdout:
                self.unavailable[mode.name] = result.stdout.strip()
            else:
                assert result.returncode == 0 and ERROR_PREFIX not in result.stdout, result
                if mode.check_success:
                    check_succeeded(result)
                self.logs[mode.name] = emulator.paths()
            emulator.clear_log()
        if mode.name in self.unavailable:
            pytest.skip(f"{mode.name}: {self.unavailable[mode.name]}")
        return self.logs[mode.name]

    def first_of(self, emulator, mode: Mode, kind: str) -> str:
        return next(p for p in self.log(emulator, mode) if kind_of(p) == kind)


@pytest.fixture(scope="module")
def baselines(tmp_path_factory):
    return Baselines(tmp_path_factory.mktemp("baselines"))


@pytest.mark.parametrize("mode", MODES, ids=lambda m: m.name)
def test_each_mode_makes_the_kinds_of_request_in_its_row(emulator, baselines, mode):
    kinds = [kind_of(p) for p in baselines.log(emulator, mode)]
    assert sorted(set(kinds)) == sorted(mode.kinds)


# ---------------------------------------------------------------------------------------------------
# The matrix.

def cells():
    for mode in MODES:
        for kind in mode.kinds:
            for fault in FAULTS if kind in mode.full else (REPRESENTATIVE_FAULT,):
                reason = mode.skip.get((kind, fault))
                if fault == "wrong type" and kind in BINARY_KINDS:
                    reason = "a binary file has no JSON members"
                if fault == "malformed" and kind in UNCHECKED_KINDS:
                    reason = "no checksum is published for this file and its content is not read"
                if fault == "404" and kind in OPTIONAL_KINDS:
                    reason = "a checksum file that is not published is no error"
                marks = [pytest.mark.skip(reason=reason)] if reason else []
                yield pytest.param(mode, kind, fault, id=f"{mode.name}-{kind}-{fault}".replace(" ", "_"),
                                   marks=marks)


@pytest.mark.parametrize("mode, kind, fault", list(cells()))
def test_fault(emulator, baselines, tmp_path, mode, kind, fault):
    path = baselines.first_of(emulator, mode, kind)
    root = new_root(tmp_path)
    target = root / mode.target
    mode.prepare(target, root)
    before = snapshot(root)
    add_fault(emulator, path, fault)

    result = run(emulator, root, mode.args(target, root))

    assert any(r["fault"] for r in emulator.requests(path)), f"{path} was never answered with the fault"
    check_failed(mode, result, root, before, kind)


# Stalls take the HTTP layer several seconds to notice, so the stalled runs of all modes run at once, in
# waves of cells whose fault cannot reach another cell's run before that run's own fault does.

def stall_cells(emulator, baselines, which: str) -> list:
    chosen = []
    for mode in MODES:
        try:
            log = baselines.log(emulator, mode)
        except pytest.skip.Exception:
            continue
        # A path requested twice can only be faulted at its first request.
        once = [p for p in log if log.count(p) == 1]
        if which == "late" and once[-1] == log[0]:
            continue  # a single request is already the first
        chosen.append((mode, log[0] if which == "first" else once[-1], log))
    return chosen


def stall_waves(chosen: list) -> list:
    def reaches(fault_path, own_path, log):
        return fault_path != own_path and fault_path in log[:log.index(own_path)]

    waves: list[list] = []
    for cell in chosen:
        mode, path, log = cell
        for wave in waves:
            if not any(reaches(path, other_path, other_log) or reaches(other_path, path, log)
                       for _, other_path, other_log in wave):
                wave.append(cell)
                break
        else:
            waves.append([cell])
    return waves


@pytest.mark.parametrize("which", ["first", "late"])
def test_stalled_response(emulator, baselines, tmp_path, which):
    chosen = stall_cells(emulator, baselines, which)
    assert chosen
    failures = []
    for wave in stall_waves(chosen):
        emulator.reset()
        runs = []
        for mode, path, _ in wave:
            root = new_root(tmp_path, re.sub(r"\W", "_", mode.name))
            target = root / mode.target
            mode.prepare(target, root)
            runs.append((mode, path, root, target, snapshot(root)))
        for path in {path for _, path, _ in wave}:
            emulator.add_fault(path, "stall")
        results = {}

        def go(mode, root, target):
            results[mode.name] = run(emulator, root, mode.args(target, root), stall_timeout=1)

        threads = [threading.Thread(target=go, args=(mode, root, target)) for mode, _, root, target, _ in runs]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for mode, path, root, _, before in runs:
            try:
                assert any(r["fault"] for r in emulator.requests(path)), f"{path} was never stalled"
                check_failed(mode, results[mode.name], root, before, kind_of(path))
            except AssertionError as error:
                failures.append(f"{mode.name}, stalled at {path}: {error}")
    assert failures == [], "\n\n".join(failures)


# ---------------------------------------------------------------------------------------------------
# The target itself: read-only, or on a full disk. Listings write nothing and are left out.

_mount_check: dict = {}


def mount_refusal(parent: Path):
    """Why this machine cannot mount a small tmpfs, or None when it can."""
    if "reason" not in _mount_check:
        probe = parent / "mount-probe"
        probe.mkdir()
        made = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(probe)],
                              capture_output=True, text=True)
        if made.returncode == 0:
            subprocess.run(["umount", str(probe)], check=True)
            _mount_check["reason"] = None
        else:
            _mount_check["reason"] = f"cannot mount a tmpfs here: {made.stderr.strip() or made.returncode}"
    return _mount_check["reason"]


@pytest.fixture
def mounts():
    """mount(*args, new=True): runs mount(8); a new mount point (the last argument) is unmounted when the
    test ends."""
    points = []

    def mount(*args, new=True):
        subprocess.run(["mount", *map(str, args)], check=True, capture_output=True)
        if new:
            points.append(str(args[-1]))

    yield mount
    for point in reversed(points):
        subprocess.run(["umount", "-l", point], check=True)


def make_read_only(target: Path, tmp_path: Path, mounts, request) -> None:
    if os.geteuid() != 0:
        # Without root, permissions are enough; they are restored so the folder can be cleaned up.
        folders = [target] + [p for p in target.rglob("*") if p.is_dir()]
        for folder in folders:
            folder.chmod(0o555)
        request.addfinalizer(lambda: [folder.chmod(0o755) for folder in folders])
        return
    # Root ignores permissions, not a read-only mount.
    reason = mount_refusal(tmp_path)
    if reason:
        pytest.skip(f"running as root, which ignores permissions, and {reason}")
    mounts("--bind", target, target)
    mounts("-o", "remount,bind,ro", target, target, new=False)


def fill(path: Path) -> None:
    """Writes until the file system has no block left."""
    with open(path, "wb", buffering=0) as filler:
        for size in (64 * 1024, 4096, 512, 1):
            try:
                while True:
                    filler.write(b"\0" * size)
            except OSError:
                pass


@pytest.mark.parametrize("name", WRITING_MODES)
def test_read_only_target(emulator, baselines, tmp_path, mounts, request, name):
    mode = MODE[name]
    baselines.log(emulator, mode)
    root = new_root(tmp_path)
    target = root / mode.target
    mode.prepare(target, root)
    make_read_only(target, tmp_path, mounts, request)
    before = snapshot(root)

    result = run(emulator, root, mode.args(target, root))

    check_failed(mode, result, root, before, "write")
    assert snapshot(root) == before


@pytest.mark.parametrize("name", WRITING_MODES)
def test_full_disk(emulator, baselines, tmp_path, mounts, name):
    mode = MODE[name]
    baselines.log(emulator, mode)
    reason = mount_refusal(tmp_path)
    if reason:
        pytest.skip(reason)
    root = new_root(tmp_path)
    target = root / mode.target
    target.mkdir()
    mounts("-t", "tmpfs", "-o", "size=1m", "tmpfs", target)
    mode.prepare(target, root)
    fill(target / "filler")
    before = snapshot(root)

    result = run(emulator, root, mode.args(target, root))

    check_failed(mode, result, root, before, "write")


# ---------------------------------------------------------------------------------------------------
# Spaces and non-ASCII characters in every path the installer is given or derives (HOME, working
# directory, target, Java binary). Listings take no path.

@pytest.mark.parametrize("name", WRITING_MODES)
def test_path_with_spaces_and_non_ascii_characters(emulator, baselines, tmp_path, name):
    mode = MODE[name]
    baselines.log(emulator, mode)
    root = new_root(tmp_path, UNUSUAL_NAME)
    target = root / mode.target
    mode.prepare(target, root)
    before = snapshot(root)

    result = run(emulator, root, mode.args(target, root))

    check_succeeded(result)
    assert leftovers(before, snapshot(root)) == []
    mode.check_success(target, root, emulator)
