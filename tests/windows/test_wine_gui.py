"""The Windows window program under Wine against the emulator: it opens, in English by default, with the
lists filled from what the services offer."""

from __future__ import annotations

import json

from wine_window import lists_filled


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
    assert [c.text for c in shown.controls if c.kind == "Button"][:3] == ["Client", "MultiMC/Prism", "Server"]

