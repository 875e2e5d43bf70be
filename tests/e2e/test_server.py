"""The `server` command and `server run` against the service emulator."""

from __future__ import annotations

import hashlib
import json
import os
import re
import zipfile
from pathlib import Path

import pytest


GAME = "1.8.9"
FABRIC = "0.16.10"
QUILT = "0.27.1"
ERROR_PREFIX = "Error while running Veltane Installer CLI: "
COMPLETION = "Veltane has been successfully installed."
FABRIC_SERVER_JSON = f"/v3/versions/fabric-loader/{GAME}/{FABRIC}/server/json"
QUILT_SERVER_JSON = f"/v3/versions/quilt-loader/{GAME}/{QUILT}/server/json"
WENDLE_JAR = "libraries/net/veltanemc/wendle/wendle-1.2.0.jar"


def maven_path(name: str) -> str:
    group, artifact, version = name.split(":", 2)
    return f"{group.replace('.', '/')}/{artifact}/{version}/{artifact}-{version}.jar"


def fabric_args(server_dir: Path, *extra: str, game: str = GAME) -> list[str]:
    return ["server", "-m", game, "--loader-version", FABRIC, "-d", str(server_dir), *extra]


def quilt_args(server_dir: Path, *extra: str) -> list[str]:
    return ["server", "-m", GAME, "--loader-type", "quilt", "--loader-version", QUILT, "-d", str(server_dir),
            *extra]


def manifest_of(archive: Path) -> str:
    with zipfile.ZipFile(archive) as z:
        return z.read("META-INF/MANIFEST.MF").decode()


def manifest_attribute(text: str, name: str) -> str:
    """A main-section attribute with its continuation lines joined, as a JAR reader sees it."""
    logical: list[str] = []
    for line in text.split("\r\n"):
        if line.startswith(" ") and logical:
            logical[-1] += line[1:]
        else:
            logical.append(line)
    for line in logical:
        if line.startswith(name + ": "):
            return line[len(name) + 2:]
    raise AssertionError(f"{name} not in manifest {text!r}")


def launcher_class_path(manifest: str) -> list[str]:
    """Class-Path as the launch archive's own launcher reads it: split at single spaces, empty pieces
    dropped (a separating space that falls at a fold is repeated on the continuation line)."""
    return [entry for entry in manifest_attribute(manifest, "Class-Path").split(" ") if entry]


def leftovers(root: Path) -> list[Path]:
    """Temporary files of interrupted downloads or writes."""
    return [p for p in root.rglob("*") if p.name.startswith(".") and p.name.endswith(".part")
            or ".tmp" in p.name]


def error_line(stdout: str) -> str:
    lines = stdout.splitlines()
    assert len(lines) == 1 and lines[0].startswith(ERROR_PREFIX), stdout
    return lines[0][len(ERROR_PREFIX):]


def server_json(emulator, path=FABRIC_SERVER_JSON, **changes) -> dict:
    """The emulator's own server document with some members replaced (None removes one)."""
    import urllib.request
    with urllib.request.urlopen(emulator.base_url + path, context=emulator.ssl_context()) as answer:
        doc = json.loads(answer.read())
    emulator.clear_log()
    for key, value in changes.items():
        if value is None:
            doc.pop(key, None)
        else:
            doc[key] = value
    return doc


@pytest.fixture
def run_in_pty(in_terminal):
    """Runs the installer with stderr on a terminal, so progress lines are printed; returns
    (returncode, stdout, terminal text)."""

    def run(*args, timeout=120):
        shown = in_terminal(*args, timeout=timeout)
        return shown.returncode, shown.stdout, shown.terminal.decode(errors="replace")

    return run


# ---- installation ------------------------------------------------------------------------


def test_fabric_with_wendle_writes_libraries_and_launch_archive(run_installer, emulator, tmp_path):
    server = tmp_path / "srv"
    (server / ".fabric" / "remapped").mkdir(parents=True)
    (server / ".quilt").mkdir()

    rc, out, err = run_installer(*fabric_args(server))
    assert rc == 0, err
    assert COMPLETION in out and ERROR_PREFIX not in out

    world = emulator.world
    doc = world.loader_document("fabric", 2, GAME, FABRIC, "server")
    names = [lib["name"].replace("net.fabricmc:intermediary:", "net.veltanemc:brisel-intermediary:")
             for lib in doc["libraries"]]
    names += [lib["name"] for lib in world.profile_libraries(GAME)]
    expected = {f"libraries/{maven_path(n)}": world.maven_files[maven_path(n)] for n in names}
    expected[WENDLE_JAR] = world.wendle_jar
    for relative, data in expected.items():
        assert (server / relative).read_bytes() == data, relative
    # The renamed intermediary library was asked for with one "/" between repository and path.
    assert f"/releases/{maven_path(f'net.veltanemc:brisel-intermediary:{GAME}')}" in emulator.paths()
    assert not (server / ".fabric").exists() and not (server / ".quilt").exists()
    assert not (server / "server.jar").exists()
    assert not leftovers(server)

    archive = server / "fabric-server-launch.jar"
    launcher = Path(os.environ["VELTANE_LAUNCHER_JAR"]) if os.environ.get("VELTANE_LAUNCHER_JAR") else None
    with zipfile.ZipFile(archive) as z:
        entries = z.namelist()
        args_file = z.read("veltane-args.json")
        properties = z.read("fabric-server-launch.properties")
    assert entries[-3:] == ["veltane-args.json", "META-INF/MANIFEST.MF", "fabric-server-launch.properties"]
    if launcher:
        with zipfile.ZipFile(launcher) as z:
            assert entries[:-3] == [n for n in z.namelist() if n != "META-INF/MANIFEST.MF"]
    # The loader jar's own Main-Class replaces the built-in default.
    assert args_file == (b'{"wendle_jar":"libraries/net/veltanemc/wendle/wendle-1.2.0.jar",'
                         b'"main_class":"net.fabricmc.loader.impl.launch.server.FabricServerLauncher",'
                         b'"jvm_args":["-Dveltane.fixture.serverJvmArg=true"]}')
    assert properties == b"launch.mainClass=net.fabricmc.loader.impl.launch.knot.KnotServer\n"

    manifest = manifest_of(archive)
    assert manifest_attribute(manifest, "Main-Class") == "net.veltanemc.server_launcher.ServerLauncher"
    # The server JSON's order, then Wendle, whatever order the downloads finished in.
    assert launcher_class_path(manifest) == list(expected)
    assert manifest.endswith(f"Minecraft-Version: {GAME}\r\r\n")


def test_quilt_without_wendle_uses_launcher_main_class(run_installer, emulator, tmp_path):
    server = tmp_path / "srv"
    # A stray "mainClass" must not decide for Quilt.
    emulator.add_fault(QUILT_SERVER_JSON, body=server_json(emulator, QUILT_SERVER_JSON, mainClass="stray.Main"))
    rc, out, err = run_installer(*quilt_args(server, "--exclude-wendle"))
    assert rc == 0, err
    assert COMPLETION in out

    archive = server / "quilt-server-launch.jar"
    with zipfile.ZipFile(archive) as z:
        entries = z.namelist()
    assert entries[-1] == "META-INF/MANIFEST.MF"
    assert "veltane-args.json" not in entries and "fabric-server-launch.properties" not in entries
    manifest = manifest_of(archive)
    assert manifest.startswith("Manifest-Version: 1.0\r\nMain-Class: "
                               "org.quiltmc.loader.impl.launch.server.QuiltServerLauncher\r\nClass-Path: ")
    class_path = launcher_class_path(manifest)
    assert f"libraries/{maven_path('org.quiltmc:quilt-loader:' + QUILT)}" in class_path
    assert not any("wendle" in p for p in class_path)
    assert not (server / "libraries" / "net" / "veltanemc" / "wendle").exists()
    assert not any("wendle" in p for p in emulator.paths())


@pytest.mark.parametrize("wendle, expected_lines", [
    (False, ["Downloaded 0 libraries!"]),
    (True, ["Downloaded wendle-1.2.0.jar, 1/1", "Downloaded 1 libraries!"]),
], ids=["without-wendle", "with-wendle"])
def test_empty_library_list(run_in_pty, emulator, tmp_path, wendle, expected_lines):
    # A modern game version: the metadata edit appends no library upgrades to the list.
    emulator.add_fault(f"/v3/versions/fabric-loader/1.13.2/{FABRIC}/server/json",
                       body={"id": "x", "mainClass": "a.Knot", "libraries": []})
    server = tmp_path / "srv"
    rc, out, terminal = run_in_pty(*fabric_args(server, *([] if wendle else ["--exclude-wendle"]), game="1.13.2"))
    assert rc == 0 and COMPLETION in out, (out, terminal)
    shown = {line.strip() for line in re.findall(r"Downloaded [^\r\n\x1b]*", terminal)}
    assert shown == set(expected_lines)
    # With no loader library listed, the launch class stays the built-in one.
    manifest = manifest_of(server / "fabric-server-launch.jar")
    if not wendle:
        assert "Main-Class: net.fabricmc.loader.launch.server.FabricServerLauncher\r\n" in manifest


@pytest.mark.parametrize("path, changes, message", [
    (FABRIC_SERVER_JSON, {"libraries": None}, "No libraries were specified"),
    (FABRIC_SERVER_JSON, {"libraries": {"name": "a:b:c"}}, "No libraries were specified"),
    (FABRIC_SERVER_JSON, {"libraries": "a:b:c"}, "No libraries were specified"),
    (FABRIC_SERVER_JSON, {"mainClass": None}, "Could not find main class entry"),
    (FABRIC_SERVER_JSON, {"mainClass": 7}, "Could not find main class entry"),
    (QUILT_SERVER_JSON, {"launcherMainClass": None}, "Could not find main class entry"),
    (FABRIC_SERVER_JSON, {"libraries": ["a:b:c"]}, "Library had no name!"),
    (FABRIC_SERVER_JSON, {"libraries": [{"name": 5, "url": "https://x/"}]}, "Library had no name!"),
    (FABRIC_SERVER_JSON, {"libraries": [{"name": "a:b:c"}]}, "Library had no url!"),
], ids=["libraries-missing", "libraries-object", "libraries-string", "fabric-main-class-missing",
        "fabric-main-class-number", "quilt-launcher-main-class-missing", "library-not-object",
        "library-name-number", "library-url-missing"])
def test_unusable_server_json(run_installer, emulator, tmp_path, path, changes, message):
    emulator.add_fault(path, body=server_json(emulator, path, **changes))
    server = tmp_path / "srv"
    args = quilt_args(server) if path == QUILT_SERVER_JSON else fabric_args(server)
    rc, out, _ = run_installer(*args)
    assert rc == 1
    assert error_line(out) == message
    assert not (server / "fabric-server-launch.jar").exists()
    assert not (server / "quilt-server-launch.jar").exists()


def test_server_json_that_is_no_object(run_installer, emulator, tmp_path):
    emulator.add_fault(FABRIC_SERVER_JSON, body=[{"name": "a:b:c"}])
    rc, out, _ = run_installer(*fabric_args(tmp_path / "srv"))
    assert rc == 1
    assert error_line(out) == "Launch Json does not contain 'id' key!"


def test_bad_library_after_good_ones(run_installer, emulator, tmp_path):
    doc = server_json(emulator)
    doc["libraries"].append({"name": ["not", "text"], "url": "https://x/"})
    emulator.add_fault(FABRIC_SERVER_JSON, body=doc)
    server = tmp_path / "srv"
    rc, out, _ = run_installer(*fabric_args(server))
    assert error_line(out) == "Library had no name!"
    assert not leftovers(server)


def test_failed_wendle_query_cancels_running_downloads(run_installer, emulator, tmp_path):
    # Library bodies stop half-way, so their temporary files exist when the query fails.
    emulator.add_fault("/mirror/*.jar", "stall", seconds=30)
    emulator.add_fault("/api/maven/latest/version/*", status=503, delay=1.0)
    server = tmp_path / "srv"
    rc, out, _ = run_installer(*fabric_args(server), timeout=25)
    assert rc == 1
    assert "503" in error_line(out)
    assert not leftovers(server)
    assert not (server / "libraries" / maven_path(f"net.fabricmc:fabric-loader:{FABRIC}")).exists()


@pytest.mark.parametrize("name", ["a:..:1", "a:b:../../../../outside", "a:b/../../..:1", ".outside:x:1",
                                  "/tmp/outside:x:1"])
def test_library_name_leaving_the_libraries_folder(run_installer, emulator, tmp_path, name):
    doc = server_json(emulator)
    doc["libraries"].insert(0, {"name": name, "url": emulator.base_url + "/releases/"})
    emulator.add_fault(FABRIC_SERVER_JSON, body=doc)
    # Every jar request gets an answer, so only the installer's own check can keep the file inside.
    emulator.add_fault("*.jar", body=b"not really a jar", content_type="application/java-archive")
    server = tmp_path / "work" / "srv"
    server.parent.mkdir()
    before = {p for p in tmp_path.rglob("*")}
    rc, out, _ = run_installer(*fabric_args(server))
    assert error_line(out).startswith("Failed to download library: ")
    outside = {p for p in tmp_path.rglob("*") if p not in before and server not in p.parents and p != server}
    assert outside == set()
    assert not Path("/tmp/outside").exists() and not Path("/outside").exists()
    assert not leftovers(server)


def test_two_part_library_name(run_installer, emulator, tmp_path):
    doc = server_json(emulator)
    doc["libraries"].append({"name": "a:b", "url": emulator.base_url + "/releases/"})
    emulator.add_fault(FABRIC_SERVER_JSON, body=doc)
    rc, out, _ = run_installer(*fabric_args(tmp_path / "srv"))
    assert error_line(out).startswith("Failed to download library: ")


@pytest.mark.parametrize("kind", ["status", "drop"])
def test_failing_library_download(run_installer, emulator, tmp_path, kind):
    failing = f"/mirror/fabricmc/{maven_path('net.fabricmc:tiny-remapper:0.10.4')}"
    if kind == "status":
        emulator.add_fault(failing, status=404)
    else:
        emulator.add_fault(failing, "drop")
    server = tmp_path / "srv"
    rc, out, _ = run_installer(*fabric_args(server))
    assert rc == 1
    text = error_line(out)
    assert text.startswith("Failed to download library: ")
    assert "tiny-remapper" in text
    if kind == "status":
        assert "404" in text
    assert not leftovers(server)
    assert not (server / "libraries" / maven_path("net.fabricmc:tiny-remapper:0.10.4")).exists()
    assert not (server / "fabric-server-launch.jar").exists()


@pytest.mark.parametrize("version", ["..", "../../escape", "a\\b"])
def test_unusable_wendle_version(run_installer, emulator, tmp_path, version):
    emulator.add_fault("/api/maven/latest/version/releases/net/veltanemc/wendle",
                       body={"isSnapshot": False, "version": version})
    server = tmp_path / "srv"
    rc, out, _ = run_installer(*fabric_args(server))
    assert "Wendle version" in error_line(out)
    assert not any("latest/file" in p for p in emulator.paths())
    assert not list(tmp_path.rglob("wendle-*"))


def test_download_minecraft(run_installer, emulator, tmp_path):
    server = tmp_path / "srv"
    rc, out, err = run_installer(*fabric_args(server, "--download-minecraft"))
    assert rc == 0 and COMPLETION in out, err
    assert (server / "server.jar").read_bytes() == emulator.world.server_jars[GAME]


@pytest.mark.parametrize("body", ["same-size", "shorter"])
def test_server_jar_not_matching_its_checksum(run_installer, emulator, tmp_path, body):
    real = emulator.world.server_jars[GAME]
    served = bytes(len(real)) if body == "same-size" else real[:-1]
    emulator.add_fault("/mc-versions/objects/*/server.jar", body=served, content_type="application/java-archive")
    server = tmp_path / "srv"
    server.mkdir()
    (server / "server.jar").write_bytes(b"previous server")
    rc, out, _ = run_installer(*fabric_args(server, "--download-minecraft"))
    assert rc == 1
    assert "does not match its published checksum" in error_line(out)
    assert (server / "server.jar").read_bytes() == b"previous server"
    assert not leftovers(server)


# ---- installing again ------------------------------------------------------------------------

TINY_REMAPPER = "libraries/" + maven_path("net.fabricmc:tiny-remapper:0.10.4")
ASM = "libraries/" + maven_path("org.ow2.asm:asm:9.7.1")


def jar_requests(emulator) -> list[str]:
    """Requests for jars (libraries, Wendle, the game's server jar), not for their checksum files."""
    return [p for p in emulator.paths() if p.endswith(".jar") or "/latest/file/" in p]


def with_published_digest(emulator, relative: str) -> dict:
    """The server document with the SHA-512 and size of one library's file, as newer documents give them."""
    doc = server_json(emulator)
    data = emulator.world.maven_files[relative.removeprefix("libraries/")]
    for library in doc["libraries"]:
        if "libraries/" + maven_path(library["name"]) == relative:
            library.update({"sha512": hashlib.sha512(data).hexdigest(), "size": len(data)})
            return doc
    raise AssertionError(f"{relative} is not in the server document")


def spoil(path: Path, how: str) -> None:
    data = path.read_bytes()
    if how == "same size":
        path.write_bytes(bytes(b ^ 0xFF for b in data[:16]) + data[16:])
    elif how == "shorter":
        path.write_bytes(data[:-1])
    elif how == "missing":
        path.unlink()
    elif how == "link":  # the right bytes, but through a link, which a download replaces
        real = path.with_name(path.name + ".real")
        path.rename(real)
        path.symlink_to(real.name)


@pytest.mark.parametrize("target, how, published", [
    (None, None, False),
    (TINY_REMAPPER, "same size", False),     # proven by the checksum file beside it
    (TINY_REMAPPER, "missing", False),
    (TINY_REMAPPER, "link", False),
    (ASM, "shorter", True),                  # proven by the document's own digest and size
    (ASM, "same size", True),
    (None, None, True),
    (WENDLE_JAR, "same size", False),
    ("server.jar", "same size", False),
    ("server.jar", "shorter", False),
], ids=["unchanged", "library-checksum-file", "library-missing", "library-link", "library-published-size",
        "library-published-digest", "unchanged-published", "wendle", "server-jar", "server-jar-size"])
def test_installing_again_downloads_only_the_files_that_differ(run_installer, emulator, tmp_path, target, how,
                                                              published):
    if published:
        emulator.add_fault(FABRIC_SERVER_JSON, body=with_published_digest(emulator, ASM))
    server = tmp_path / "srv"
    rc, _, err = run_installer(*fabric_args(server, "--download-minecraft"))
    assert rc == 0, err
    first_archive = (server / "fabric-server-launch.jar").read_bytes()
    jars = {p.relative_to(server).as_posix(): p for p in server.rglob("*.jar") if p.name != "fabric-server-launch.jar"}
    served = {relative: path.read_bytes() for relative, path in jars.items()}
    identity = {relative: (path.stat().st_ino, path.stat().st_mtime_ns) for relative, path in jars.items()}
    if target:
        spoil(server / target, how)
    emulator.clear_log()

    rc, out, err = run_installer(*fabric_args(server, "--download-minecraft"))
    assert rc == 0 and COMPLETION in out, err
    requested = jar_requests(emulator)
    if target is None:
        assert requested == []
    else:
        assert len(requested) == 1
        expected = {WENDLE_JAR: "/api/maven/latest/file/", "server.jar": "/server.jar"}.get(
            target, "/" + target.removeprefix("libraries/"))
        assert requested[0].endswith(expected) or requested[0].startswith(expected), requested
    # Every file is the one served; the ones kept were not even rewritten.
    for relative, path in jars.items():
        assert not path.is_symlink() and path.read_bytes() == served[relative], relative
        if relative != target:
            assert (path.stat().st_ino, path.stat().st_mtime_ns) == identity[relative], relative
    assert (server / "fabric-server-launch.jar").read_bytes() == first_archive
    assert not leftovers(server)


def test_update_to_the_next_loader_downloads_only_its_jar(run_installer, emulator, tmp_path):
    server = tmp_path / "srv"
    rc, _, err = run_installer(*fabric_args(server))
    assert rc == 0, err
    emulator.clear_log()
    rc, _, err = run_installer("server", "-m", GAME, "--loader-version", "0.17.0-beta.2", "-d", str(server))
    assert rc == 0, err
    assert jar_requests(emulator) == [f"/mirror/fabricmc/{maven_path('net.fabricmc:fabric-loader:0.17.0-beta.2')}"]


# ---- server run ----------------------------------------------------------------------------

FAKE_JAVA = """#!/bin/sh
pwd > "$FAKE_JAVA_RECORD.cwd"
printf '%s\\0' "$@" > "$FAKE_JAVA_RECORD"
sleep 1
echo ended > "$FAKE_JAVA_RECORD.end"
"""


@pytest.fixture
def fake_java(tmp_path):
    script = tmp_path / "bin" / "fake-java"
    script.parent.mkdir()
    script.write_text(FAKE_JAVA)
    script.chmod(0o755)
    record = tmp_path / "java-record"

    class Fake:
        path = script
        env = {"FAKE_JAVA_RECORD": str(record)}

        @staticmethod
        def arguments():
            return record.read_bytes().split(b"\0")[:-1]

        @staticmethod
        def cwd():
            return Path(Path(f"{record}.cwd").read_text().strip())

        @staticmethod
        def ended():
            return Path(f"{record}.end").exists()

    return Fake


def test_run_installs_then_starts_java_with_arguments(run_installer, emulator, tmp_path, fake_java):
    server = tmp_path / "srv"
    rc, out, err = run_installer(*fabric_args(server, "run", "--java", fake_java.path,
                                              "--args=-Xmx1G  -Dkey=a b"), env=fake_java.env)
    assert rc == 0, err
    assert COMPLETION in out
    # The installer ended only after the server did.
    assert fake_java.ended()
    archive = (server / "fabric-server-launch.jar").resolve()
    # A doubled space gives no empty argument, which Java would take for the class to run.
    assert fake_java.arguments() == [b"-Xmx1G", b"-Dkey=a", b"b", b"-jar", str(archive).encode(), b"nogui"]
    assert fake_java.cwd().resolve() == server.resolve()
    assert (server / "server.jar").read_bytes() == emulator.world.server_jars[GAME]


def test_run_with_relative_directory_and_empty_arguments(run_installer, emulator, tmp_path, fake_java):
    rc, out, err = run_installer("server", "-m", GAME, "--loader-version", FABRIC, "-d", "rel/srv", "run",
                                 "--java", fake_java.path, "--args=", env=fake_java.env, cwd=tmp_path)
    assert rc == 0, err
    archive = (tmp_path / "rel" / "srv" / "fabric-server-launch.jar").resolve()
    assert fake_java.arguments() == [b"-jar", str(archive).encode(), b"nogui"]
    assert fake_java.cwd() == (tmp_path / "rel" / "srv").resolve()


def test_run_reuses_matching_installation(run_installer, emulator, tmp_path, fake_java):
    server = tmp_path / "srv"
    rc, _, err = run_installer(*fabric_args(server, "--download-minecraft"))
    assert rc == 0, err
    emulator.clear_log()
    rc, out, err = run_installer(*fabric_args(server, "run", "--java", fake_java.path), env=fake_java.env)
    assert rc == 0, err
    assert out == ""
    downloads = [p for p in emulator.paths() if p.endswith(".jar") or "/server/json" in p or "wendle" in p]
    assert downloads == []
    assert fake_java.arguments()[-3:] == [b"-jar", str((server / "fabric-server-launch.jar").resolve()).encode(),
                                          b"nogui"]


def test_run_with_a_java_path_that_is_no_utf8(run_installer, emulator, tmp_path, fake_java):
    # On Linux a path is bytes: it is used as given, not replaced by the "java" on the PATH.
    java = Path(os.fsdecode(bytes(tmp_path) + b"/bin-\xff/java"))
    java.parent.mkdir()
    java.symlink_to(fake_java.path)
    rc, _, err = run_installer(*fabric_args(tmp_path / "srv", "run", "--java", java), env=fake_java.env)
    assert rc == 0, err
    assert fake_java.arguments()[-1] == b"nogui"


# An installation that a run cannot start from is installed again: after a failed server jar download, a
# removed library or a removed Wendle jar, as after another game version or loader.
@pytest.mark.parametrize("existing", ["other-version", "not-a-zip", "quilt-only", "no-server-jar",
                                      "library-removed", "wendle-removed"])
def test_run_installs_when_archive_does_not_match(run_installer, emulator, tmp_path, fake_java, existing):
    server = tmp_path / "srv"
    if existing in ("no-server-jar", "library-removed", "wendle-removed"):
        if existing == "no-server-jar":
            emulator.add_fault("/mc-versions/objects/*/server.jar", status=500, times=1)
        rc, _, err = run_installer(*fabric_args(server, "--download-minecraft"))
        assert rc == (1 if existing == "no-server-jar" else 0), err
        if existing == "library-removed":
            next((server / "libraries").rglob("asm-*.jar")).unlink()
        elif existing == "wendle-removed":
            next((server / "libraries").rglob("wendle-*.jar")).unlink()
    elif existing == "other-version":
        rc, _, err = run_installer("server", "-m", "1.12.2", "--loader-version", FABRIC, "-d", server)
        assert rc == 0, err
    elif existing == "not-a-zip":
        server.mkdir()
        (server / "fabric-server-launch.jar").write_bytes(b"Minecraft-Version: 1.8.9\n")
    else:
        rc, _, err = run_installer(*quilt_args(server))
        assert rc == 0, err
    emulator.clear_log()
    rc, out, err = run_installer(*fabric_args(server, "run", "--java", fake_java.path), env=fake_java.env)
    assert rc == 0, err
    assert COMPLETION in out
    assert FABRIC_SERVER_JSON in emulator.paths()
    assert manifest_of(server / "fabric-server-launch.jar").endswith(f"Minecraft-Version: {GAME}\r\r\n")
    assert (server / "server.jar").read_bytes() == emulator.world.server_jars[GAME]
    assert fake_java.arguments()[-1] == b"nogui"


# How the server ends, as the fake Java's last line, and the installer's exit status: the server's own, or
# 128 + N for a server ended by signal N, as shells report it.
SERVER_ENDINGS = [
    ("exit 0", 0),
    ("exit 3", 3),
    ("kill -TERM $$", 143),
    ("kill -KILL $$", 137),
]


@pytest.mark.parametrize("ending, status", SERVER_ENDINGS, ids=[e for e, _ in SERVER_ENDINGS])
@pytest.mark.parametrize("installed", [False, True], ids=["installing", "reusing"])
def test_run_exits_with_the_servers_status(run_installer, emulator, tmp_path, ending, status, installed):
    server = tmp_path / "srv"
    if installed:
        assert run_installer(*fabric_args(server, "--download-minecraft")).returncode == 0
    java = tmp_path / "fake-java"
    java.write_text(f"#!/bin/sh\n: > \"$0.started\"\n{ending}\n")
    java.chmod(0o755)
    rc, out, err = run_installer(*fabric_args(server, "run", "--java", java))
    assert Path(f"{java}.started").exists(), out + err
    assert rc == status, out + err
    # The installer's own work succeeded: its report says so, whatever the server did afterwards.
    assert ERROR_PREFIX not in out
    assert (COMPLETION in out) == (not installed)


def test_run_with_missing_java_fails_after_installing(run_installer, emulator, tmp_path):
    server = tmp_path / "srv"
    rc, out, _ = run_installer(*fabric_args(server, "run", "--java", tmp_path / "no-such-java"))
    assert rc == 1
    assert error_line(out) == f"Java was not found at {tmp_path / 'no-such-java'}."
    assert (server / "fabric-server-launch.jar").is_file()
    assert (server / "server.jar").is_file()


def test_real_server_starts_with_wendle(run_installer, emulator, tmp_path):
    server = tmp_path / "srv"
    rc, out, err = run_installer(*fabric_args(server, "run"), timeout=300)
    assert rc == 0, err
    assert f"GAME STARTED side=server version={GAME}" in out, out + err
    assert "WENDLE AGENT ACTIVE" in out, out + err


# ---- what `run` reuses, and what an update leaves ------------------------------------------

STABLE_FABRIC = "0.16.10"  # the newest Fabric version without "-" in generation 2, the stable one


def run_args(server_dir: Path, *common: str) -> list[str]:
    """`server … run` with the real Java on the PATH: the options before `run`, as written."""
    return ["server", "-m", GAME, "-d", str(server_dir), *common, "run", "--args=-Xmx256m"]


def recorded(server_dir: Path, loader: str = "fabric") -> dict[str, str]:
    manifest = manifest_of(server_dir / f"{loader}-server-launch.jar")
    # The game version's line ends in CR CR LF: a JAR reader trims the extra CR.
    return {name: manifest_attribute(manifest, name).rstrip("\r") for name in
            ("Minecraft-Version", "Veltane-Loader", "Veltane-Loader-Version", "Veltane-Generation", "Veltane-Wendle")}


# (first command's options, second command's options, the line the second says, or None: reused)
RERUNS = [
    ("unchanged", ["--loader-version", FABRIC], ["--loader-version", FABRIC], None),
    ("stable-generation-named", [], ["--gen", "2"], None),
    ("stable-is-the-same-version", ["--loader-version", STABLE_FABRIC], ["--loader-version", "stable"], None),
    ("loader-version", [], ["--loader-version", "0.16.9"],
     "The installed server is Fabric 0.17.0-beta.2; installing Fabric 0.16.9."),
    ("latest-after-stable", ["--loader-version", "stable"], [],
     "The installed server is Fabric 0.16.10; installing Fabric 0.17.0-beta.2."),
    ("wendle-excluded", [], ["--exclude-wendle"],
     "The installed server is Fabric 0.17.0-beta.2 with Wendle; installing without Wendle."),
    ("wendle-included", ["--exclude-wendle"], [],
     "The installed server is Fabric 0.17.0-beta.2 without Wendle; installing with Wendle."),
    ("generation", [], ["--gen", "3"],
     "The installed server is Fabric 0.17.0-beta.2 in generation 2; installing in generation 3."),
]


@pytest.mark.parametrize("first, second, line", [r[1:] for r in RERUNS], ids=[r[0] for r in RERUNS])
def test_run_reuses_only_the_installation_the_command_asks_for(run_installer, emulator, tmp_path, first,
                                                               second, line):
    server = tmp_path / "srv"
    rc, out, err = run_installer(*run_args(server, *first), timeout=300)
    assert rc == 0 and COMPLETION in out, out + err
    assert f"GAME STARTED side=server version={GAME}" in out, out + err
    emulator.clear_log()

    rc, out, err = run_installer(*run_args(server, *second), timeout=300)
    assert rc == 0, out + err
    assert f"GAME STARTED side=server version={GAME}" in out, out + err
    server_documents = [p for p in emulator.paths() if "/server/json" in p]
    if line is None:
        assert COMPLETION not in out and "The installed server" not in out, out
        assert server_documents == []
        assert not [p for p in emulator.paths() if p.endswith(".jar")]
    else:
        assert COMPLETION in out, out + err
        # One line, in the report (a service's journal shows no progress lines).
        assert [l for l in out.splitlines() if l.startswith("The installed server")] == [line]
        assert len(server_documents) == 1
        wendle = "--exclude-wendle" not in second
        assert recorded(server)["Veltane-Wendle"] == str(wendle).lower()
        assert (("WENDLE AGENT ACTIVE" in out) == wendle), out


def test_run_reinstalls_with_one_line_when_a_library_is_emptied(run_installer, emulator, tmp_path):
    server = tmp_path / "srv"
    assert run_installer(*fabric_args(server, "--download-minecraft")).returncode == 0
    emptied = next((server / "libraries").rglob("asm-tree-*.jar"))
    emptied.write_bytes(b"")
    rc, out, err = run_installer(*run_args(server, "--loader-version", FABRIC), timeout=300)
    assert rc == 0, out + err
    relative = emptied.relative_to(server).as_posix()
    assert (f"The installed server is incomplete ({relative} is missing, empty or not an archive); "
            "installing it again.") in out.splitlines()
    assert emptied.read_bytes() == emulator.world.maven_files[relative.removeprefix("libraries/")]
    assert f"GAME STARTED side=server version={GAME}" in out, out + err


def test_the_launch_archive_records_the_installation(run_installer, emulator, tmp_path):
    server = tmp_path / "srv"
    assert run_installer(*fabric_args(server)).returncode == 0
    manifest = manifest_of(server / "fabric-server-launch.jar")
    assert recorded(server) == {"Minecraft-Version": GAME, "Veltane-Loader": "fabric",
                                "Veltane-Loader-Version": FABRIC, "Veltane-Generation": "2",
                                "Veltane-Wendle": "true"}
    assert manifest_attribute(manifest, "Veltane-Wendle-Version") == "1.2.0"
    # The written attributes as they were: the launcher's head, the class path, the game version last.
    assert manifest.startswith("Manifest-Version: 1.0\r\n")
    assert manifest.endswith(f"Minecraft-Version: {GAME}\r\r\n")
    assert manifest.index("Class-Path: ") < manifest.index("Veltane-Loader: ")

    rc, _, _ = run_installer(*quilt_args(tmp_path / "q", "--exclude-wendle", "--gen", "3"))
    assert rc == 0
    assert recorded(tmp_path / "q", "quilt") == {"Minecraft-Version": GAME, "Veltane-Loader": "quilt",
                                                 "Veltane-Loader-Version": QUILT, "Veltane-Generation": "3",
                                                 "Veltane-Wendle": "false"}
    assert "Veltane-Wendle-Version" not in manifest_of(tmp_path / "q" / "quilt-server-launch.jar")


def library_files(server_dir: Path) -> set[str]:
    return {p.relative_to(server_dir).as_posix() for p in (server_dir / "libraries").rglob("*") if p.is_file()}


# (first install's options, the update's options, files the update removes, files it adds)
UPDATES = [
    ("loader-version", ["--loader-version", "0.16.9"], ["--loader-version", FABRIC],
     {f"libraries/{maven_path('net.fabricmc:fabric-loader:0.16.9')}"},
     {f"libraries/{maven_path('net.fabricmc:fabric-loader:' + FABRIC)}"}),
    ("wendle-excluded", ["--loader-version", FABRIC], ["--loader-version", FABRIC, "--exclude-wendle"],
     {WENDLE_JAR}, set()),
    ("same", ["--loader-version", FABRIC], ["--loader-version", FABRIC], set(), set()),
]


@pytest.mark.parametrize("first, update, removed, added", [u[1:] for u in UPDATES], ids=[u[0] for u in UPDATES])
def test_an_update_removes_exactly_what_the_old_installation_wrote_and_no_longer_uses(
        run_installer, emulator, tmp_path, first, update, removed, added):
    server = tmp_path / "srv"
    assert run_installer("server", "-m", GAME, "-d", server, *first).returncode == 0
    # Files the installer did not write stay, also where a library would be.
    mine = server / "libraries" / "net" / "fabricmc" / "fabric-loader" / "mine.jar"
    mine.write_bytes(b"the admin's")
    before = library_files(server)
    rc, out, err = run_installer("server", "-m", GAME, "-d", server, *update)
    assert rc == 0, out + err
    after = library_files(server)
    assert (before - after, after - before) == (removed, added)
    assert mine.read_bytes() == b"the admin's"
    # No folder is left empty by the removal.
    assert not [p for p in (server / "libraries").rglob("*") if p.is_dir() and not any(p.iterdir())]


def test_an_update_keeps_what_the_other_loaders_installation_uses(run_installer, emulator, tmp_path):
    server = tmp_path / "srv"
    assert run_installer(*quilt_args(server)).returncode == 0
    assert run_installer(*fabric_args(server)).returncode == 0
    before = library_files(server)
    # Quilt without Wendle: Fabric's archive still names the Wendle jar, so it stays.
    assert run_installer(*quilt_args(server, "--exclude-wendle")).returncode == 0
    assert library_files(server) == before


# (loader, generation or None, the version `stable` chooses)
STABLE_CHOICES = [
    ("fabric", None, STABLE_FABRIC),
    ("quilt", None, QUILT),
    ("fabric", "1", "0.16.9"),  # its first entry, 0.16.10-rc.1, is a release candidate
]


@pytest.mark.parametrize("loader, gen, version", STABLE_CHOICES,
                         ids=[f"{l}-gen{g or 'stable'}" for l, g, _ in STABLE_CHOICES])
def test_stable_picks_the_newest_stable_loader_version(run_installer, emulator, tmp_path, loader, gen, version):
    server = tmp_path / "srv"
    rc, out, err = run_installer("server", "-m", GAME, "-d", server, "--loader-type", loader,
                                 "--loader-version", "stable", *(["--gen", gen] if gen else []))
    assert rc == 0, out + err
    assert recorded(server, loader)["Veltane-Loader-Version"] == version
    artifact = "net.fabricmc:fabric-loader" if loader == "fabric" else "org.quiltmc:quilt-loader"
    assert (server / "libraries" / maven_path(f"{artifact}:{version}")).is_file()
