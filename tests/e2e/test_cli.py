"""The command line end to end: which command lines are accepted, where help, version and errors go, and
the exit statuses. Runs the real binary with a temporary HOME and working directory; the services point
at a loopback port where nothing listens, so an accepted command line ends in one error line."""

import os
import socket
import subprocess
import threading
from pathlib import Path

import pytest

from conftest import run_in_terminal

REPO = Path(__file__).resolve().parents[2]
BINARY = os.environ.get("VELTANE_INSTALLER", str(REPO / "build" / "veltane-installer"))
SERVICE_VARIABLES = ("VELTANE_META_URL", "VELTANE_MANIFEST_URL", "VELTANE_MAVEN_URL", "VELTANE_LIBRARIES_URL")
# Wrapped to 80 columns like the rest of the page.
AFTER_HELP = "Additional arguments are available for subcommands. See their help pages for\ndetails.\n"
ERROR_PREFIX = "Error while running Veltane Installer CLI: "
FLATPAK = ".var/app/com.mojang.Minecraft/.minecraft"


@pytest.fixture
def home(tmp_path):
    path = tmp_path / "home"
    path.mkdir()
    return path


@pytest.fixture
def workdir(tmp_path):
    path = tmp_path / "work"
    path.mkdir()
    return path


def environment(home, service="https://127.0.0.1:9"):
    env = {k: v for k, v in os.environ.items() if not k.startswith("VELTANE_") or k == "VELTANE_INSTALLER"}
    env["HOME"] = str(home)
    for name in SERVICE_VARIABLES:
        env[name] = service
    return env


def run(args, home, workdir, service="https://127.0.0.1:9"):
    return subprocess.run([BINARY, *args], cwd=workdir, env=environment(home, service), capture_output=True,
                          text=True, timeout=60, stdin=subprocess.DEVNULL)


# --- help, version, bare invocation -------------------------------------------------------------------

def test_bare_invocation_prints_top_level_help_on_stderr_with_status_2(home, workdir):
    result = run([], home, workdir)
    assert result.returncode == 2
    assert result.stdout == ""
    assert "Usage: veltane-installer" in result.stderr
    assert result.stderr.endswith(AFTER_HELP)


@pytest.mark.parametrize("args", [["--help"], ["-h"], ["help"]])
def test_top_level_help_on_stdout(args, home, workdir):
    result = run(args, home, workdir)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout.startswith("Veltane Installer\n")
    assert result.stdout.endswith(AFTER_HELP)
    for name in ("client", "mmc", "server", "game-versions", "loader-versions", "intermediary-generations"):
        assert f"\n  {name} " in result.stdout
    # Visible aliases are listed, hidden ones are not.
    assert "prism" in result.stdout and "--prism" in result.stdout
    assert "minecraft-versions" not in result.stdout


def test_subcommands_are_listed_in_definition_order(home, workdir):
    text = run(["--help"], home, workdir).stdout
    positions = [text.index(f"\n  {name} ") for name in
                 ("client", "mmc", "server", "game-versions", "loader-versions", "intermediary-generations", "help")]
    assert positions == sorted(positions)


@pytest.mark.parametrize("args", [["--version"], ["-V"]])
def test_version_on_stdout(args, home, workdir):
    result = run(args, home, workdir)
    assert (result.returncode, result.stdout, result.stderr) == (0, "veltane-installer 0.4.0\n", "")


@pytest.mark.parametrize("args,usage", [
    (["client", "--help"], "Usage: veltane-installer client"),
    (["help", "client"], "Usage: veltane-installer client"),
    (["help", "--client"], "Usage: veltane-installer client"),
    (["prism", "-h"], "Usage: veltane-installer mmc"),
    (["help", "prism"], "Usage: veltane-installer mmc"),
    (["server", "run", "--help"], "Usage: veltane-installer server run"),
    (["help", "server", "run"], "Usage: veltane-installer server run"),
    (["help", "minecraft-versions"], "Usage: veltane-installer game-versions"),
    (["--list-loader-versions", "--help"], "Usage: veltane-installer loader-versions"),
    # -h anywhere on a line asks for that subcommand's help, whatever else is wrong with the line
    (["client", "-m", "-h"], "Usage: veltane-installer client"),
    (["client", "--bogus", "--help"], "Usage: veltane-installer client"),
    (["--prism", "-z", "maybe", "-h"], "Usage: veltane-installer mmc"),
    (["server", "-m", "1.8.9", "run", "--args", "-h"], "Usage: veltane-installer server run"),
    (["loader-versions", "--loader-type", "forge", "-h"], "Usage: veltane-installer loader-versions"),
])
def test_subcommand_help_on_stdout(args, usage, home, workdir):
    result = run(args, home, workdir)
    assert (result.returncode, result.stderr) == (0, "")
    assert usage in result.stdout


def option_line(help_text, option):
    """The option's entry, its wrapped continuation lines joined to it."""
    lines = help_text.splitlines()
    start = next(index for index, line in enumerate(lines) if option in line)
    entry = lines[start]
    for line in lines[start + 1:]:
        if not line.startswith(" " * 10):
            break
        entry += " " + line.strip()
    return entry


def test_client_help_shows_resolved_directory_defaults_and_possible_values(home, workdir):
    text = run(["client", "--help"], home, workdir).stdout
    assert f"[default: {home}/.minecraft]" in option_line(text, "--dir <DIR>")
    profile = option_line(text, "--generate-profile <VALUE>")
    assert "-p, --generate-profile" in profile
    assert "[default: true]" in profile and "[possible values: true, false]" in profile
    loader = option_line(text, "--loader-type <TYPE>")
    assert "[default: fabric]" in loader and "[possible values: fabric, quilt]" in loader
    assert "[default: latest]" in option_line(text, "--loader-version <VERSION>")
    assert "-m, --minecraft-version <VERSION>" in text
    assert "--gen <GENERATION>" in text and "--generation" not in text
    assert "--exclude-wendle" in text


def test_client_default_follows_flatpak_location_only_without_standard_one(home, workdir):
    (home / FLATPAK).mkdir(parents=True)
    text = run(["client", "--help"], home, workdir).stdout
    assert f"[default: {home}/{FLATPAK}]" in option_line(text, "--dir <DIR>")
    (home / ".minecraft").mkdir()
    text = run(["client", "--help"], home, workdir).stdout
    assert f"[default: {home}/.minecraft]" in option_line(text, "--dir <DIR>")


def test_mmc_and_server_defaults_follow_working_directory(home, workdir):
    mmc = run(["mmc", "--help"], home, workdir).stdout
    assert f"[default: {workdir}]" in option_line(mmc, "--dir <DIR>")
    assert "[default: true]" in option_line(mmc, "--generate-zip")
    assert "[default: false]" in option_line(mmc, "--copy-profile-path")
    server = run(["server", "--help"], home, workdir).stdout
    assert f"[default: {workdir}/server]" in option_line(server, "--dir <DIR>")
    assert "--download-minecraft" in server and "--download-server" not in server


# --- accepted command lines reach the listing or the installation -------------------------------------

ACCEPTED = [
    ["client", "-m", "1.8.9"],
    ["--client", "-m", "1.8.9"],
    ["client", "-m", "1.8.9", "--loader-type", "Quilt", "--loader-version", "0.1.0", "-p", "false"],
    ["client", "--minecraft-version=1.8.9", "--dir", "somewhere", "--exclude-wendle"],
    ["client", "-m", "1.8.9", "--generation", "2"],
    ["client", "-m", "1.8.9", "--gen", "0"],
    ["client", "-m", "1.8.9", "--gen=4294967295"],
    ["mmc", "-m", "1.8.9", "-z", "false", "-c", "true"],
    ["prism", "-m", "1.8.9"],
    ["--mmc", "-m", "1.8.9"],
    ["--prism", "-m", "1.8.9"],
    ["server", "-m", "1.8.9"],
    ["--server", "-m", "1.8.9", "--download-minecraft"],
    ["server", "-m", "1.8.9", "--download-server"],
    ["server", "-m", "1.8.9", "--download"],
    ["server", "-m", "1.8.9", "run", "--java", "/usr/bin/java"],
    ["server", "-m", "1.8.9", "run", "--args=-Xmx2G"],
    ["server", "-m", "1.8.9", "run", "--args="],
    ["game-versions"],
    ["game-versions", "-s", "--show-historical", "--gen", "2"],
    ["minecraft-versions"],
    ["--list-game-versions"],
    ["--list-minecraft-versions"],
    ["loader-versions", "-b", "--loader-type", "QUILT"],
    ["--list-loader-versions"],
    ["intermediary-generations"],
    ["--intermediary-generations"],
    ["game-versions", "--json", "-s"],
    ["loader-versions", "--json"],
    ["intermediary-generations", "--json"],
]


@pytest.mark.parametrize("args", ACCEPTED, ids=" ".join)
def test_accepted_command_line_ends_in_one_error_line_with_status_1(args, home, workdir):
    result = run(args, home, workdir)
    assert result.returncode == 1, result.stderr
    lines = result.stdout.splitlines()
    assert len(lines) == 1 and lines[0].startswith(ERROR_PREFIX), result.stdout
    # Standard error is not a terminal here: no progress bar, no progress lines, no log records.
    assert result.stderr == ""


# --- usage errors ------------------------------------------------------------------------------------

USAGE_ERRORS = [
    ["--bogus"],
    ["bogus"],
    ["client", "-m", "1.8.9", "--bogus"],
    ["client", "-m"],
    ["client", "-m", "1.8.9", "--dir"],
    ["client", "-m", "1.8.9", "-m", "1.12.2"],
    ["client", "-m", "1.8.9", "--gen", "1", "--generation", "2"],
    ["client", "-m", "1.8.9", "--exclude-wendle", "--exclude-wendle"],
    ["server", "-m", "1.8.9", "--download", "--download-minecraft"],
    ["game-versions", "-s", "-s"],
    ["client"],
    ["mmc"],
    ["server"],
    ["server", "run"],
    ["client", "-m", "1.8.9", "--loader-type", "forge"],
    ["loader-versions", "--loader-type", "forge"],
    ["client", "-m", "1.8.9", "-p", "TRUE"],
    ["client", "-m", "1.8.9", "--generate-profile", "yes"],
    ["mmc", "-m", "1.8.9", "-z", "1"],
    ["client", "-m", "1.8.9", "--gen", "-1"],
    ["client", "-m", "1.8.9", "--gen=-1"],
    ["client", "-m", "1.8.9", "--gen", "4294967296"],
    ["game-versions", "--gen", "two"],
    ["server", "-m", "1.8.9", "run", "--args", "-Xmx2G"],
    ["server", "run", "-m", "1.8.9"],
    ["server", "-m", "1.8.9", "run", "--dir", "x"],
    ["client", "-m", "1.8.9", "server", "-m", "1.8.9"],
    ["client", "-V"],
    ["help", "bogus"],
]


@pytest.fixture
def listener():
    """A loopback port that counts the connections made to it."""
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen()
    server.settimeout(0.2)
    connections = []
    stop = threading.Event()

    def accept():
        while not stop.is_set():
            try:
                connection, _ = server.accept()
            except socket.timeout:
                continue
            connections.append(connection)
            connection.close()

    thread = threading.Thread(target=accept)
    thread.start()
    yield f"https://127.0.0.1:{server.getsockname()[1]}", connections
    stop.set()
    thread.join()
    server.close()


@pytest.mark.parametrize("args", USAGE_ERRORS, ids=" ".join)
def test_usage_error_on_stderr_with_status_2_before_any_network_access(args, home, workdir, listener):
    service, connections = listener
    result = run(args, home, workdir, service)
    assert result.returncode == 2, result.stdout + result.stderr
    assert result.stdout == ""
    assert "Usage: veltane-installer" in result.stderr
    assert connections == []


TIPS = [
    (["clinet", "-m", "1.8.9"], "did you mean 'client'?"),
    (["--sever", "-m", "1.8.9"], "did you mean '--server'?"),
    (["client", "-m", "1.8.9", "--dri", "x"], "did you mean '--dir'?"),
    (["game-versions", "--show-snapshot"], "did you mean '--show-snapshots'?"),
    (["help", "lodaer-versions"], "did you mean 'loader-versions'?"),
    (["server", "run", "-m", "1.8.9"], "'-m' is an option of 'server': write it before 'run'"),
    (["server", "-m", "1.8.9", "run", "--download"], "'--download-minecraft' is an option of 'server': "
                                                      "write it before 'run'"),
    (["xyzzy"], None),
    (["client", "-m", "1.8.9", "--loader"], None),  # --loader-type or --loader-version: no guess
]


@pytest.mark.parametrize("args, tip", TIPS, ids=[" ".join(args) for args, _ in TIPS])
def test_usage_error_adds_what_to_do_below_the_error_line(args, tip, home, workdir):
    result = run(args, home, workdir)
    assert result.returncode == 2
    lines = result.stderr.splitlines()
    assert lines[0].startswith("error: ") and "tip" not in lines[0]
    tips = [line.strip() for line in lines if line.strip().startswith("tip: ")]
    assert len(tips) == (1 if tip else 0), lines
    assert not tip or tips[0].startswith(f"tip: {tip}"), lines


SERVER_WORDS_TIP = ("'run' passes no words to the server: set its port and other settings in server.properties "
                    "in the server's folder, and Java options with --args")

# The parser's mistakes in the program's own words: (arguments, the error line after "error: ", the tip or
# None, a fragment of the usage line or None)
MESSAGES = [
    (["client", "--minecraft-verison", "1.8.9"], "unknown option '--minecraft-verison'",
     "did you mean '--minecraft-version'?", None),
    (["foo", "bar", "baz"], "unexpected arguments 'foo', 'bar' and 'baz'", None, None),
    (["client", "-m", "1.8.9", "extra", "words"], "unexpected arguments 'extra' and 'words'", None, None),
    (["client", "-m", "1.8.9", "--exclude-wendle", "--exclude-wendle"],
     "--exclude-wendle: given more than once; give it once", None, None),
    (["client", "-m", "1.8.9", "-m", "1.12.2"], "--minecraft-version: given more than once; give it once", None,
     None),
    (["client", "-m", "1.8.9", "-p"], "--generate-profile: the value is missing [possible values: true, false]",
     None, None),
    (["client", "-m"], "--minecraft-version: the value is missing: write it after the option, as in "
                       "'--minecraft-version VERSION'", None, None),
    (["completions"], "SHELL is required: bash, zsh or fish", None, "completions [OPTIONS] SHELL"),
    (["client", "-m", "1.8.9", "--gen", "-1"], "--gen: invalid value '-1': expected an integer from 0 to "
                                               "4294967295", None, None),
    (["game-versions", "--snapshots"], "unknown option '--snapshots'", "did you mean '--show-snapshots'?", None),
    # Words after "--" do not reach the server; CLI11 named them last-first and in its own words.
    (["server", "-m", "1.8.9", "run", "--", "--port", "25566"], "unknown option '--port'", SERVER_WORDS_TIP,
     "server run"),
    (["server", "-m", "1.8.9", "run", "--", "nogui", "extra"], "unexpected arguments 'nogui' and 'extra'",
     SERVER_WORDS_TIP, "server run"),
]


@pytest.mark.parametrize("args, message, tip, usage", MESSAGES, ids=[" ".join(case[0]) for case in MESSAGES])
def test_parser_mistakes_are_plain_sentences(args, message, tip, usage, home, workdir):
    result = run(args, home, workdir)
    assert result.returncode == 2, result
    lines = result.stderr.splitlines()
    assert lines[0] == f"error: {message}", lines
    tips = [line.strip() for line in lines if line.strip().startswith("tip: ")]
    assert tips == ([f"tip: {tip}"] if tip else []), lines
    if usage:
        assert any(usage in line for line in lines if line.startswith("Usage: ")), lines


def test_help_says_what_options_default_to_and_describes_flags_as_flags(home, workdir):
    def flat(args):
        result = run(args, home, workdir)
        assert result.returncode == 0, result
        return " ".join(result.stdout.split())

    assert "--gen <GENERATION> The Intermediary Generation (Brisel) [default: the service's stable generation]" \
        in flat(["client", "--help"])
    assert "searched on PATH when it names no folder [default: java]" in flat(["server", "run", "--help"])
    everything = flat(["--help-all"])
    assert "--download-minecraft Download the game's server jar" in everything
    assert "Whether to download" not in everything
    # Every summary ends the same way: without a full stop.
    top = flat(["--help"])
    for summary in ("List supported game versions", "List available loader versions", "Server installation"):
        assert summary in top and summary + "." not in top


# --- help wrapped to the terminal ----------------------------------------------------------------------

def help_shown(args, home, workdir, columns):
    """The help on a terminal `columns` wide, or on a pipe when columns is None."""
    if columns is None:
        return run(args, home, workdir).stdout
    shown = run_in_terminal(None, home, workdir, *args, env=environment(home), columns=columns,
                            stdout_on_terminal=True, keep_newlines=True, timeout=60)
    assert shown.returncode == 0, shown
    return shown.terminal.decode()


@pytest.mark.parametrize("args", [["--help"], ["loader-versions", "--help"], ["mmc", "--help"],
                                  ["server", "run", "-h"]],
                         ids=" ".join)
def test_help_wraps_to_the_terminal_width_and_to_80_columns_on_a_pipe(args, home):
    workdir = Path("/")  # a short default folder, which no width splits
    texts = {columns: help_shown(args, home, workdir, columns) for columns in (None, 72, 132)}
    for columns, text in texts.items():
        assert max(len(line) for line in text.splitlines()) <= (columns or 80), text
    # Only the layout differs.
    assert len({" ".join(text.split()) for text in texts.values()}) == 1
    assert texts[72] != texts[132]


# --- progress display on a terminal ------------------------------------------------------------------

def test_progress_bar_is_drawn_on_a_terminal_and_cleared_before_the_report(home, workdir):
    shown = run_in_terminal(None, home, workdir, "client", "-m", "1.8.9", env=environment(home), columns=40,
                            timeout=60)
    stdout, drawn = shown.stdout, shown.terminal

    assert shown.returncode == 1
    assert stdout.startswith(ERROR_PREFIX)
    # The bar at 0 %, two columns short of the 40-column terminal, then erased.
    assert b"\r\x1b[2K[\x1b[36m" + b"-" * 31 + b"\x1b[0m] [0%]" in drawn
    assert drawn.endswith(b"\r\x1b[2K")


# --- exit status: what scripts, service managers and container builds read back -----------------------

# (command line, fault on the emulator or None, status, what standard output holds). "{dir}" is a fresh
# folder; the launcher folder of the client gets a profiles file.
EXIT_STATUSES = [
    (["intermediary-generations"], None, 0, "listing"),
    (["intermediary-generations"], "/v3/versions/intermediary_generations", 1, "error"),
    (["game-versions"], "/mc-versions/version_manifest.json", 1, "error"),
    (["client", "-m", "1.8.9", "-d", "{dir}"], None, 0, "completion"),
    (["client", "-m", "1.8.9", "-d", "{dir}"], "/v3/versions/fabric-loader/1.8.9/*/profile/json", 1, "error"),
    (["client", "-m", "1.8.9", "-d", "{dir}/missing"], None, 1, "error"),
    (["server", "-m", "1.8.9", "-d", "{dir}"], None, 0, "completion"),
    (["server", "-m", "1.8.9", "-d", "{dir}"], "/v3/versions/fabric-loader/1.8.9/*/server/json", 1, "error"),
    (["mmc", "-m", "1.8.9", "-d", "{dir}"], "/v3/versions/libraries/1.8.9", 1, "error"),
    (["client", "-m", "1.8.9", "--bogus"], None, 2, "nothing"),
    ([], None, 2, "nothing"),
    (["--help"], None, 0, "help"),
    (["--version"], None, 0, "version"),
]


@pytest.mark.parametrize("args, fault, status, output", EXIT_STATUSES,
                         ids=[f"{' '.join(a) or 'bare'}-{'fault' if f else 'ok'}" for a, f, _, _ in EXIT_STATUSES])
def test_exit_status(run_installer, emulator, tmp_path, args, fault, status, output):
    target = tmp_path / "target"
    target.mkdir()
    (target / "launcher_profiles.json").write_text('{"profiles": {}}')
    if fault:
        emulator.add_fault(fault, status=500, body="unavailable")
    result = run_installer(*[a.replace("{dir}", str(target)) for a in args])
    assert result.returncode == status, result
    lines = result.stdout.splitlines()
    if output == "error":
        assert len(lines) == 1 and lines[0].startswith(ERROR_PREFIX), result
    elif output == "completion":
        assert lines[0] == "Installation complete!", result
    elif output == "listing":
        assert lines[0].startswith("Latest Generation: "), result
    elif output == "help":
        assert lines[0] == "Veltane Installer", result
    elif output == "version":
        assert lines == ["veltane-installer 0.4.0"], result
    else:
        assert lines == [] and "Usage: veltane-installer" in result.stderr, result
