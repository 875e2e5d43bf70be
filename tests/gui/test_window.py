"""The window program driven as a person drives it, under Xvfb through AT-SPI (and the keyboard for buttons
that open a modal dialog), against the service emulator: its installations write what the command line
writes for the same choice; a service fault shows the command line's error text; Cancel and closing stop
an installation as Ctrl-C does; no service at start offers "Try again"; the language list relabels it."""

from __future__ import annotations

import re
import signal

import pytest

from conftest import (LOADER_IDS, assert_same_files, choose_and_install, files_below, game_folder, install_held_mid_way,
                      temporary_files)
from desktop import wait_until

CLI_ERROR = "Error while running Veltane Installer CLI: "


STANDARD_LIBRARIES_PAGE = "https://modrinth.com/mod/veltane-standard-libraries"


def answer_success(window) -> str:
    """Answers No to the summary after an installation; returns its text."""
    title, dialog = window.dialog("Installation successful")
    assert title == "Installation successful"
    summary = "\n".join(window.dialog_texts(dialog))
    assert " is installed in " in summary and STANDARD_LIBRARIES_PAGE in summary, summary
    assert window.find_now("Open folder", "push button", within=dialog) is not None
    window.press("No", within=dialog)
    wait_until(lambda: window._dialog_accessible() is None, "the dialog gone", window.process)
    return summary


def status_line(window) -> str:
    """The text below the progress bar: the last label of the window."""
    return window.labels()[-1]


# Each case: the window's choices, the command line's arguments for the same, and the folder each writes.
CASES = {
    "client": dict(mode="Client", version="1.8.9", loader="Quilt Loader", command="client",
                   location=lambda root: game_folder(root)),
    "client-gen3": dict(mode="Client", version="1.14.4", loader="Fabric Loader", command="client",
                        generation="3", location=lambda root: game_folder(root)),
    "instance-zip": dict(mode="MultiMC/Prism", version="1.8.9", loader="Fabric Loader", command="mmc",
                         location=lambda root: root / "instances"),
    "instance-folder": dict(mode="MultiMC/Prism", version="1.12.2", loader="Quilt Loader", command="mmc",
                            checks={"Generate instance zip": False}, cli=["--generate-zip", "false"],
                            location=lambda root: root / "instances"),
    "server": dict(mode="Server", version="1.8.9", loader="Fabric Loader", command="server",
                   checks={"Download Minecraft server jar": True, "Include Wendle": False},
                   cli=["--download-minecraft", "--exclude-wendle"], location=lambda root: root / "server"),
}


@pytest.mark.parametrize("case", CASES.values(), ids=CASES.keys())
def test_installation_writes_what_the_command_line_writes(open_window, run_cli, tmp_path, case):
    window = open_window()
    window_folder = case["location"](tmp_path / "window")
    loader_version = choose_and_install(window, case["mode"], case["version"], case["loader"], window_folder,
                                        case.get("generation"), case.get("checks"))
    summary = answer_success(window)
    # What was installed where, and the command line's next step for the same installation.
    assert f"{case['loader']} {loader_version} for Minecraft {case['version']} is installed in {window_folder}." \
        in summary

    cli_folder = case["location"](tmp_path / "cli")
    args = [case["command"], "-m", case["version"], "--loader-type", LOADER_IDS[case["loader"]],
            "--loader-version", loader_version, "-d", cli_folder, *case.get("cli", [])]
    if "generation" in case:
        args += ["--gen", case["generation"]]
    cli = run_cli(*args)
    assert cli.returncode == 0, cli.stdout + cli.stderr
    next_step = next(line for line in cli.stdout.splitlines() if line.startswith("Next: "))
    assert next_step.replace(str(cli_folder), str(window_folder)) in summary
    assert files_below(window_folder), "the window wrote nothing"
    assert_same_files(window_folder, cli_folder)


def test_defaults_are_the_command_lines(open_window, home, tmp_path):
    window = open_window()
    assert window.text("Install location", "text") == str(home / ".minecraft")
    window.click("MultiMC/Prism", "radio button")
    assert window.text("Output location", "text") == str(tmp_path)
    window.click("Server", "radio button")
    assert window.text("Install location", "text") == str(tmp_path / "server")
    # Newest release, newest stable loader, the stable generation.
    wait_until(lambda: window.selected("Intermediary generation"), "the generations", window.process)
    assert window.selected("Intermediary generation") == "2"
    assert window.selected("Minecraft version") == window.items("Minecraft version")[0] == "1.13.2"
    stable = window.selected("Loader version")
    assert "-" not in stable
    window.set_checked("Show loader betas", True)
    assert window.selected("Loader version") == stable
    assert "-" in window.items("Loader version")[0]
    window.set_checked("Show snapshots", True)
    assert "18w50a" not in window.items("Minecraft version")  # a snapshot only generation 3 supports
    window.choose("Intermediary generation", "3")
    window.choose("Minecraft version", "18w50a")


@pytest.mark.parametrize("fault_path, mode", [
    ("/v3/versions/fabric-loader/1.8.9/*/profile/json", "Client"),
    ("/v3/versions/fabric-loader/1.8.9/*/server/json", "Server"),
], ids=["client-profile-json", "server-launch-json"])
def test_service_fault_shows_the_command_lines_error(open_window, run_cli, emulator, tmp_path, fault_path, mode):
    emulator.add_fault(fault_path, status=500)
    window = open_window()
    make = game_folder if mode == "Client" else (lambda root: root / "server")
    window_folder = make(tmp_path / "window")
    loader_version = choose_and_install(window, mode, "1.8.9", "Fabric Loader", window_folder)
    title, dialog = window.dialog("Failed to install")
    texts = [text for text in window.dialog_texts(dialog) if text]

    cli_folder = make(tmp_path / "cli")
    cli = run_cli(mode.lower(), "-m", "1.8.9", "--loader-version", loader_version, "-d", cli_folder)
    assert cli.returncode == 1
    assert cli.stdout.startswith(CLI_ERROR)
    assert texts[0] == "Installation failed: " + cli.stdout[len(CLI_ERROR):].rstrip("\n")
    window.press("OK", within=dialog)
    wait_until(lambda: window._dialog_accessible() is None, "the dialog gone", window.process)
    assert_same_files(window_folder, cli_folder)
    # The window stays usable.
    assert window.enabled("Install")


def test_cancel_stops_the_installation_and_the_next_one_completes(open_window, run_cli, emulator, tmp_path):
    # A library download held half-way: the installation is mid-way, with a temporary file.
    folder = tmp_path / "window" / "server"
    window, loader_version = install_held_mid_way(open_window, emulator, folder)
    assert not window.enabled("Install")
    window.click("Cancel")
    wait_until(lambda: status_line(window) == "Installation interrupted.", "the interrupted line", window.process)
    assert temporary_files(folder) == []
    assert window.enabled("Install") and not window.enabled("Cancel")

    # Nothing is left that stops the next installation, in the same window.
    emulator.clear_faults()
    window.press("Install")
    answer_success(window)
    cli_folder = tmp_path / "cli" / "server"
    assert run_cli("server", "-m", "1.8.9", "--loader-version", loader_version, "-d", cli_folder).returncode == 0
    assert_same_files(folder, cli_folder)


def test_sigterm_during_an_installation_ends_it_as_on_the_command_line(open_window, emulator, tmp_path):
    folder = tmp_path / "server"
    window, _ = install_held_mid_way(open_window, emulator, folder)
    window.process.send_signal(signal.SIGTERM)
    assert window.process.wait(60) == 128 + signal.SIGTERM
    assert temporary_files(folder) == []


def test_no_service_at_start_offers_to_try_again(open_window, emulator):
    emulator.add_fault("/mc-versions/version_manifest.json", status=503)
    window = open_window()
    wait_until(lambda: status_line(window).startswith("Could not load the list of Minecraft versions"),
               "the no-versions error", window.process)
    assert window.items("Minecraft version") == []
    assert not window.enabled("Install")

    emulator.clear_faults()
    window.click("Try again")
    wait_until(lambda: "1.8.9" in window.items("Minecraft version"), "the versions", window.process)
    wait_until(lambda: window.enabled("Install"), "Install enabled", window.process)
    assert window.find_now("Try again", "push button") is None
    assert status_line(window) == ""


def test_language_list_relabels_the_window(open_window, desktop):
    window = open_window()
    assert list(desktop.window_titles(window.process.pid).values()) == ["Veltane Installer"]
    window.choose("Language", "Deutsch")
    window.find("Installieren", "push button")
    window.find("Abbrechen", "push button")
    # Every control is named by its label, the lists too.
    window.find("Minecraft-Version", "combo box")
    assert "Minecraft-Version" in window.labels()
    assert window.find_now("Install", "push button") is None
    wait_until(lambda: list(desktop.window_titles(window.process.pid).values()) == ["Veltane-Installer"],
               "the German title", window.process)
    window.choose("Sprache", "English")
    window.find("Install", "push button")
    window.find("Minecraft version", "combo box")


@pytest.mark.parametrize("variable", ["LANG", "VELTANE_LANG"])
def test_language_comes_from_the_environment_without_an_installed_locale(open_window, desktop, variable):
    # zh_CN.UTF-8 is not generated on the test machine: the window speaks Chinese all the same, and shows
    # no warning.
    window = open_window(env={variable: "zh_CN.UTF-8" if variable == "LANG" else "zh-CN"})
    window.find("安装", "push button")
    assert window.selected("语言") == "简体中文"
    assert list(desktop.window_titles(window.process.pid).values()) == ["Veltane 安装器"]


def test_pick_location_opens_the_folder_dialog(open_window, desktop, home):
    window = open_window()
    window.press("Pick location...")
    # The standard folder dialog, titled with the field's label.
    title, dialog = window.dialog("Install location")
    window.click("Cancel", within=dialog)
    wait_until(lambda: title not in desktop.window_titles(window.process.pid).values(), "the dialog closed",
               window.process)
    assert window.text("Install location", "text") == str(home / ".minecraft")



def test_lists_say_they_are_loading(open_window, emulator):
    emulator.add_fault("/mc-versions/version_manifest.json", "stall")
    window = open_window()
    wait_until(lambda: status_line(window) == "Loading versions…", "the loading line", window.process)
    assert not window.enabled("Install")


def test_a_failed_loader_list_says_why_and_the_other_loader_stays_usable(open_window, emulator):
    emulator.add_fault("/v3/versions/*quilt-loader", status=500)
    window = open_window()
    window.choose("Loader", "Fabric Loader")
    wait_until(lambda: window.enabled("Install"), "Fabric installable", window.process)
    assert status_line(window) == ""
    window.choose("Loader", "Quilt Loader")
    wait_until(lambda: status_line(window).startswith("The versions of Quilt Loader could not be loaded: "),
               "the Quilt error", window.process)
    assert "500" in status_line(window)
    assert window.items("Loader version") == [] and not window.enabled("Install")

    emulator.clear_faults()
    window.click("Try again")
    wait_until(lambda: window.selected("Loader version"), "the Quilt versions", window.process)
    wait_until(lambda: status_line(window) == "", "the error gone", window.process)
    assert window.find_now("Try again", "push button") is None
    assert window.enabled("Install")


def test_a_new_choice_after_an_installation_clears_its_progress(open_window, tmp_path):
    window = open_window()
    choose_and_install(window, "Server", "1.8.9", "Fabric Loader", tmp_path / "server")
    answer_success(window)
    assert status_line(window) != ""
    window.click("Client", "radio button")
    wait_until(lambda: status_line(window) == "", "the old progress gone", window.process)


def test_a_long_list_of_versions_stays_usable(open_window, emulator):
    # 20,000 more game versions than the world has: the list holds a part, the search finds any.
    emulator.set_extra_versions(20000)
    window = open_window()
    wait_until(lambda: window.items("Minecraft version"), "the game versions", window.process)
    assert window.items("Minecraft version")[0] == "1.13.2"
    note = wait_until(lambda: next((t for t in window.labels() if " shown: search for the others" in t), None),
                      "the note on the shown versions", window.process)
    assert re.fullmatch(r"250 of 200\d\d shown: search for the others", note), note
    window.type_into("Search available versions", "0.19.999-extra")
    wait_until(lambda: window.items("Minecraft version") == ["0.19.999-extra"], "the one match", window.process)
    window.type_into("Search available versions", "1.8.9")
    wait_until(lambda: window.selected("Minecraft version") == "1.8.9", "1.8.9 chosen", window.process)
    wait_until(lambda: window.enabled("Install"), "Install enabled", window.process)
    # The window answers throughout: the language list relabels it at once.
    window.choose("Language", "Deutsch")
    window.find("Installieren", "push button")
