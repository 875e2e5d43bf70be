"""What happens between the steps of a run and what it trusts: a reinstall killed at any moment leaves a usable
game folder, library jars are checked, one loader's service trouble leaves the other alone, service values
cannot change which resource is asked for, a lock file left by another user locks nobody out, invisible
characters are no names, and the smaller cases around them."""

from __future__ import annotations

import ctypes
import ctypes.util
import fcntl
import hashlib
import json
import os
import select
import signal
import struct
import subprocess
from pathlib import Path

import pytest

from conftest import installer_path

ERROR_PREFIX = "Error while running Veltane Installer CLI: "
COMPLETION = "Installation complete!"
GAME = "1.8.9"
FABRIC = "0.17.0-beta.2"  # "latest"
VANILLA_ENTRY = f"{GAME}-gen2"
LOADER_ENTRY = f"fabric-loader-{FABRIC}-{GAME}"
PROFILES = {"profiles": {"abc": {"name": "Mine", "type": "custom", "lastVersionId": "1.8.9"}}, "version": 3}
ASM = "org/ow2/asm/asm/9.7.1/asm-9.7.1.jar"
ASM_JAR = f"/mirror/fabricmc/{ASM}"
HANG_GUARD = 120


def error_line(result) -> str:
    lines = [line for line in result.stdout.splitlines() if line.startswith(ERROR_PREFIX)]
    assert result.returncode == 1 and len(lines) == 1, result
    return lines[0][len(ERROR_PREFIX):]


@pytest.fixture
def minecraft(home) -> Path:
    folder = home / ".minecraft"
    folder.mkdir()
    (folder / "launcher_profiles.json").write_text(json.dumps(PROFILES, indent=2))
    return folder


# ---- 1. a reinstall killed at any moment ------------------------------------------------------------

class Inotify:
    """The kernel's file-system watch, through libc: the events come after the operation, in order."""
    CREATE, MOVED_TO, DELETE = 0x100, 0x80, 0x200
    IS_FOLDER = 0x40000000  # set in events about a folder

    def __init__(self):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_CLOEXEC)
        assert self.fd >= 0
        self.folders = {}

    def watch(self, folder: Path):
        wd = self.libc.inotify_add_watch(self.fd, bytes(folder), self.CREATE | self.MOVED_TO | self.DELETE)
        assert wd >= 0
        self.folders[wd] = folder

    def events(self, timeout):
        """(mask, path) pairs as they come; ends when nothing comes for `timeout` seconds."""
        while select.select([self.fd], [], [], timeout)[0]:
            data = os.read(self.fd, 65536)
            at = 0
            while at < len(data):
                wd, mask, _, length = struct.unpack_from("iIII", data, at)
                name = data[at + 16:at + 16 + length].rstrip(b"\0").decode()
                at += 16 + length
                yield mask, self.folders[wd] / name

    def close(self):
        os.close(self.fd)


def usable_client_install(minecraft: Path):
    """Both entries whole, the loader's inheriting from the vanilla one, its agent there, and the profile
    naming an entry that exists."""
    versions = minecraft / "versions"
    vanilla = json.loads((versions / VANILLA_ENTRY / f"{VANILLA_ENTRY}.json").read_text())
    loader = json.loads((versions / LOADER_ENTRY / f"{LOADER_ENTRY}.json").read_text())
    assert vanilla["id"] == VANILLA_ENTRY
    assert loader["inheritsFrom"] == VANILLA_ENTRY
    agents = [a for a in loader.get("arguments", {}).get("jvm", []) if str(a).startswith("-javaagent:")]
    for agent in agents:
        assert Path(agent[len("-javaagent:"):]).is_file(), agent
    profiles = json.loads((minecraft / "launcher_profiles.json").read_text())
    for profile in profiles["profiles"].values():
        assert (versions / profile["lastVersionId"]).is_dir() or profile["lastVersionId"] == GAME, profile


# (folder, event, name fragment): the moment the run is killed, seen by the watch.
KILL_POINTS = [
    ("vanilla", Inotify.CREATE, f".{VANILLA_ENTRY}.json."),
    ("vanilla", Inotify.MOVED_TO, f"{VANILLA_ENTRY}.json"),
    ("loader", Inotify.CREATE, ".wendle.jar."),
    ("loader", Inotify.MOVED_TO, "wendle.jar"),
    ("loader", Inotify.CREATE, f".{LOADER_ENTRY}.json."),
    ("loader", Inotify.MOVED_TO, f"{LOADER_ENTRY}.json"),
    ("vanilla", Inotify.DELETE, "left-over.txt"),
    ("game", Inotify.CREATE, ".launcher_profiles.json."),
]


def signal_at(args, home, emulator, folders, number, never, reached):
    """Runs the installer with `args`, watching `folders`; sends it signal `number` at the first file-system
    event for which `reached(mask, path)` holds (the test fails with `never` if none comes), and returns the
    ended process."""
    watch = Inotify()
    for path in folders:
        watch.watch(path)
    env = {k: v for k, v in os.environ.items() if not k.startswith("VELTANE_") and "proxy" not in k.lower()}
    env.update(HOME=str(home), **emulator.env())
    process = subprocess.Popen([str(installer_path()), *args], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        for mask, path in watch.events(HANG_GUARD):
            if reached(mask, path):
                process.send_signal(number)
                break
        else:
            pytest.fail(never)
        process.communicate(timeout=HANG_GUARD)
    finally:
        watch.close()
        if process.poll() is None:
            process.kill()
            process.communicate()
    return process


@pytest.mark.parametrize("folder, event, fragment", KILL_POINTS,
                         ids=[f"{f}-{ {Inotify.CREATE: 'create', Inotify.MOVED_TO: 'rename', Inotify.DELETE: 'delete'}[e]}-{n.strip('.')}"
                              for f, e, n in KILL_POINTS])
@pytest.mark.parametrize("number", [signal.SIGKILL, signal.SIGINT], ids=["kill", "int"])
def test_a_reinstall_killed_at_any_moment_leaves_a_usable_install(run_installer, emulator, home, minecraft,
                                                                  folder, event, fragment, number):
    args = ["client", "-m", GAME, "--dir", str(minecraft)]
    assert run_installer(*args).returncode == 0
    versions = minecraft / "versions"
    (versions / VANILLA_ENTRY / "left-over.txt").write_text("from an older installation")
    # An older agent, so that the run writes the jar anew (the same release would be kept as it is).
    (versions / LOADER_ENTRY / "wendle.jar").write_bytes(b"PK an older release")
    folders = {"vanilla": versions / VANILLA_ENTRY, "loader": versions / LOADER_ENTRY, "game": minecraft}
    signal_at(args, home, emulator, folders.values(), number, "the run never reached the point",
              lambda mask, path: mask & event and path.parent == folders[folder] and fragment in path.name)
    usable_client_install(minecraft)
    # The next run finishes the job and clears what a killed one left.
    assert run_installer(*args).returncode == 0
    usable_client_install(minecraft)
    left = [p for p in minecraft.rglob(".*")]
    assert left == []
    assert not (versions / VANILLA_ENTRY / "left-over.txt").exists()


@pytest.mark.parametrize("number", [signal.SIGKILL, signal.SIGINT], ids=["kill", "int"])
def test_an_instance_folder_killed_while_written_does_not_block_the_next_run(run_installer, emulator, home,
                                                                              tmp_path, number):
    out = tmp_path / "instances"
    out.mkdir()
    args = ["mmc", "-m", GAME, "-z", "false", "-d", str(out)]
    # The moment the staged folder is made, before anything is written into it.
    signal_at(args, home, emulator, [out], number, "the instance folder was never staged",
              lambda mask, path: mask & Inotify.CREATE and mask & Inotify.IS_FOLDER and path.name.startswith("."))
    # Either no instance or a whole one (the signal may land after it was renamed into place); never a
    # half one under the instance's name.
    named = [p for p in out.iterdir() if not p.name.startswith(".")]
    assert all((p / "mmc-pack.json").is_file() for p in named), named
    if named == []:
        result = run_installer(*args)
        assert result.returncode == 0, result
    [instance] = [p for p in out.iterdir() if not p.name.startswith(".")]
    assert (instance / "mmc-pack.json").is_file()
    # The killed run's staged folder is gone too (an interrupted run removes its own).
    assert [p.name for p in out.iterdir() if p.name.startswith(".")] == []


INSTANCE = f"Veltane Gen2 Fabric {GAME}"
# (hidden entry beside the instance, what it is, whether the next run removes it)
STAGED_FOLDERS = [
    (f".{INSTANCE}.0123456789abcdef.tmp", "folder", True),  # a killed run's, with a link inside
    (f".{INSTANCE}.fedcba9876543210.tmp", "held", False),  # a run still writing it holds its lock
    (f".{INSTANCE}.1111111111111111.tmp", "link", False),  # a link named like ours
    (f".{INSTANCE}.0123456789ABCDEF.tmp", "folder", False),  # not our name: upper-case digits
    (f".{INSTANCE}.0123456789abcdef0.tmp", "folder", False),  # 17 digits
    (f".{INSTANCE} 2.0123456789abcdef.tmp", "folder", False),  # another instance's
    (".other.0123456789abcdef.tmp", "folder", False),
]


def test_the_next_instance_run_removes_only_staged_folders_of_ours(run_installer, tmp_path):
    out = tmp_path / "instances"
    out.mkdir()
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (elsewhere / "keep.txt").write_text("not the installer's")
    held = []
    try:
        for name, kind, _ in STAGED_FOLDERS:
            path = out / name
            if kind == "link":
                path.symlink_to(elsewhere, target_is_directory=True)
                continue
            path.mkdir()
            (path / "instance.cfg").write_text("half written")
            (path / "outside").symlink_to(elsewhere, target_is_directory=True)
            if kind == "held":
                held.append(os.open(path, os.O_RDONLY | os.O_DIRECTORY))
                fcntl.flock(held[-1], fcntl.LOCK_EX)
        result = run_installer("mmc", "-m", GAME, "-z", "false", "-d", str(out))
        assert result.returncode == 0, result
    finally:
        for fd in held:
            os.close(fd)
    assert (out / INSTANCE / "mmc-pack.json").is_file()
    left = sorted(p.name for p in out.iterdir() if p.name.startswith("."))
    assert left == sorted(name for name, _, removed in STAGED_FOLDERS if not removed)
    assert (out / f".{INSTANCE}.fedcba9876543210.tmp" / "instance.cfg").read_text() == "half written"
    assert [p.name for p in elsewhere.iterdir()] == ["keep.txt"]


# ---- 2. server libraries are checked --------------------------------------------------------------

# (changes to the server document's ASM entry, the served jar, faults on its checksum files, error fragment)
LIBRARY_CASES = {
    "sha1 published, jar tampered": ({"sha1": "{sha1}"}, "tampered", {}, "expected SHA-1"),
    "sha512 published, jar tampered": ({"sha512": "{sha512}"}, "tampered", {}, "expected SHA-512"),
    "md5 published, jar tampered": ({"md5": "{md5}"}, "tampered", {}, "expected MD5"),
    "size published, jar truncated": ({"size": "{size}"}, "truncated", {}, "not its published size"),
    "size published, jar padded": ({"size": "{size}"}, "padded", {}, "larger than its published size"),
    "nothing published, repository sha256 mismatch": ({}, "tampered", {}, "expected SHA-256"),
    "nothing published, only a sha1 file": ({}, "truncated", {"sha256": 404}, "expected SHA-1"),
    "published digest is no digest": ({"sha1": "xyz"}, None, {}, "is no SHA-1 digest"),
    "nothing published, no checksum file": ({}, "tampered", {"sha256": 404, "sha1": 404}, None),
}


@pytest.mark.parametrize("case", list(LIBRARY_CASES))
def test_server_libraries_are_checked(run_installer, emulator, tmp_path, case):
    changes, served, checksum_faults, fragment = LIBRARY_CASES[case]
    data = emulator.world.maven_files[ASM]
    values = {"sha1": hashlib.sha1(data).hexdigest(), "sha512": hashlib.sha512(data).hexdigest(),
              "md5": hashlib.md5(data).hexdigest(), "size": len(data)}
    document = f"/v3/versions/fabric-loader/{GAME}/{FABRIC}/server/json"
    entry = {k: (values[v[1:-1]] if isinstance(v, str) and v.startswith("{") else v) for k, v in changes.items()}
    index = next(i for i, lib in enumerate(emulator.world.loader_document("fabric", 2, GAME, FABRIC, "server")
                                           ["libraries"]) if lib["name"] == "org.ow2.asm:asm:9.7.1")
    if entry:
        emulator.add_fault(document, set={f"libraries.{index}.{k}": v for k, v in entry.items()})
    bodies = {"tampered": data[:-1] + bytes([data[-1] ^ 1]), "truncated": data[:-10], "padded": data + b"\0"}
    if served:
        emulator.add_fault(ASM_JAR, body=bodies[served], content_type="application/java-archive")
    for digest, status in checksum_faults.items():
        emulator.add_fault(f"{ASM_JAR}.{digest}", status=status)
    server = tmp_path / "srv"

    result = run_installer("server", "-m", GAME, "-d", server)

    stored = server / "libraries" / ASM
    if fragment is None:
        assert result.returncode == 0, result
        assert stored.read_bytes() == bodies[served]
        return
    message = error_line(result)
    assert message.startswith("Failed to download library: "), message
    assert fragment in message and ("asm-9.7.1" in message or "org.ow2.asm:asm" in message), message
    assert not stored.exists()
    assert [p for p in server.rglob(".*")] == []


# ---- 4. one loader's trouble never breaks the other ------------------------------------------------

@pytest.mark.parametrize("broken, used", [("quilt", "fabric"), ("fabric", "quilt")])
@pytest.mark.parametrize("fault", [{"status": 500}, {"body": [{"version": "0.1", "maven": "x:y:0.1",
                                                                "separator": ".", "build": 1}]}],
                         ids=["500", "no-stable"])
def test_one_loaders_list_failing_leaves_the_other_working(run_installer, emulator, tmp_path, broken, used, fault):
    emulator.add_fault(f"/v3/versions/{broken}-loader", **fault)
    listing = run_installer("loader-versions", "--loader-type", used)
    assert listing.returncode == 0, listing
    install = run_installer("server", "-m", GAME, "--loader-type", used, "-d", tmp_path / "srv")
    assert install.returncode == 0, install
    assert COMPLETION in install.stdout
    assert f"/v3/versions/{broken}-loader" not in emulator.paths()


# ---- 5. values from services are escaped in URLs --------------------------------------------------

@pytest.mark.parametrize("loader_version, requested", [
    ("0.16.10 beta", "/v3/versions/fabric-loader/1.8.9/0.16.10%20beta/server/json"),
    ("../../x?y#z", "/v3/versions/fabric-loader/1.8.9/..%2F..%2Fx%3Fy%23z/server/json"),
    ("a%2fb", "/v3/versions/fabric-loader/1.8.9/a%252fb/server/json"),
    ("..", "/v3/versions/fabric-loader/1.8.9/%2E%2E/server/json"),
])
def test_a_listed_version_is_one_path_segment_of_the_request(run_installer, emulator, tmp_path, loader_version,
                                                             requested):
    emulator.add_fault("/v3/versions/fabric-loader", set={"0.version": loader_version})
    # The real document, served for the encoded path only: the request names exactly that resource.
    document = emulator.world.loader_document("fabric", 2, GAME, FABRIC, "server")
    emulator.add_fault(requested, body=document)
    result = run_installer("server", "-m", GAME, "-d", tmp_path / "srv")
    assert result.returncode == 0, result
    assert requested in emulator.paths()


# ---- 10. invisible characters ------------------------------------------------------------------

def test_a_format_character_is_no_name_and_is_escaped_when_listed(run_installer, emulator, minecraft):
    emulator.add_fault("/v3/versions/fabric-loader", set={"0.version": "0.17.0\u202egnp.exe"})
    listing = run_installer("loader-versions", "--show-betas")
    assert listing.stdout.splitlines()[0] == "Latest Fabric Loader version: 0.17.0\\u202egnp.exe", listing
    emulator.clear_faults()
    emulator.add_fault(f"/v3/versions/fabric-loader/{GAME}/*/profile/json", set={"id": "loader\u200bx"})
    message = error_line(run_installer("client", "-m", GAME, "--dir", minecraft))
    assert "holds an invisible format character" in message and "\\u200b" in message, message
    assert not (minecraft / "versions").exists()


# ---- 6 and 11. what the user passes, and the smaller ones -----------------------------------------

def test_a_game_folder_whose_path_is_no_utf8_is_refused_before_writing(run_installer, home):
    folder = Path(os.fsdecode(bytes(home) + b"/mc-\xff"))
    folder.mkdir()
    (folder / "launcher_profiles.json").write_text(json.dumps(PROFILES))
    message = error_line(run_installer("client", "-m", GAME, "--dir", folder))
    assert "is not valid UTF-8" in message, message
    assert sorted(p.name for p in folder.iterdir()) == ["launcher_profiles.json"]


def test_a_double_dash_alone_is_a_usage_error(run_installer):
    bare = run_installer()
    result = run_installer("--")
    assert (result.returncode, result.stdout) == (2, "")
    assert result.stderr == bare.stderr and result.stderr


@pytest.mark.parametrize("lang", ["zh_Hant_TW.UTF-8", "zh_Hant"])
def test_traditional_chinese_by_script(run_installer, tmp_path, lang):
    def run(value):
        return run_installer("client", "-m", GAME, "--dir", tmp_path / "missing", env={"LANG": value})
    result = run(lang)
    assert result.returncode == 1, result
    assert result.stdout == run("zh_TW").stdout != run("zh_CN").stdout


def test_a_dangling_link_in_place_of_the_instance_archive_is_named(run_installer, tmp_path):
    out = tmp_path / "instances"
    out.mkdir()
    first = run_installer("mmc", "-m", GAME, "-d", out)
    assert first.returncode == 0, first
    [archive] = list(out.iterdir())
    archive.unlink()
    archive.symlink_to(tmp_path / "gone" / "x.zip")
    message = error_line(run_installer("mmc", "-m", GAME, "-d", out))
    assert f"{archive} is a symbolic link to {tmp_path / 'gone' / 'x.zip'}, which does not exist" in message
    assert [p.name for p in out.iterdir()] == [archive.name]


def test_a_killed_runs_profiles_file_beside_a_link_target_is_removed(run_installer, minecraft, tmp_path):
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (minecraft / "launcher_profiles.json").rename(elsewhere / "launcher_profiles.json")
    (minecraft / "launcher_profiles.json").symlink_to(elsewhere / "launcher_profiles.json")
    # What a run killed while replacing the profiles file leaves: its temporary file, no longer locked.
    left = elsewhere / ".launcher_profiles.json.0123456789abcdef.tmp"
    left.write_text("{}")
    unrelated = elsewhere / ".other.json.0123456789abcdef.tmp"
    unrelated.write_text("{}")
    assert run_installer("client", "-m", GAME, "--dir", minecraft).returncode == 0
    assert not left.exists()
    assert unrelated.exists()
    assert (minecraft / "launcher_profiles.json").is_symlink()
