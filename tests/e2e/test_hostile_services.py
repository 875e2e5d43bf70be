"""A service that sends hostile values, and folders that other programs share.

Names from documents must be plain file names before anything is touched (the game folder is compared
byte for byte before and after); the user's files keep their owner, group, mode and links; failures
of the file system give the ordinary error line naming the path; printed service text cannot drive the
terminal; and temporary files of a killed run are removed by the next successful run.
"""

from __future__ import annotations

import fcntl
import json
import os
import signal
import stat
import subprocess
import time
import zipfile
from pathlib import Path

import pytest

from conftest import _PROXY_VARS, installer_path, run_in_terminal

ERROR = "Error while running Veltane Installer CLI: "
FABRIC_LATEST = "0.17.0-beta.2"
LOADER = "0.16.10"
PROFILE_JSON = f"/v3/versions/fabric-loader/1.8.9/{FABRIC_LATEST}/profile/json"
SERVER_JSON = f"/v3/versions/fabric-loader/1.8.9/{LOADER}/server/json"
LIBRARY_UPGRADES = "/v3/versions/libraries/1.8.9"
WENDLE_VERSION = "/api/maven/latest/version/releases/net/veltanemc/wendle"
PROFILES = {"profiles": {"abc": {"name": "Latest release", "type": "latest-release"}}, "version": 3}


def snapshot(root: Path) -> dict:
    """Everything below `root`: kind, mode, owner and content (or link target) of every entry."""
    entries = {}
    for path in sorted([root, *root.rglob("*")]):
        info = path.lstat()
        if stat.S_ISLNK(info.st_mode):
            content = os.readlink(path)
        elif stat.S_ISREG(info.st_mode):
            content = path.read_bytes()
        else:
            content = None
        entries[str(path.relative_to(root))] = (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode),
                                                 info.st_uid, info.st_gid, content)
    return entries


def one_error(stdout: str) -> str:
    lines = stdout.splitlines()
    assert len(lines) == 1 and lines[0].startswith(ERROR), stdout
    return lines[0][len(ERROR):]


@pytest.fixture
def game(home) -> Path:
    """A game folder in use: saves, options, mods, an older installation and another version."""
    folder = home / ".minecraft"
    (folder / "saves" / "My World" / "region").mkdir(parents=True)
    (folder / "saves" / "My World" / "level.dat").write_bytes(b"\x0a\x00\x00level")
    (folder / "saves" / "My World" / "region" / "r.0.0.mca").write_bytes(bytes(range(256)) * 4)
    (folder / "options.txt").write_text("lang:en_us\n")
    (folder / "mods").mkdir()
    (folder / "mods" / "a-mod.jar").write_bytes(b"PK\x05\x06" + bytes(18))
    (folder / "versions" / "1.8.9-gen2").mkdir(parents=True)
    (folder / "versions" / "1.8.9-gen2" / "keep.txt").write_text("from an older installation")
    (folder / "versions" / "1.12.2").mkdir()
    (folder / "versions" / "1.12.2" / "1.12.2.json").write_text("{}")
    (folder / "launcher_profiles.json").write_text(json.dumps(PROFILES, indent=2))
    return folder


# ---- 1. names from a service are plain file names before anything is touched ----------------------

HOSTILE_IDS = [
    # A NUL ends the path for the C library: "versions/..\0" was "versions/..", the whole game folder.
    ("..\u0000", "..\\u0000", "holds a control character"),
    ("fabric-loader\u0000/../../..", "fabric-loader\\u0000/../../..", "holds a path separator"),
    ("\u0000", "\\u0000", "holds a control character"),
    ("fabric\u001b[2J", "fabric\\u001b[2J", "holds a control character"),
    ("fabric\nloader", "fabric\\u000aloader", "holds a control character"),
    ("fabric\u007f", "fabric\\u007f", "holds a control character"),
    ("fabric\u009b31m", "fabric\\u009b31m", "holds a control character"),
    ("..", "..", "is \".\" or \"..\""),
    (".", ".", "is \".\" or \"..\""),
    ("", "", "is empty"),
    ("../../outside", "../../outside", "holds a path separator"),
    ("a\\b", "a\\b", "holds a path separator"),
    ("f" * 256, "f" * 256, "is longer than 255 bytes"),
    # Its ".json" file would not fit; the folder alone would.
    ("f" * 251, "f" * 251, "makes a file name longer than 255 bytes"),
]


@pytest.mark.parametrize("profile_id, shown, problem", HOSTILE_IDS,
                         ids=[repr(case[0])[:24] for case in HOSTILE_IDS])
def test_hostile_loader_id_leaves_the_game_folder_exactly_as_it_was(run_installer, emulator, home, game,
                                                                     profile_id, shown, problem):
    emulator.add_fault(PROFILE_JSON, set={"id": profile_id})
    before = snapshot(home)

    result = run_installer("client", "--dir", game, "-m", "1.8.9")

    assert result.returncode == 1
    assert one_error(result.stdout) == (f'The loader profile id "{shown}" from the service cannot be used as a '
                                        f"file name: it {problem}.")
    assert snapshot(home) == before


def test_loader_id_equal_to_the_vanilla_entry_is_refused(run_installer, emulator, home, game):
    emulator.add_fault(PROFILE_JSON, set={"id": "1.8.9-gen2"})
    before = snapshot(home)
    result = run_installer("client", "--dir", game, "-m", "1.8.9")
    assert one_error(result.stdout) == ('The loader profile id "1.8.9-gen2" from the service is the name of the '
                                        "game's own version entry.")
    assert snapshot(home) == before


@pytest.mark.parametrize("library, shown, problem", [
    ("org.x\u0000:lib:1.0", "org.x\\u0000.lib", "holds a control character"),
    ("org/x:lib:1.0", "org/x.lib", "holds a path separator"),
    ("org.x:lib\u001b]0;t\u0007:1.0", "org.x.lib\\u001b]0;t\\u0007", "holds a control character"),
    ("org.x:" + "l" * 246 + ":1.0", "org.x." + "l" * 246, "makes a file name longer than 255 bytes"),
])
@pytest.mark.parametrize("mode", ["zip", "folder"])
def test_hostile_library_upgrade_writes_no_instance(run_installer, emulator, tmp_path, library, shown, problem,
                                                    mode):
    out = tmp_path / "instances"
    out.mkdir()
    (out / "Other instance").mkdir()
    (out / "Veltane Gen2 Fabric 1.8.9.zip").write_bytes(b"an older archive")
    if mode == "folder":
        (out / "Veltane Gen2 Fabric 1.8.9.zip").unlink()
    emulator.add_fault(LIBRARY_UPGRADES, set={"0.name": library})
    before = snapshot(out)

    result = run_installer("mmc", "-m", "1.8.9", "--dir", out, "-z", "true" if mode == "zip" else "false")

    assert one_error(result.stdout) == (f'The library patch name "{shown}" from the service cannot be used as a '
                                        f"file name: it {problem}.")
    assert snapshot(out) == before


@pytest.mark.parametrize("name, shown, part, value, problem", [
    ("net.fabricmc:tiny-remapper:0.10.4\u0000", "net.fabricmc:tiny-remapper:0.10.4\\u0000", "version",
     "0.10.4\\u0000", "holds a control character"),
    ("net\u0000.fabricmc:x:1", "net\\u0000.fabricmc:x:1", "group part", "net\\u0000", "holds a control character"),
    ("net.fabricmc:x\u001b[2J:1", "net.fabricmc:x\\u001b[2J:1", "artifact", "x\\u001b[2J",
     "holds a control character"),
    ("net..fabricmc:x:1", "net..fabricmc:x:1", "group part", "", "is empty"),
    ("net.fabricmc:x:..", "net.fabricmc:x:..", "version", "..", "is \".\" or \"..\""),
    ("net.fabricmc:x:", "net.fabricmc:x:", "version", "", "is empty"),
])
def test_hostile_library_name_downloads_nothing(run_installer, emulator, tmp_path, name, shown, part, value,
                                                problem):
    server = tmp_path / "srv"
    (server / "world").mkdir(parents=True)
    (server / "world" / "level.dat").write_bytes(b"level")
    (server / "server.properties").write_text("motd=mine\n")
    emulator.add_fault(SERVER_JSON, set={"libraries.6.name": name})
    before = snapshot(server)

    result = run_installer("server", "-m", "1.8.9", "--loader-version", LOADER, "-d", server)

    assert one_error(result.stdout) == (
        f'Failed to download library: The library name "{shown}" from the service cannot be a path in the '
        f'libraries folder: its {part} "{value}" {problem}.')
    assert snapshot(server) == before
    # Nothing downloaded: no library, no Wendle file. (The Wendle version and its checksum file are asked for
    # from the start, to save a round trip; they are metadata, and the failure makes them unneeded.)
    assert not [path for path in emulator.paths() if path.endswith(".jar") or "/latest/file/" in path]


@pytest.mark.parametrize("version, shown, problem", [
    ("1.2.0\u0000", "1.2.0\\u0000", "holds a control character"),
    ("\u001b[2J", "\\u001b[2J", "holds a control character"),
    (".", ".", "is \".\" or \"..\""),
    ("1" * 245, "1" * 245, "makes a file name longer than 255 bytes"),
])
def test_hostile_wendle_version_is_refused(run_installer, emulator, tmp_path, version, shown, problem):
    emulator.add_fault(WENDLE_VERSION, set={"version": version})
    server = tmp_path / "srv"
    result = run_installer("server", "-m", "1.8.9", "--loader-version", LOADER, "-d", server)
    assert one_error(result.stdout) == (f'The Wendle version "{shown}" from the service cannot be used as a file '
                                        f"name: it {problem}.")
    assert not list(server.rglob("wendle-*"))


# ---- 5. the user's file stays the user's ------------------------------------------------------------

@pytest.mark.skipif(os.geteuid() != 0, reason="only root can give a file to another user")
@pytest.mark.parametrize("linked", [False, True], ids=["file", "symlink"])
def test_root_run_keeps_owner_group_and_mode_of_the_profiles_file(run_installer, home, game, linked):
    profiles = game / "launcher_profiles.json"
    if linked:
        kept = home / "synced" / "profiles.json"
        kept.parent.mkdir()
        profiles.rename(kept)
        profiles.symlink_to("../synced/profiles.json")
    else:
        kept = profiles
    os.chown(kept, 12345, 23456)
    kept.chmod(0o640)

    result = run_installer("client", "--dir", game, "-m", "1.8.9")

    assert result.stdout.startswith("Installation complete!"), result
    if linked:
        assert profiles.is_symlink() and os.readlink(profiles) == "../synced/profiles.json"
    info = kept.lstat()
    assert stat.S_ISREG(info.st_mode)
    assert (info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)) == (12345, 23456, 0o640)
    assert "Veltane Gen2 Fabric 1.8.9" in json.loads(kept.read_text())["profiles"]
    assert not [p for p in kept.parent.iterdir() if p.name.endswith(".tmp")]


def test_symlinked_instance_archive_is_written_through_the_link(run_installer, tmp_path):
    out = tmp_path / "instances"
    store = tmp_path / "store"
    out.mkdir()
    store.mkdir()
    (store / "instance.zip").write_bytes(b"an older archive")
    link = out / "Veltane Gen2 Fabric 1.8.9.zip"
    link.symlink_to(store / "instance.zip")

    result = run_installer("mmc", "-m", "1.8.9", "--dir", out)

    assert result.stdout.startswith("Installation complete!"), result
    assert link.is_symlink() and Path(os.readlink(link)) == store / "instance.zip"
    with zipfile.ZipFile(store / "instance.zip") as archive:
        assert "mmc-pack.json" in archive.namelist()
    assert sorted(p.name for p in store.iterdir()) == ["instance.zip"]


# ---- 6. clear errors where an internal one showed ---------------------------------------------------

def test_profiles_file_that_is_a_folder(run_installer, game):
    profiles = game / "launcher_profiles.json"
    profiles.unlink()
    profiles.mkdir()
    result = run_installer("client", "--dir", game, "-m", "1.8.9")
    assert result.returncode == 1, result
    assert one_error(result.stdout) == f"Failed to read launcher_profiles.json: {profiles}: Is a directory (os error 21)"


@pytest.mark.parametrize("mode", ["client", "mmc", "server"])
def test_a_path_component_that_is_a_file(run_installer, game, tmp_path, mode):
    blocker = tmp_path / "plain-file"
    blocker.write_text("not a folder")
    if mode == "client":
        (game / "versions").rename(tmp_path / "moved-versions")
        (game / "versions").write_text("not a folder")
        args, named = ["client", "--dir", game], game / "versions" / "1.8.9-gen2"
    elif mode == "mmc":
        args, named = ["mmc", "--dir", blocker / "instances"], blocker / "instances"
    else:
        args, named = ["server", "--dir", blocker / "srv"], blocker / "srv"
    result = run_installer(*args, "-m", "1.8.9")
    assert result.returncode == 1, result
    assert one_error(result.stdout) == f"{named}: Not a directory (os error 20)"


def test_missing_java_is_named(run_installer, tmp_path):
    server = tmp_path / "srv"
    java = tmp_path / "no-such-java"
    result = run_installer("server", "-m", "1.8.9", "--loader-version", LOADER, "-d", server, "run", "--java", java)
    assert result.returncode == 1, result
    assert one_error(result.stdout) == f"Java was not found at {java}."


def test_loader_jar_that_is_no_zip_is_named_and_removed(run_installer, emulator, tmp_path):
    jar = f"net/fabricmc/fabric-loader/{LOADER}/fabric-loader-{LOADER}.jar"
    emulator.add_fault(f"/mirror/fabricmc/{jar}", body=b"<html>not a jar</html>", content_type="text/html")
    # A repository that publishes no checksum for it: the jar is taken unchecked, and its content read.
    for digest in ("sha256", "sha1"):
        emulator.add_fault(f"/mirror/fabricmc/{jar}.{digest}", status=404)
    server = tmp_path / "srv"
    result = run_installer("server", "-m", "1.8.9", "--loader-version", LOADER, "-d", server)
    assert result.returncode == 1, result
    stored = server / "libraries" / jar
    assert one_error(result.stdout) == (f"The library {stored} is not a jar (no ZIP archive); it was removed from "
                                        "the libraries folder.")
    assert not stored.exists()


# ---- 7. nothing from a service controls the terminal ------------------------------------------------

HOSTILE_TEXT = "0.17.0\u001b]0;owned\u0007\u001b[2J\u009b31m"
ESCAPED_TEXT = "0.17.0\\u001b]0;owned\\u0007\\u001b[2J\\u009b31m"


def test_listing_escapes_versions_from_the_service(run_installer, emulator):
    emulator.add_fault("/v3/versions/fabric-loader", set={"0.version": HOSTILE_TEXT})
    result = run_installer("loader-versions", "--show-betas")
    assert result.returncode == 0, result
    assert result.stdout.splitlines()[0] == f"Latest Fabric Loader version: {ESCAPED_TEXT}"
    assert ESCAPED_TEXT + " 0.16.10 " in result.stdout
    assert not any(c in result.stdout for c in "\u001b\u0007\u009b")


def run_on_terminal(emulator, home, cwd, *args, status: int = 0) -> tuple[str, str]:
    """Standard error on a pseudo-terminal (progress lines are shown only there); returns (stdout, terminal)
    after checking the exit status."""
    shown = run_in_terminal(emulator, home, cwd, *args)
    assert shown.returncode == status, shown
    return shown.stdout, shown.terminal.decode()


def test_progress_and_error_lines_escape_service_text(emulator, home, game, tmp_path):
    # "latest" takes the first listed loader version; the service knows no document for it afterwards, so
    # the run ends with an error line naming it.
    emulator.add_fault("/v3/versions/fabric-loader", set={"0.version": HOSTILE_TEXT})
    stdout, terminal = run_on_terminal(emulator, home, tmp_path, "client", "--dir", game, "-m", "1.8.9",
                                       status=1)
    assert f"Installing client for 1.8.9 using Fabric Loader {ESCAPED_TEXT} to {game}" in terminal
    assert stdout.startswith(ERROR) and stdout.count("\n") == 1
    # The only escape sequences left are the progress bar's own: erase line and colours.
    for hostile in ("\u001b]0;", "\u0007", "\u001b[2J", "\u009b"):
        assert hostile not in terminal and hostile not in stdout


# ---- 8. leftovers of a killed run -------------------------------------------------------------------

OURS = [".launcher_profiles.json.0123456789abcdef.tmp", ".server.jar.Ab3xZ9.part"]
NOT_OURS = [".launcher_profiles.json.tmp", "notes.0123456789abcdef.tmp", ".x.0123456789ABCDEF.tmp",
            ".x.abc.part", "x.abcdef.part", ".x.abcdef.part.bak", ".abcdef.part", "saves.tmp"]


def plant(folder: Path, names) -> None:
    for name in names:
        (folder / name).write_bytes(b"left behind")


@pytest.mark.parametrize("mode", ["client", "mmc", "server"])
def test_next_successful_run_removes_only_our_abandoned_temporary_files(run_installer, game, tmp_path, mode):
    folder = {"client": game, "mmc": tmp_path / "instances", "server": tmp_path / "srv"}[mode]
    folder.mkdir(exist_ok=True)
    plant(folder, OURS + NOT_OURS)
    (folder / ".dir.0123456789abcdef.tmp").mkdir()  # not a file
    (folder / ".link.0123456789abcdef.tmp").symlink_to("options.txt")
    nested = folder / "libraries" / "org" / "x" if mode == "server" else folder / "saves"
    nested.mkdir(parents=True, exist_ok=True)
    plant(nested, [".x-1.jar.AbCdE1.part"])
    # A run still writing holds its temporary file locked: it must survive.
    held = folder / ".held.json.fedcba9876543210.tmp"
    held.write_bytes(b"being written")
    with open(held, "rb") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        result = run_installer(mode, "--dir", folder, "-m", "1.8.9")
    assert "Installation complete!" in result.stdout, result

    names = {p.name for p in folder.iterdir()}
    assert not names & set(OURS)
    assert set(NOT_OURS) | {".dir.0123456789abcdef.tmp", ".link.0123456789abcdef.tmp", held.name} <= names
    # Below the libraries folder (which the server writes) leftovers go; elsewhere, as in saves, they stay.
    assert (nested / ".x-1.jar.AbCdE1.part").exists() == (mode != "server")


def test_partial_download_of_a_killed_server_install_is_removed_next_time(run_installer, emulator, home,
                                                                         tmp_path):
    server = tmp_path / "srv"
    jar = "net/fabricmc/tiny-remapper/0.10.4/tiny-remapper-0.10.4.jar"
    emulator.add_fault(f"/mirror/fabricmc/{jar}", "stall", keep=100)
    env = {k: v for k, v in os.environ.items() if k not in _PROXY_VARS}
    env.update(emulator.env(), HOME=str(home))
    process = subprocess.Popen([str(installer_path()), "server", "-m", "1.8.9", "--loader-version", LOADER,
                                "-d", str(server)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    folder = server / "libraries" / Path(jar).parent
    try:
        deadline = time.monotonic() + 60
        # Waits for the condition (the stalled download's temporary file), not for a time.
        while not [p for p in folder.glob(".*.part") if p.stat().st_size > 0]:
            assert process.poll() is None and time.monotonic() < deadline, "no partial download appeared"
            time.sleep(0.05)
    finally:
        process.send_signal(signal.SIGKILL)
        process.wait(timeout=30)
    left = list(folder.glob(".*.part"))
    assert left, "SIGKILL leaves the partial download behind"

    emulator.clear_faults()
    result = run_installer("server", "-m", "1.8.9", "--loader-version", LOADER, "-d", server)

    assert "Installation complete!" in result.stdout, result
    assert not [p for p in left if p.exists()]
    assert (folder / Path(jar).name).is_file()
