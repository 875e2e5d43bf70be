"""The window program driven as a person drives it, under Xvfb through AT-SPI (and the keyboard for buttons
that open a modal dialog), against the service emulator: its installations write what the command line
writes for the same choice; a service fault shows the command line's error text; Cancel and closing stop
an installation as Ctrl-C does; no service at start offers "Try again"; the language list relabels it."""

from __future__ import annotations

import os
import shutil
import signal
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import REPO, assert_same_files, binary, files_below, game_folder
from desktop import wait_until

sys.path.insert(0, str(REPO / "tests" / "fixtures"))
from window_icon import largest_difference, png_pixels, window_icons  # noqa: E402

CLI_ERROR = "Error while running Veltane Installer CLI: "
LOADER_IDS = {"Fabric Loader": "fabric", "Quilt Loader": "quilt"}
STANDARD_LIBRARIES_PAGE = "https://modrinth.com/mod/veltane-standard-libraries"
APP_ID = "net.veltanemc.installer"


def choose_and_install(window, mode: str, version: str, loader: str, location, generation: str | None = None,
                       checks: dict[str, bool] | None = None) -> str:
    """Sets the window up for one installation and presses Install; returns the loader version it chose
    (the newest stable one, the window's default)."""
    window.click(mode, "radio button")
    if generation is not None:
        window.choose("Intermediary generation", generation)
    window.choose("Minecraft version", version)
    window.choose("Loader", loader)
    loader_version = wait_until(lambda: window.selected("Loader version"), "a loader version", window.process)
    label = "Output location" if mode == "MultiMC/Prism" else "Install location"
    window.type_into(label, str(location))
    for name, value in (checks or {}).items():
        window.set_checked(name, value)
    wait_until(lambda: window.enabled("Install"), "Install enabled", window.process)
    window.press("Install")
    return loader_version


def answer_success(window) -> None:
    title, dialog = window.dialog("Installation successful")
    assert title == "Installation successful"
    assert any(text.startswith("Veltane has been successfully installed.") for text in window.dialog_texts(dialog))
    window.press("No", within=dialog)
    wait_until(lambda: window._dialog_accessible() is None, "the dialog gone", window.process)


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
    answer_success(window)

    cli_folder = case["location"](tmp_path / "cli")
    args = [case["command"], "-m", case["version"], "--loader-type", LOADER_IDS[case["loader"]],
            "--loader-version", loader_version, "-d", cli_folder, *case.get("cli", [])]
    if "generation" in case:
        args += ["--gen", case["generation"]]
    cli = run_cli(*args)
    assert cli.returncode == 0, cli.stdout + cli.stderr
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


def temporary_files(root):
    return [p for p in root.rglob(".*") if p.name.endswith((".part", ".tmp"))]


def test_cancel_stops_the_installation_and_the_next_one_completes(open_window, run_cli, emulator, tmp_path):
    # A library download held half-way: the installation is mid-way, with a temporary file.
    stalled = "/mirror/fabricmc/net/fabricmc/fabric-loader/*.jar"
    emulator.add_fault(stalled, "stall")
    window = open_window()
    folder = tmp_path / "window" / "server"
    loader_version = choose_and_install(window, "Server", "1.8.9", "Fabric Loader", folder)
    wait_until(lambda: any(e.get("fault") == "stall" for e in emulator.requests(stalled)), "the stalled request",
               window.process)
    wait_until(lambda: temporary_files(folder), "a temporary file", window.process)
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
    stalled = "/mirror/fabricmc/net/fabricmc/fabric-loader/*.jar"
    emulator.add_fault(stalled, "stall")
    window = open_window()
    folder = tmp_path / "server"
    choose_and_install(window, "Server", "1.8.9", "Fabric Loader", folder)
    wait_until(lambda: temporary_files(folder), "a temporary file", window.process)
    window.process.send_signal(signal.SIGTERM)
    assert window.process.wait(60) == 128 + signal.SIGTERM
    assert temporary_files(folder) == []


def test_no_service_at_start_offers_to_try_again(open_window, emulator):
    emulator.add_fault("/mc-versions/version_manifest.json", status=503)
    window = open_window()
    wait_until(lambda: status_line(window).startswith("No Minecraft versions are available"),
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


def main_x_window(desktop, window, title: str = "Veltane Installer") -> int:
    return wait_until(lambda: next((w for w, t in desktop.window_titles(window.process.pid).items() if t == title),
                                   None), "the main window", window.process)


@pytest.fixture
def browser(desktop, tmp_path):
    """A stand-in web browser, the desktop's handler for web addresses (in its own XDG folders): it writes
    each address it is given to a file, which this returns."""
    record = tmp_path / "opened.txt"
    program = tmp_path / "browser"
    program.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n')
    program.chmod(0o755)
    entry = Path(desktop.env["XDG_DATA_HOME"]) / "applications" / "veltane-test-browser.desktop"
    entry.parent.mkdir(parents=True, exist_ok=True)
    entry.write_text(f"[Desktop Entry]\nType=Application\nName=Test browser\nExec={program} %u\n"
                     "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
    defaults = Path(desktop.env["XDG_CONFIG_HOME"]) / "mimeapps.list"
    defaults.parent.mkdir(parents=True, exist_ok=True)
    defaults.write_text("[Default Applications]\nx-scheme-handler/https=veltane-test-browser.desktop\n")
    yield record
    entry.unlink()
    defaults.unlink()


def install_and_answer_yes(window, tmp_path):
    choose_and_install(window, "Client", "1.8.9", "Fabric Loader", game_folder(tmp_path / "window"))
    _, dialog = window.dialog("Installation successful")
    window.press("Yes", within=dialog)


def test_yes_after_an_installation_opens_the_standard_libraries_page(open_window, browser, tmp_path):
    window = open_window()
    install_and_answer_yes(window, tmp_path)
    wait_until(lambda: browser.is_file() and browser.read_text().endswith("\n"), "the page opened", window.process)
    assert browser.read_text() == STANDARD_LIBRARIES_PAGE + "\n"
    wait_until(lambda: window._dialog_accessible() is None, "the dialog gone", window.process)
    assert window.enabled("Install")


def test_yes_without_a_browser_says_the_page_could_not_be_opened(open_window, desktop, tmp_path):
    # No program handles web addresses: none registered (the desktop's own folders are empty, and the
    # machine's must be too), and no xdg-open on the PATH.
    handlers = subprocess.run(["gio", "mime", "x-scheme-handler/https"], env={**os.environ, **desktop.env},
                              capture_output=True, text=True).stdout
    if "Registered applications" in handlers or "Default application" in handlers:
        pytest.skip(f"this machine has a web browser registered: {handlers}")
    empty = tmp_path / "bin"
    empty.mkdir()
    window = open_window(env={"PATH": str(empty)})
    install_and_answer_yes(window, tmp_path)
    title, dialog = window.dialog("Failed to open Modrinth")
    assert title == "Failed to open Modrinth"
    assert "Could not open the Veltane Standard Libraries page: no web browser could be started" in \
        window.dialog_texts(dialog)
    window.press("OK", within=dialog)
    wait_until(lambda: window._dialog_accessible() is None, "the dialog gone", window.process)
    # Only our dialog: wx's own log window is kept quiet.
    assert list(desktop.window_titles(window.process.pid).values()) == ["Veltane Installer"]


def test_close_button_when_idle_ends_the_program(open_window, desktop):
    window = open_window()
    window.find("Install", "push button")
    desktop.close_window(main_x_window(desktop, window))
    assert window.process.wait(60) == 0


def test_close_button_during_an_installation_stops_it_as_cancel_does(open_window, desktop, emulator, tmp_path):
    stalled = "/mirror/fabricmc/net/fabricmc/fabric-loader/*.jar"
    emulator.add_fault(stalled, "stall")
    window = open_window()
    folder = tmp_path / "server"
    choose_and_install(window, "Server", "1.8.9", "Fabric Loader", folder)
    wait_until(lambda: temporary_files(folder), "a temporary file", window.process)
    desktop.close_window(main_x_window(desktop, window))
    # Closing is the person's way to quit, here as when idle; the installation unwound first.
    assert window.process.wait(60) == 0
    assert temporary_files(folder) == []


def test_window_shows_the_icon_the_package_installs(open_window, desktop):
    # The hicolor icons as the package installs them, in the desktop's own data folder.
    built = binary("VELTANE_INSTALLER_GUI", "veltane-installer-gui").parent / "gui-package" / "icons"
    theme = Path(desktop.env["XDG_DATA_HOME"]) / "icons" / "hicolor"
    sizes = sorted(int(p.name) for p in built.iterdir())
    for size in sizes:
        target = theme / f"{size}x{size}" / "apps"
        target.mkdir(parents=True)
        shutil.copy(built / str(size) / f"{APP_ID}.png", target)
    try:
        window = open_window()
        icons = window_icons(main_x_window(desktop, window), {**os.environ, **desktop.env})
    finally:
        shutil.rmtree(theme)
    assert sorted(icons) == sizes
    for size in sizes:
        assert largest_difference(icons[size], png_pixels(built / str(size) / f"{APP_ID}.png")) == 0, size
