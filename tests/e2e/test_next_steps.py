"""What a player reads at the end of a run: after the completion lines, one line in their language saying
where the result is and what to do next; and the checks made before anything is written, whose errors name
the path and the real cause."""

from __future__ import annotations

import json
import os
import shutil
import subprocess

import pytest

ERROR = "Error while running Veltane Installer CLI: "
COMPLETION_LINES = 4
PROFILE = "Veltane Gen2 Fabric 1.8.9"
LOADER_ENTRY = "fabric-loader-0.17.0-beta.2-1.8.9"


def game_folder(tmp_path):
    folder = tmp_path / "game"
    folder.mkdir()
    (folder / "launcher_profiles.json").write_text(json.dumps({"profiles": {}}))
    return folder


# (name, arguments after the subcommand's folder, language, the next-step line; {folder} is the real folder)
NEXT_STEPS = [
    ("client", ["client", "-m", "1.8.9"], "en",
     f'Next: start the Minecraft launcher and choose the profile "{PROFILE}".'),
    ("client_without_profile", ["client", "-m", "1.8.9", "-p", "false"], "en",
     f'Next: in the Minecraft launcher, create an installation with the version "{LOADER_ENTRY}".'),
    ("client_german", ["client", "-m", "1.8.9"], "de",
     f"Als Nächstes: Starte den Minecraft-Launcher und wähle das Profil „{PROFILE}“."),
    ("instance_zip", ["mmc", "-m", "1.8.9"], "en",
     f"Next: in PrismLauncher or MultiMC, choose Add Instance, then Import, and select {{folder}}/{PROFILE}.zip."),
    ("instance_folder", ["mmc", "-m", "1.8.9", "-z", "false"], "en",
     f"Next: move the folder {{folder}}/{PROFILE} into your launcher's instances folder, then restart the "
     "launcher."),
    # The game's EULA is the admin's to accept: the line says where, never accepts it.
    ("server_with_game_jar", ["server", "-m", "1.8.9", "--download-minecraft"], "en",
     'Next: start the server with "java -jar fabric-server-launch.jar nogui" in {folder}. On its first start '
     "the server writes eula.txt in {folder} and stops: read the Minecraft EULA and, if you accept it, set "
     "eula=true in that file yourself."),
    ("server_german", ["server", "-m", "1.8.9", "--download-minecraft"], "de",
     "Als Nächstes: Starte den Server mit „java -jar fabric-server-launch.jar nogui“ in {folder}. Beim ersten "
     "Start schreibt der Server eula.txt nach {folder} und hält an: Lies die Minecraft-EULA und setze dort selbst "
     "eula=true, wenn du sie akzeptierst."),
    ("server_without_game_jar", ["server", "-m", "1.8.9", "--loader-type", "quilt"], "en",
     "The game's server jar is not in {folder} yet: run the installation again with --download-minecraft, or "
     "put the Minecraft 1.8.9 server jar there as server.jar. Then start the server with "
     '"java -jar quilt-server-launch.jar nogui" in that folder.'),
]


@pytest.mark.parametrize("args, language, expected", [case[1:] for case in NEXT_STEPS],
                         ids=[case[0] for case in NEXT_STEPS])
def test_one_next_step_line_follows_the_completion_lines(run_installer, tmp_path, args, language, expected):
    folder = game_folder(tmp_path) if args[0] == "client" else tmp_path / "out"
    result = run_installer(*args, "-d", folder, env={"VELTANE_LANG": language})
    assert result.returncode == 0, result
    lines = result.stdout.splitlines()
    assert len(lines) == COMPLETION_LINES + 1 and lines[0] == "Installation complete!", result.stdout
    assert lines[-1] == expected.format(folder=os.path.realpath(folder))


def test_the_eula_step_is_left_out_once_the_admin_has_accepted_it(run_installer, tmp_path):
    folder = tmp_path / "out"
    folder.mkdir()
    (folder / "eula.txt").write_text("#By changing the setting below to TRUE you are indicating your agreement\n"
                                     "eula=true\n")
    result = run_installer("server", "-m", "1.8.9", "--download-minecraft", "-d", folder)
    assert result.returncode == 0, result
    assert result.stdout.splitlines()[-1] == (
        f'Next: start the server with "java -jar fabric-server-launch.jar nogui" in {os.path.realpath(folder)}.')
    assert (folder / "eula.txt").read_text().endswith("eula=true\n")


def test_the_server_started_as_the_next_step_says_runs_once_the_game_jar_is_there(run_installer, tmp_path):
    """The line for a server without the game's jar is true: with the jar put in place, the named archive
    starts the game (here the emulator's stand-in server, which prints and exits)."""
    java = shutil.which("java")
    if java is None:
        pytest.skip("no Java")
    server = tmp_path / "server"
    assert run_installer("server", "-m", "1.8.9", "-d", server).returncode == 0
    assert run_installer("server", "-m", "1.8.9", "-d", tmp_path / "with-jar",
                         "--download-minecraft").returncode == 0
    shutil.copy(tmp_path / "with-jar" / "server.jar", server / "server.jar")
    started = subprocess.run([java, "-jar", "fabric-server-launch.jar", "nogui"], cwd=server, capture_output=True,
                             text=True, timeout=300, env={**os.environ, "NO_COLOR": "1"})
    assert started.returncode == 0 and "Exception" not in started.stdout + started.stderr, started


# (name, arguments, set-up of tmp_path, environment, the error line after the prefix, files that must not exist)
CHECKS = [
    ("client_without_profiles_file", ["client", "-m", "1.8.9", "-d", "{tmp}/game"],
     lambda tmp: (tmp / "game").mkdir(), {},
     "Could not find a launcher_profiles json! {tmp}/game/launcher_profiles.json is missing: start the Minecraft "
     "launcher once (it creates that file), or pass -p false to install without a launcher profile.",
     ["game/versions", "game/.veltane-installer.lock"]),
    ("instance_in_proc", ["mmc", "-m", "1.8.9", "-d", "/proc"], lambda tmp: None, {},
     "/proc: no file can be created in this folder: its file system takes no new files (as /proc does); "
     "choose another folder", []),
    ("client_in_proc", ["client", "-m", "1.8.9", "-p", "false", "-d", "/proc"], lambda tmp: None, {},
     "/proc: no file can be created in this folder: its file system takes no new files (as /proc does); "
     "choose another folder", []),
    ("server_in_proc", ["server", "-m", "1.8.9", "-d", "/proc"], lambda tmp: None, {},
     "/proc: no file can be created in this folder: its file system takes no new files (as /proc does); "
     "choose another folder", []),
    ("server_run_without_java", ["server", "-m", "1.8.9", "-d", "{tmp}/server", "run"], lambda tmp: None,
     {"PATH": "{tmp}/empty"},
     'Java was not found: there is no "java" on the PATH. Install a Java runtime (on Debian and Ubuntu: sudo apt '
     'install default-jre-headless), or give its java with --java.', []),
    ("clipboard_without_display", ["mmc", "-m", "1.8.9", "-c", "true", "-d", "{tmp}/out"], lambda tmp: None,
     {"DISPLAY": "", "WAYLAND_DISPLAY": ""},
     "Failed to copy profile path: there is no display to reach a clipboard on (neither WAYLAND_DISPLAY nor "
     "DISPLAY is set)", []),
    ("clipboard_without_a_tool", ["mmc", "-m", "1.8.9", "-c", "true", "-d", "{tmp}/out"], lambda tmp: None,
     {"DISPLAY": ":99", "WAYLAND_DISPLAY": "", "PATH": "{tmp}/empty"},
     "Failed to copy profile path: no clipboard tool is installed (wl-clipboard, xclip or xsel)", []),
]


@pytest.mark.parametrize("args, setup, env, expected, absent", [case[1:] for case in CHECKS],
                         ids=[case[0] for case in CHECKS])
def test_errors_name_the_path_and_the_real_cause(run_installer, tmp_path, args, setup, env, expected, absent):
    setup(tmp_path)
    (tmp_path / "empty").mkdir()
    tmp = str(tmp_path)
    result = run_installer(*(a.replace("{tmp}", tmp) for a in args),
                           env={k: v.replace("{tmp}", tmp) for k, v in env.items()})
    assert result.returncode == 1, result
    lines = result.stdout.splitlines()
    assert len(lines) == 1 and lines[0].startswith(ERROR), result.stdout
    # Whatever the folder's own hint adds after the cause (it depends on who runs the test) may follow.
    assert lines[0][len(ERROR):].startswith(expected.replace("{tmp}", tmp)), lines[0]
    for name in absent:
        assert not (tmp_path / name).exists(), name
