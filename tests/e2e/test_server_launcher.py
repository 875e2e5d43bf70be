"""The Java server launcher, run with a real JVM inside a hand-made server directory.

The fixtures stand in for the real pieces: a "game" server.jar, a "loader" library whose main
class runs the game from the prepared jar, a library that also carries a class the game jar
shades, and a Java agent as the Wendle jar.
"""

import hashlib
import json
import os
import re
import shutil
import subprocess
import zipfile
from pathlib import Path

import pytest
from conftest import run_in_terminal

REPO = Path(__file__).resolve().parents[2]
FIXTURES = Path(__file__).resolve().parent / "launcher_fixtures"
BUILD_SCRIPT = REPO / "scripts" / "build-launcher-jar.sh"

LAUNCHER_CLASS = "net.veltanemc.server_launcher.ServerLauncher"
LOADER_CLASS = "testloader.LoaderMain"
WENDLE = "libraries/net/veltanemc/wendle/wendle/1.0/wendle-1.0.jar"
LOADER = "libraries/testloader/loader/1.0/loader-1.0.jar"
SHADED = "libraries/shared/shaded/1.0/shaded-1.0.jar"
EXTRA = "extra/not-a-library.jar"
CLASS_PATH = [LOADER, SHADED, WENDLE, EXTRA]
ARCHIVE = "fabric-server-launch.jar"
RUN_TIMEOUT = 120  # a hang guard only

EXPECTED_MANIFEST = (
    b"Manifest-Version: 1.0\r\n"
    b"Main-Class: net.veltanemc.server_launcher.ServerLauncher\r\n"
    b"Multi-Release: true\r\n"
    b"\r\n"
)


def jdk_tool(name):
    home = os.environ.get("JAVA_HOME")
    if home and (Path(home) / "bin" / name).exists():
        return str(Path(home) / "bin" / name)
    found = shutil.which(name)
    if not found:
        pytest.skip(f"{name} is not installed")
    return found


def build_launcher_jar(out):
    subprocess.run(["bash", str(BUILD_SCRIPT), str(out)], check=True, timeout=600)
    return out


def write_jar(path, entries, manifest=None):
    """entries: name -> bytes (or (bytes, compress_type))."""
    path.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as jar:
        if manifest is not None:
            jar.writestr("META-INF/MANIFEST.MF", manifest)
        for name, data in entries.items():
            if isinstance(data, tuple):
                jar.writestr(name, data[0], compress_type=data[1])
            else:
                jar.writestr(name, data)


def class_files(root, prefix):
    return {
        p.relative_to(root).as_posix(): p.read_bytes()
        for p in sorted(root.rglob("*.class"))
        if p.relative_to(root).as_posix().startswith(prefix)
    }


def wrap_manifest_line(line):
    """The installer's folding: 72 characters, then CR LF and a space (a space that ends a
    physical line is repeated at the start of the next)."""
    out, count = [], 0
    for i, ch in enumerate(line):
        out.append(ch)
        count += 1
        if count == 72:
            out.append("\r\n ")
            count = 1
            if ch == " ":
                out.append(" ")
                count = 2
    return "".join(out)


@pytest.fixture(scope="session")
def java():
    return jdk_tool("java")


@pytest.fixture(scope="session")
def launcher_jar(tmp_path_factory):
    given = os.environ.get("VELTANE_LAUNCHER_JAR")
    if given:
        return Path(given)
    jdk_tool("javac")
    return build_launcher_jar(tmp_path_factory.mktemp("launcher") / "server_launcher.jar")


@pytest.fixture(scope="session")
def parts(tmp_path_factory):
    """Compiled fixture jars, built once: name -> bytes."""
    javac = jdk_tool("javac")
    work = tmp_path_factory.mktemp("fixtures")
    main_classes, lib_classes = work / "main", work / "lib"
    sources = sorted(str(p) for d in ("game", "loader", "agent") for p in (FIXTURES / d).rglob("*.java"))
    subprocess.run([javac, "--release", "8", "-Xlint:-options", "-d", str(main_classes), *sources],
                   check=True, timeout=300)
    subprocess.run([javac, "--release", "8", "-Xlint:-options", "-d", str(lib_classes),
                    *map(str, (FIXTURES / "shadedlib").rglob("*.java"))], check=True, timeout=300)

    game_entries = {
        **class_files(main_classes, "testgame/"),
        **class_files(main_classes, "shared/"),
        "assets/lang.txt": (b"stored entry kept as is\n", zipfile.ZIP_STORED),
        "overlap/wendle-and-game.txt": b"game copy\n",
        "overlap/extra-and-game.txt": b"game copy\n",
    }
    out = {}
    for name, entries, manifest in [
        ("server.jar", game_entries, "Manifest-Version: 1.0\r\nMain-Class: testgame.GameMain\r\n\r\n"),
        ("loader.jar", class_files(main_classes, "testloader/"), "Manifest-Version: 1.0\r\n\r\n"),
        ("shaded.jar", class_files(lib_classes, "shared/"), "Manifest-Version: 1.0\r\n\r\n"),
        ("wendle.jar", {**class_files(main_classes, "testagent/"), "overlap/wendle-and-game.txt": b"wendle\n"},
         "Manifest-Version: 1.0\r\nPremain-Class: testagent.Agent\r\n\r\n"),
        ("extra.jar", {"overlap/extra-and-game.txt": b"extra\n"}, None),
    ]:
        write_jar(work / name, entries, manifest)
        out[name] = (work / name).read_bytes()
    out["game_entries"] = game_entries
    return out


def default_args():
    return {"wendle_jar": WENDLE, "main_class": LOADER_CLASS, "jvm_args": ["-Dveltane.test.jvmarg=hello"]}


def make_server(directory, launcher_jar, parts, args_json=None, with_args=True):
    """Lays out a server directory the way the installer does and returns it."""
    for rel, name in [(LOADER, "loader.jar"), (SHADED, "shaded.jar"), (WENDLE, "wendle.jar"), (EXTRA, "extra.jar")]:
        (directory / rel).parent.mkdir(parents=True, exist_ok=True)
        (directory / rel).write_bytes(parts[name])
    (directory / "server.jar").write_bytes(parts["server.jar"])
    if args_json is None:
        args_json = json.dumps(default_args(), separators=(",", ":"))
    with zipfile.ZipFile(launcher_jar) as src, zipfile.ZipFile(directory / ARCHIVE, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            if info.filename != "META-INF/MANIFEST.MF":
                dst.writestr(info, src.read(info))
        if with_args:
            dst.writestr("veltane-args.json", args_json)
        manifest = src.read("META-INF/MANIFEST.MF").decode().replace("\n\r\n", "\n")
        manifest += wrap_manifest_line("Class-Path: " + " ".join(CLASS_PATH)) + "\r\n"
        manifest += wrap_manifest_line("Minecraft-Version: 1.8.9\r") + "\r\n"
        dst.writestr("META-INF/MANIFEST.MF", manifest)
        dst.writestr("fabric-server-launch.properties", f"launch.mainClass={LOADER_CLASS}\n")
    return directory


def run(java, directory, jvm_options=(), program_args=("nogui",), env_extra=None, launch=("-jar", ARCHIVE)):
    env = {k: v for k, v in os.environ.items()
           if k not in ("VELTANE_SERVERLAUNCHER_DEBUG", "JAVA_TOOL_OPTIONS", "JDK_JAVA_OPTIONS", "_JAVA_OPTIONS")}
    env.update(env_extra or {})
    result = subprocess.run([java, *jvm_options, *launch, *program_args], cwd=directory, env=env,
                            capture_output=True, timeout=RUN_TIMEOUT)
    result.out = result.stdout.decode("utf-8", "replace")
    return result


def field(out, name):
    match = re.search(rf"^{re.escape(name)}=(.*)$", out, re.M)
    assert match, f"{name} missing from output:\n{out}"
    return match.group(1)


def starting_command(out):
    match = re.search(r"Starting: \[(.*)\]\r?\n", out)
    assert match, out
    return match.group(1).split(", ")


def prepared_path(directory, jar_bytes):
    return directory / ".veltane" / "transformedServerJars" / (hashlib.sha256(jar_bytes).hexdigest() + ".jar")


def assert_nothing_started(result, directory):
    assert "AGENT" not in result.out and "LOADER" not in result.out and "GAME" not in result.out
    assert not (directory / ".veltane").exists()
    assert result.returncode != 0


# ---------------------------------------------------------------------------------------------
# The launch itself


@pytest.mark.parametrize("build, jvm_options, source", [
    ("java17-build", [], "ProcessHandle"),
    # Turning multi-release lookup off runs the Java 8 base classes on this JVM.
    ("java8-build", ["-Djdk.util.jar.enableMultiRelease=false"], "/proc/self/cmdline"),
])
def test_fabric_launch(java, launcher_jar, parts, tmp_path, build, jvm_options, source):
    server = make_server(tmp_path, launcher_jar, parts)
    result = run(java, server, [*jvm_options, "-Dveltane_serverlauncher.debug=true"])
    out = result.out
    assert result.returncode == 0, out
    assert f"JVM arguments from {source}:" in out

    # The agent ran in the child before the loader, and the loader got the program arguments.
    assert "AGENT premain" in out
    assert out.index("AGENT premain") < out.index("LOADER args=")
    assert field(out, "LOADER args") == "nogui"
    # The child's class path is the launch archive itself (its properties entry is visible).
    assert field(out, "LOADER properties") == f"launch.mainClass={LOADER_CLASS}"
    assert field(out, "GAME args") == "nogui"
    assert field(out, "GAME jvmarg") == "hello"

    prepared = prepared_path(server, parts["server.jar"])
    for prop in ("fabric.gameJarPath", "loader.gameJarPath"):
        assert (server / field(out, f"GAME {prop}")).resolve() == prepared.resolve()
    assert out.count("Preparing server jar...") == 1

    with zipfile.ZipFile(prepared) as copy:
        names = set(copy.namelist())
        assert copy.testzip() is None
        assert copy.read("assets/lang.txt") == b"stored entry kept as is\n"
    # What a library provides is gone; the Wendle jar and entries outside "libraries" strip nothing.
    assert "shared/Shaded.class" not in names
    assert {"testgame/GameMain.class", "testgame/Show.class", "overlap/wendle-and-game.txt",
            "overlap/extra-and-game.txt"} <= names
    assert field(out, "GAME shaded") == "library"


def test_second_run_reuses_prepared_jar(java, launcher_jar, parts, tmp_path):
    server = make_server(tmp_path, launcher_jar, parts)
    first = run(java, server)
    assert first.returncode == 0, first.out
    prepared = prepared_path(server, parts["server.jar"])
    before = prepared.stat()
    # A marker proves the file is read back, not rebuilt.
    os.utime(prepared, ns=(before.st_atime_ns, 1_000_000_000))
    second = run(java, server)
    assert second.returncode == 0, second.out
    assert "Preparing server jar..." in first.out
    assert "Preparing server jar..." not in second.out
    assert prepared.stat().st_ino == before.st_ino and prepared.stat().st_mtime_ns == 1_000_000_000
    assert "GAME args=nogui" in second.out
    assert sorted(p.name for p in prepared.parent.iterdir()) == [prepared.name]


def custom_game(parts, marker):
    """A game jar with the same classes but other bytes (so another SHA-256)."""
    return {**parts["game_entries"], "marker.txt": marker.encode()}


@pytest.mark.parametrize("files, expected_jar", [
    ({}, "server.jar"),
    ({"fabric-server-launcher.properties": "serverJar=custom/fabric-game.jar\n"}, "custom/fabric-game.jar"),
    ({"quilt-server-launcher.properties": "serverJar=quilt-game.jar\n"}, "quilt-game.jar"),
    ({"fabric-server-launcher.properties": "#no jar named\nother=1\n",
      "quilt-server-launcher.properties": "serverJar=quilt-game.jar\n"}, "server.jar"),
    ({"fabric-server-launcher.properties": "serverJar = fabric-game.jar\n",
      "quilt-server-launcher.properties": "serverJar=quilt-game.jar\n"}, "fabric-game.jar"),
], ids=["default", "fabric", "quilt", "fabric-file-without-jar", "fabric-before-quilt"])
def test_server_jar_choice(java, launcher_jar, parts, tmp_path, files, expected_jar):
    server = make_server(tmp_path, launcher_jar, parts)
    for name, text in files.items():
        (server / name).write_text(text)
    jars = {}
    for rel in ("custom/fabric-game.jar", "quilt-game.jar", "fabric-game.jar"):
        write_jar(server / rel, custom_game(parts, rel))
        jars[rel] = (server / rel).read_bytes()
    jars["server.jar"] = parts["server.jar"]

    result = run(java, server)
    assert result.returncode == 0, result.out
    prepared = prepared_path(server, jars[expected_jar])
    assert (server / field(result.out, "GAME fabric.gameJarPath")).resolve() == prepared.resolve()
    assert [p.name for p in prepared.parent.iterdir()] == [prepared.name]


@pytest.mark.parametrize("jvm_options, env, debug", [
    ([], {}, False),
    (["-Dveltane_serverlauncher.debug=true"], {}, True),
    (["-Dveltane_serverlauncher.debug=false"], {}, False),
    ([], {"VELTANE_SERVERLAUNCHER_DEBUG": "TRUE"}, True),
    ([], {"VELTANE_SERVERLAUNCHER_DEBUG": "yes"}, False),
])
def test_debug_switch(java, launcher_jar, parts, tmp_path, jvm_options, env, debug):
    server = make_server(tmp_path, launcher_jar, parts)
    result = run(java, server, jvm_options, env_extra=env)
    assert result.returncode == 0, result.out
    assert ("[main/DEBUG]" in result.out) == debug
    assert ("Starting: [" in result.out) == debug


def java_executable(java):
    out = subprocess.run([java, "-XshowSettings:properties", "-version"], capture_output=True, text=True).stderr
    return str(Path(re.search(r"java\.home = (.*)", out).group(1).strip()) / "bin" / "java")


@pytest.mark.parametrize("launch, program_args, own_options, expected_tail", [
    # -jar: the archive moves onto the class path and the loader class is appended.
    (("-jar", ARCHIVE), ("nogui",), ["-Dveltane.test.own=1"], ["-cp", "{archive}", LOADER_CLASS, "nogui"]),
    # -cp with the launcher class named: it is replaced in place.
    (("-cp", ARCHIVE, LAUNCHER_CLASS), ("nogui", "--port", "25570"), ["-Dveltane.test.own=1"],
     ["-cp", ARCHIVE, LOADER_CLASS, "nogui", "--port", "25570"]),
    # A program argument equal to a JVM option removes only the program argument.
    (("-jar", ARCHIVE), ("-Dveltane.test.own=1", "nogui"), ["-Dveltane.test.own=1"],
     ["-cp", "{archive}", LOADER_CLASS, "-Dveltane.test.own=1", "nogui"]),
    # Empty and spaced program arguments pass through unchanged.
    (("-jar", ARCHIVE), ("", "two words"), [], ["-cp", "{archive}", LOADER_CLASS, "", "two words"]),
], ids=["jar", "class-path", "argument-equal-to-option", "empty-and-spaced"])
def test_child_command(java, launcher_jar, parts, tmp_path, launch, program_args, own_options, expected_tail):
    server = make_server(tmp_path, launcher_jar, parts)
    own = [*own_options, "-Dveltane_serverlauncher.debug=true"]
    result = run(java, server, own, program_args, launch=launch)
    assert result.returncode == 0, result.out
    game_jar = field(result.out, "GAME fabric.gameJarPath")
    archive = str((server / ARCHIVE).resolve())
    expected = [java_executable(java), f"-javaagent:{WENDLE}", "-Dveltane.test.jvmarg=hello",
                f"-Dfabric.gameJarPath={game_jar}", f"-Dloader.gameJarPath={game_jar}", *own,
                *(archive if a == "{archive}" else a for a in expected_tail)]
    assert starting_command(result.out) == expected
    assert field(result.out, "GAME args") == "|".join(program_args)
    assert field(result.out, "GAME own") == ("1" if own_options else "<null>")


def test_exit_status_of_the_server_is_passed_on(java, launcher_jar, parts, tmp_path):
    server = make_server(tmp_path, launcher_jar, parts)
    result = run(java, server, program_args=("nogui", "exit=3"))
    assert "GAME args=nogui|exit=3" in result.out
    assert result.returncode == 3


@pytest.mark.parametrize("body, expected", [
    (r"plain", "plain"),
    (r'q\"b\\s\/l', 'q"b\\s/l'),
    (r"\u00e9\u20AC", "\u00e9\u20ac"),
    (r"\ud83d\ude00", "\U0001F600"),
    (r"tab\tnl\ncr\rbs\bff\f", "tab\tnl\ncr\rbs\bff\f"),
    ("r\u00e9el", "r\u00e9el"),  # raw UTF-8 in the file
], ids=["plain", "simple-escapes", "unicode-escapes", "surrogate-pair", "control-escapes", "raw-utf8"])
def test_arguments_file_strings(java, launcher_jar, parts, tmp_path, body, expected):
    # Whitespace between every token, as a hand-edited file might have.
    args_json = (' { "wendle_jar" : "%s" ,\n\t"main_class":"%s", "jvm_args" : [ "-Dx=1" , "-Dveltane.test.jvmarg=%s" ] }\r\n'
                 % (WENDLE, LOADER_CLASS, body))
    server = make_server(tmp_path, launcher_jar, parts, args_json=args_json.encode("utf-8"))
    result = run(java, server)
    assert result.returncode == 0, result.out
    assert field(result.out, "GAME jvmarg") == ascii_java(expected)


def ascii_java(value):
    """The fixture's Show.text: printable ASCII kept, other UTF-16 units as \\uXXXX."""
    units = value.encode("utf-16-be")
    out = []
    for i in range(0, len(units), 2):
        u = int.from_bytes(units[i:i + 2], "big")
        out.append(chr(u) if 0x20 <= u < 0x7F and u != 0x5C else f"\\u{u:04x}")
    return "".join(out)


@pytest.mark.parametrize("args_json", [
    None,  # no arguments file in the archive
    b"",
    b"not json",
    b'{"wendle_jar":"x.jar","main_class":"a.B","jvm_args":[]} trailing',
    b'{"wendle_jar":1,"main_class":"a.B","jvm_args":[]}',
    b'{"main_class":"a.B","jvm_args":[]}',
    b'{"wendle_jar":"x.jar","main_class":"a.B","jvm_args":[1]}',
    b'{"wendle_jar":"x.jar","main_class":"a.B","jvm_args":"-Dx"}',
    b'["x.jar","a.B"]',
    b'{"wendle_jar":"x.jar","main_class":"a.B\\x","jvm_args":[]}',
    b'{"wendle_jar":"x.jar","main_class":"a.B\\u12","jvm_args":[]}',
    b'{"wendle_jar":"x.jar","main_class":"a.\xff","jvm_args":[]}',
    b'{"wendle_jar":"x.jar","main_class":"a.B","main_class":"c.D","jvm_args":[]}',
], ids=["missing", "empty", "not-json", "trailing-text", "jar-not-string", "jar-missing", "arg-not-string",
        "args-not-array", "array-root", "bad-escape", "short-unicode-escape", "invalid-utf8", "duplicate-key"])
def test_broken_arguments_file_starts_nothing(java, launcher_jar, parts, tmp_path, args_json):
    server = make_server(tmp_path, launcher_jar, parts, args_json=args_json, with_args=args_json is not None)
    result = run(java, server)
    assert "Failed to read veltane launch arguments:" in result.out
    assert_nothing_started(result, server)


def test_missing_game_jar_starts_nothing(java, launcher_jar, parts, tmp_path):
    server = make_server(tmp_path, launcher_jar, parts)
    (server / "server.jar").unlink()
    result = run(java, server)
    assert "Failed to transform server jar:" in result.out
    assert "NoSuchFileException" in result.out
    assert_nothing_started(result, server)


def test_game_jar_failing_midway_leaves_no_prepared_jar(java, launcher_jar, parts, tmp_path):
    server = make_server(tmp_path, launcher_jar, parts)
    # Valid directory, broken data in the last entry: copying fails after most was written.
    entries = {**parts["game_entries"], "zz/big.bin": bytes(range(256)) * 64}
    write_jar(server / "server.jar", entries)
    data = bytearray((server / "server.jar").read_bytes())
    with zipfile.ZipFile(server / "server.jar") as jar:
        info = jar.getinfo("zz/big.bin")
    start = info.header_offset + 30 + len(info.filename) + len(info.extra)
    data[start:start + info.compress_size] = b"\xff" * info.compress_size
    (server / "server.jar").write_bytes(bytes(data))

    result = run(java, server)
    assert "Failed to transform server jar:" in result.out
    assert "AGENT" not in result.out and result.returncode != 0
    # No half-written copy may be left for the next run to take as prepared.
    assert list((server / ".veltane" / "transformedServerJars").iterdir()) == []


ESC = "\x1b"
TIME = r"\[\d\d:\d\d:\d\d\]"
# (case, the line as plain text, the line with colours for a terminal)
LOG_LINES = [
    ("info", TIME + re.escape(" [main/INFO] (ServerLauncher) Preparing server jar...\n"),
     re.escape(f"{ESC}[34m") + TIME + re.escape(f"{ESC}[m {ESC}[32m[main/INFO]{ESC}[m {ESC}[36m(ServerLauncher){ESC}[m "
                                                f"{ESC}[0mPreparing server jar...{ESC}[m\n")),
    ("error", TIME + re.escape(" [main/ERROR] (ServerLauncher) Failed to read veltane launch arguments:\n")
     + r"java\.io\.IOException: veltane-args\.json is missing",
     re.escape(f"{ESC}[34m") + TIME + re.escape(f"{ESC}[m {ESC}[31m[main/ERROR]{ESC}[m {ESC}[36m(ServerLauncher){ESC}[m "
                                                f"{ESC}[31mFailed to read veltane launch arguments:{ESC}[m\n")
     + r"java\.io\.IOException: veltane-args\.json is missing"),
    ("debug", TIME + re.escape(" [main/DEBUG] (ServerLauncher) Starting: [") + r"[^\n\x1b]*\]\n",
     re.escape(f"{ESC}[34m") + TIME + re.escape(f"{ESC}[m {ESC}[32m[main/DEBUG]{ESC}[m {ESC}[36m(ServerLauncher){ESC}[m "
                                                f"{ESC}[0mStarting: [") + r"[^\n]*\]" + re.escape(f"{ESC}[m\n")),
]
# (where standard output goes, extra environment, whether the lines are coloured)
LOG_OUTPUTS = [
    ("pipe", {}, False),
    ("pipe", {"TERM": "xterm-256color"}, False),
    ("terminal", {}, True),
    ("terminal", {"NO_COLOR": "1"}, False),
    ("terminal", {"TERM": "dumb"}, False),
    ("terminal", {"NO_COLOR": ""}, True),
]


@pytest.mark.parametrize("case, plain, coloured", LOG_LINES, ids=[case for case, _, _ in LOG_LINES])
@pytest.mark.parametrize("output, env, colour", LOG_OUTPUTS)
def test_log_lines_are_coloured_only_on_a_terminal(java, launcher_jar, parts, tmp_path, case, plain, coloured,
                                                    output, env, colour):
    server = make_server(tmp_path, launcher_jar, parts, with_args=case != "error")
    options = ["-Dveltane_serverlauncher.debug=true"] if case == "debug" else []
    if output == "pipe":
        env = {"NO_COLOR": "", **env}  # only the missing terminal keeps the colours out
        out = run(java, server, options, env_extra=env).out
    else:
        shown = run_in_terminal(None, tmp_path, server, *options, "-jar", ARCHIVE, "nogui", program=java,
                                env=env, stdout_on_terminal=True, keep_newlines=True)
        out = shown.terminal.decode("utf-8", "replace")
    assert re.search(coloured if colour else plain, out), repr(out)
    if not colour:
        assert ESC not in out
    # No style is left open at the end of a line for the server's next line to inherit.
    for line in out.split("\n"):
        assert line.rfind(f"{ESC}[") <= line.rfind(f"{ESC}[m"), repr(line)


WINDOWS_COMMAND_LINES = [
    ('"C:\\Program Files\\Java\\bin\\java.exe" -Xmx2G -jar fabric-server-launch.jar nogui',
     ["-Xmx2G", "-jar", "fabric-server-launch.jar", "nogui"]),
    ("C:\\java\\bin\\java.exe  -jar   quilt-server-launch.jar \r\n", ["-jar", "quilt-server-launch.jar"]),
    ('\ufeff"java.exe"', []),
    ("java.exe", []),
    ('"unterminated -jar x.jar', []),
    ("  \r\n", None),
]


def test_windows_command_line_parsing(java, launcher_jar, tmp_path):
    classes = tmp_path / "probe"
    sources = [str(p) for p in (FIXTURES / "probe").rglob("*.java")]
    subprocess.run([jdk_tool("javac"), "--release", "8", "-Xlint:-options", "-cp", str(launcher_jar),
                    "-d", str(classes), *sources], check=True, timeout=300)
    result = subprocess.run([java, "-cp", f"{launcher_jar}{os.pathsep}{classes}", "net.veltanemc.server_launcher.Probe",
                             *(line for line, _ in WINDOWS_COMMAND_LINES)],
                            capture_output=True, text=True, encoding="utf-8", timeout=RUN_TIMEOUT, check=True)
    got = [None if line == "null" else [a for a in line[:-1].split("\x01") if line[:-1]]
           for line in result.stdout.splitlines()]
    assert got == [expected for _, expected in WINDOWS_COMMAND_LINES]


# ---------------------------------------------------------------------------------------------
# The launcher jar itself


def test_launcher_jar_layout(launcher_jar):
    with zipfile.ZipFile(launcher_jar) as jar:
        infos = jar.infolist()
        names = [i.filename for i in infos]
        assert names[:2] == ["META-INF/", "META-INF/MANIFEST.MF"]
        assert names[2:] == sorted(names[2:])
        assert jar.read("META-INF/MANIFEST.MF") == EXPECTED_MANIFEST
        assert all(i.date_time == (1980, 1, 1, 0, 0, 0) for i in infos)
        assert all(i.flag_bits & 0x08 == 0 for i in infos), "no data descriptors"
        base = "net/veltanemc/server_launcher/"
        v17 = "META-INF/versions/17/" + base
        for cls in ("ServerLauncher.class", "ServerLauncher$VeltaneArgs.class", "ProcessArguments.class",
                    "WindowsProcessArguments.class"):
            assert class_major(jar.read(base + cls)) == 52, cls  # runs on Java 8
        assert class_major(jar.read(v17 + "ProcessArguments.class")) == 61
        assert b"ProcessHandle" in jar.read(v17 + "ProcessArguments.class")
        assert b"ProcessHandle" not in b"".join(jar.read(n) for n in names if n.startswith(base))


def class_major(data):
    assert data[:4] == b"\xca\xfe\xba\xbe"
    return int.from_bytes(data[6:8], "big")


def test_launcher_jar_build_is_reproducible(launcher_jar, tmp_path):
    jdk_tool("javac")
    again = build_launcher_jar(tmp_path / "again.jar")
    assert again.read_bytes() == launcher_jar.read_bytes()
