"""The Windows window program under Wine against the emulator: it opens, in English by default, with the
lists filled from what the services offer and the logo as its icon; driven by the keyboard alone, its
installations write the files the Linux command line writes for the same choice."""

from __future__ import annotations

import json
import sys

import pytest

from conftest import FOLDER_NAME, REPO, assert_same_files, game_folder, windows_path
from wine_window import lists_filled

sys.path.insert(0, str(REPO / "tests" / "fixtures"))
from window_icon import largest_difference, logo_at, window_icons  # noqa: E402

LOADER_IDS = {"Fabric Loader": "fabric", "Quilt Loader": "quilt"}


def game_versions(run_linux) -> list[str]:
    result = run_linux("game-versions", "--json")
    assert result.returncode == 0, result
    return [version["id"] for version in json.loads(result.stdout)["versions"]]


def test_window_opens_with_what_the_services_offer(start_window, run_linux):
    window = start_window()
    shown = window.main_window(lists_filled, "window with filled lists")
    assert shown.text == "Veltane Installer" and shown.button("Install").enabled
    # The language list names each language in itself; English is the default here (LANG=C.UTF-8).
    language = shown.after_label("Language")
    assert language.selected_text == "English" and "简体中文" in language.items, language
    assert shown.after_label("Minecraft version").items == game_versions(run_linux)
    assert shown.after_label("Loader").items == ["Fabric Loader", "Quilt Loader"]
    assert shown.after_label("Intermediary generation").selected_text == "2"  # the service's stable one
    assert [c.text for c in shown.controls if c.role == "radio"] == ["Client", "MultiMC/Prism", "Server"]


def test_window_shows_the_logo_as_its_icon(start_window):
    # What Wine hands the X server is what the program set from its .ico: each size the logo scaled as
    # the build scales it (wxWidgets' own icon otherwise).
    window = start_window()
    shown = window.main_window()
    icons = window_icons(window.x_window(shown.text), window.env)
    assert 32 in icons and 16 in icons, sorted(icons)
    for size, pixels in icons.items():
        assert largest_difference(pixels, logo_at(size)) == 0, size


def test_chinese_window_draws_its_characters(start_window):
    window = start_window(env={"VELTANE_LANG": "zh-CN"})
    shown = window.main_window(lambda w: any(c.text == "安装" for c in w.controls if c.role == "push"),
                               "the Chinese window")
    assert shown.text == "Veltane 安装器"
    # Every CJK character the window shows, drawn by its controls' font: through the font linked behind it.
    characters = sorted({ch for c in shown.controls for ch in c.text if ord(ch) >= 0x2E80})
    assert len(characters) > 20, characters
    drawn = window.drawn("".join(characters))
    assert [ch for ch, ok in zip(characters, drawn, strict=True) if not ok] == []


# Each case: the window's choices, the command line's arguments for the same, and the folder each writes.
CASES = {
    "client": dict(mode="Client", version="1.8.9", loader="Quilt Loader", command="client",
                   location=lambda root: game_folder(root)),
    "instance": dict(mode="MultiMC/Prism", version="1.12.2", loader="Fabric Loader", command="mmc",
                     location=lambda root: root / FOLDER_NAME / "instances"),
    "server": dict(mode="Server", version="1.8.9", loader="Fabric Loader", command="server",
                   checks={"Download Minecraft server jar": True, "Include Wendle": False},
                   cli=["--download-minecraft", "--exclude-wendle"],
                   location=lambda root: root / FOLDER_NAME / "server"),
}


@pytest.mark.parametrize("case", CASES.values(), ids=CASES.keys())
def test_keyboard_installation_writes_what_the_linux_command_line_writes(start_window, run_linux, tmp_path, case):
    window = start_window()
    window.main_window(lists_filled, "window with filled lists")
    window.take_keyboard()
    window.choose_mode(case["mode"])
    window.choose(lambda w: w.after_label("Minecraft version"), case["version"])
    window.choose(lambda w: w.after_label("Loader"), case["loader"])
    # The newest stable version of that loader, the window's default.
    loader_version = window.main_window().after_label("Loader version").selected_text
    label = "Output location" if case["mode"] == "MultiMC/Prism" else "Install location"
    windows_folder = case["location"](tmp_path / "windows")
    window.paste_into(lambda w: w.after_label(label), windows_path(windows_folder))
    for name, value in case.get("checks", {}).items():
        window.set_checked(name, value)
    window.press("Install")

    is_success = lambda w: w.kind == "#32770" and w.text == "Installation successful"  # noqa: E731
    dialog = window.dialog(is_success, "the success dialog")
    assert dialog.button("Yes") and dialog.button("No")
    window.press("No", top=lambda windows: next((w for w in windows if is_success(w)), None))
    window.wait_for(lambda windows: not any(w.kind == "#32770" for w in windows), "the dialog closed")
    assert window.main_window().button("Install").enabled

    linux_folder = case["location"](tmp_path / "linux")
    linux = run_linux(case["command"], "-m", case["version"], "--loader-type", LOADER_IDS[case["loader"]],
                      "--loader-version", loader_version, "-d", linux_folder, *case.get("cli", []))
    assert linux.returncode == 0, linux
    assert any(p.is_file() for p in windows_folder.rglob("*")), "the window wrote nothing"
    assert_same_files(linux_folder, windows_folder, linux_folder, windows_folder)
