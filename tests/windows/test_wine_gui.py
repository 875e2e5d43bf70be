"""The Windows window program under Wine against the emulator, used from the keyboard as a person would:
it opens with the lists filled from the services, and a client installation chosen and started with keys
writes the files the Linux command line writes for the same choice."""

from __future__ import annotations

from conftest import windows_path
from test_wine import assert_same_files, game_folder
from wine_window import lists_filled

GAME_VERSION = "1.8.9"


def listing(run_linux, *args) -> list[str]:
    result = run_linux(*args)
    assert result.returncode == 0, result
    return result.stdout.split()


def test_window_opens_with_what_the_services_offer(start_window, run_linux):
    window = start_window()
    shown = window.main_window(lists_filled, "window with filled lists")
    assert shown.text == "Veltane Installer" and shown.button("Install").enabled
    # The language list names each language in itself; English is the default here (LANG=C.UTF-8).
    language = shown.after_label("Language")
    assert language.selected_text == "English" and "简体中文" in language.items, language
    assert shown.after_label("Minecraft version").items == listing(run_linux, "game-versions")
    assert shown.after_label("Loader").items == ["Fabric Loader", "Quilt Loader"]
    assert shown.after_label("Intermediary generation").selected_text == "2"  # the service's stable one
    assert [c.text for c in shown.controls if c.kind == "Button"][:3] == ["Client", "MultiMC/Prism", "Server"]


def test_client_install_by_keyboard_writes_what_the_command_line_writes(start_window, run_linux, tmp_path):
    linux_folder = game_folder(tmp_path / "linux")
    windows_folder = game_folder(tmp_path / "windows")
    window = start_window()
    window.main_window(lists_filled, "window with filled lists")

    shown = window.choose(lambda w: w.after_label("Minecraft version"), GAME_VERSION)
    loader_version = shown.after_label("Loader version").selected_text
    assert loader_version is not None

    window.focus(lambda w: w.after_label("Install location"))
    window.keys("End", "shift+Home")
    window.type(windows_path(windows_folder))
    window.main_window(lambda w: w.after_label("Install location").text == windows_path(windows_folder),
                       "the typed location")

    window.focus(lambda w: w.button("Install"))
    window.keys("space")
    dialog = window.dialog(lambda d: d.text == "Installation successful", "success dialog")
    # No: the standard libraries' page stays closed (Yes would start a browser).
    window.keys("Tab")  # from Yes, the default, to No
    window.wait_for(lambda windows: any(w.handle == dialog.handle and w.focused and w.focused.text.replace("&", "")
                                        == "No" for w in windows), "No focused")
    window.keys("space")
    window.wait_for(lambda windows: all(w.handle != dialog.handle for w in windows), "the dialog closed")

    linux = run_linux("client", "--dir", linux_folder, "-m", GAME_VERSION, "--loader-version", loader_version)
    assert linux.returncode == 0, linux
    assert_same_files(linux_folder, windows_folder, linux_folder, windows_folder)

    # The window stays usable, and closes from the keyboard like any window.
    window.main_window(lambda w: w.button("Install").enabled, "Install enabled again")
    window.keys("alt+F4")
    assert window.process.wait(timeout=120) == 0, window.output()

