"""The window among the rest of the desktop, under Xvfb: Yes after an installation hands the Standard Libraries
page to the desktop's browser (a stand-in registered in the desktop's own XDG folders) or says why it could
not; the close button (a window manager's WM_DELETE_WINDOW) ends the program, during an installation after
stopping it as Cancel does; the icon the package installs into the theme is the window's."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import REPO, binary, choose_and_install, game_folder, install_held_mid_way, temporary_files
from desktop import wait_until

sys.path.insert(0, str(REPO / "tests" / "fixtures"))
from window_icon import largest_difference, png_pixels, window_icons  # noqa: E402

STANDARD_LIBRARIES_PAGE = "https://modrinth.com/mod/veltane-standard-libraries"
APP_ID = "net.veltanemc.installer"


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
    texts = window.dialog_texts(dialog)
    assert "Could not open the Veltane Standard Libraries page: no web browser could be started" in texts
    # The address, to copy into a browser by hand.
    assert STANDARD_LIBRARIES_PAGE in texts
    window.press("OK", within=dialog)
    wait_until(lambda: window._dialog_accessible() is None, "the dialog gone", window.process)
    # Only our dialog: wx's own log window is kept quiet.
    assert list(desktop.window_titles(window.process.pid).values()) == ["Veltane Installer"]


def test_close_button_when_idle_ends_the_program(open_window, desktop):
    window = open_window()
    window.find("Install", "push button")
    desktop.close_window(main_x_window(desktop, window))
    assert window.process.wait(60) == 0


def test_close_button_while_the_lists_load_ends_the_program(open_window, desktop, emulator):
    emulator.add_fault("/mc-versions/version_manifest.json", "stall")
    window = open_window()
    wait_until(lambda: emulator.requests("/mc-versions/version_manifest.json"), "the held request", window.process)
    desktop.close_window(main_x_window(desktop, window))
    # The person quit: no interruption to report.
    assert window.process.wait(60) == 0


def test_without_a_display_the_program_says_so_in_the_users_language(desktop, tmp_path):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    ended = subprocess.run([str(binary("VELTANE_INSTALLER_GUI", "veltane-installer-gui"))],
                           env={**env, "VELTANE_LANG": "de"}, cwd=tmp_path, capture_output=True, text=True,
                           timeout=60)
    assert ended.returncode == 1
    assert ended.stderr == ("Das Fenster des Installers kann nicht geöffnet werden: Es wurde keine Anzeige gefunden. "
                            "Starten Sie ihn in einer Desktop-Sitzung oder verwenden Sie das Kommandozeilenprogramm "
                            "veltane-installer.\n")


def test_the_desktop_entry_names_the_windows_class(open_window, desktop):
    window = open_window()
    found = subprocess.run(["xprop", "-id", str(main_x_window(desktop, window)), "WM_CLASS"],
                           env={**os.environ, **desktop.env}, capture_output=True, text=True, timeout=60).stdout
    instance, window_class = (part.strip().strip('"') for part in found.split("=", 1)[1].split(","))
    entry = (REPO / "packaging" / "linux" / f"{APP_ID}.desktop").read_text()
    assert f"\nStartupWMClass={window_class}\n" in entry, found
    # Both parts are the entry's own name, which on Wayland is the application's id.
    assert instance == window_class == APP_ID


def test_open_folder_in_the_summary_shows_the_installation(open_window, desktop, tmp_path):
    # A stand-in file manager, the desktop's handler for folders (in its own XDG folders).
    record = tmp_path / "shown.txt"
    program = tmp_path / "files"
    program.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n')
    program.chmod(0o755)
    entry = Path(desktop.env["XDG_DATA_HOME"]) / "applications" / "veltane-test-files.desktop"
    entry.parent.mkdir(parents=True, exist_ok=True)
    entry.write_text(f"[Desktop Entry]\nType=Application\nName=Test files\nExec={program} %u\n"
                     "MimeType=inode/directory;\n")
    defaults = Path(desktop.env["XDG_CONFIG_HOME"]) / "mimeapps.list"
    defaults.parent.mkdir(parents=True, exist_ok=True)
    defaults.write_text("[Default Applications]\ninode/directory=veltane-test-files.desktop\n")
    try:
        window = open_window()
        folder = tmp_path / "server"
        choose_and_install(window, "Server", "1.8.9", "Fabric Loader", folder)
        _, dialog = window.dialog("Installation successful")
        window.press("Open folder", within=dialog)
        wait_until(lambda: record.is_file() and record.read_text().endswith("\n"), "the folder shown", window.process)
        assert record.read_text().strip() in (str(folder), folder.as_uri())
        # The summary stays for its other answers.
        _, dialog = window.dialog("Installation successful")
        window.press("No", within=dialog)
        wait_until(lambda: window._dialog_accessible() is None, "the dialog gone", window.process)
    finally:
        entry.unlink()
        defaults.unlink()


def test_close_button_during_an_installation_stops_it_as_cancel_does(open_window, desktop, emulator, tmp_path):
    folder = tmp_path / "server"
    window, _ = install_held_mid_way(open_window, emulator, folder)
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
