"""The window in each of its languages, read as a player reads it: every label, button, check box and title of
the three modes, the error dialog of a failed download and of a missing launcher profiles file, and the
status line under them. Outside product names and what is shown as typed (paths, addresses, commands), no
English sentence may show; where the command line names an option, the window names its own check box."""

from __future__ import annotations

import json
import re

import pytest

from conftest import REPO
from desktop import wait_until

LOCALES = REPO / "src" / "locales"

# Words that are English and no word of the other eight languages.
ENGLISH = re.compile(
    r"\b(the|and|is|are|were|could|cannot|can't|couldn't|failed|does|doesn't|with|from|have|has|this|that|which|"
    r"your|you|please|should|would|unable|found|missing|there|when|into|been|only|than|because|while|of|for|not|"
    r"error|folder|directory|downloading|installing|installed|started|give|choose|named|untick|ticked)\b",
    re.IGNORECASE | re.ASCII)
# What is shown as typed or named by others: product names, paths and addresses, an HTTP reason phrase
# after its code, the system's own message for an errno.
KEPT = re.compile(
    r"Veltane Standard Libraries|https?://\S+|(?<![\w.])/[^\s()（）「」“”«»„\"]*|\b\d{3}(\s[A-Z][A-Za-z']*)+|"
    r"\b[A-Z][a-z]+(\s[a-z]+)*\s\(os\serror\s\d+\)|java\s-jar")
# (A GTK message dialog's own accessible name is its kind in GTK's language, "Error" under LANG=C: its title,
# which the window sets, is read from X instead.)
ROLES = {"label", "push button", "check box", "radio button", "combo box", "text", "frame"}


def catalogue(language: str) -> dict[str, str]:
    return json.loads((LOCALES / f"{language}.json").read_text(encoding="utf-8"))


def english_in(texts: list[str]) -> list[str]:
    return [text for text in texts if ENGLISH.search(KEPT.sub(" ", text))]


def shown_texts(window, within=None) -> list[str]:
    """The names of every showing control, and the window's title."""
    window.app.clear_cache()
    texts = []
    for node in window._walk(within or window.app):
        try:
            if node.get_role_name() in ROLES and window._showing(node) and node.get_name():
                texts.append(node.get_name())
        except Exception:  # noqa: BLE001 - gone meanwhile
            continue
    return texts


def test_the_detector_finds_english():
    assert english_in(["Could not load the list of Minecraft versions", "Installation failed: HTTP status"])
    assert not english_in(["Die Liste der Minecraft-Versionen konnte nicht geladen werden",
                           "/tmp/pytest-of-root/x/.minecraft/launcher_profiles.json fehlt",
                           "HTTP-Status Server-Fehler (500 Internal Server Error) für (https://127.0.0.1:4/v3/x)"])


def fail_installation(window, tr, emulator, folder, fault: str | None):
    """A client installation into `folder` that fails; returns the error dialog's texts and the status line
    after it."""
    if fault:
        emulator.add_fault(fault, status=500)
    window.click(tr["gui.mode.client"], "radio button")
    window.choose(tr["gui.ui.minecraft_version"], "1.8.9")
    wait_until(lambda: window.selected(tr["gui.ui.loader_version"]), "a loader version", window.process)
    window.type_into(tr["gui.ui.install_location"], str(folder))
    wait_until(lambda: window.enabled(tr["gui.button.install"]), "Install enabled", window.process)
    window.press(tr["gui.button.install"])
    title, dialog = window.dialog(tr["gui.error.failed_to_install"])
    texts = [title] + shown_texts(window, dialog) + window.dialog_texts(dialog)
    window.press(tr["gui.button.ok"], within=dialog)
    wait_until(lambda: window._dialog_accessible() is None, "the dialog gone", window.process)
    emulator.clear_faults()
    return texts + [window.labels()[-1]]


@pytest.mark.parametrize("language", ["cs", "de", "fr", "it", "ja", "ua", "zh-CN", "zh-TW"])
def test_the_window_shows_no_english(open_window, desktop, emulator, tmp_path, language):
    tr = catalogue(language)
    window = open_window(env={"VELTANE_LANG": language})
    wait_until(lambda: "1.8.9" in window.items(tr["gui.ui.minecraft_version"]), "the game versions",
               window.process)
    texts = list(desktop.window_titles(window.process.pid).values())
    options = {"gui.mode.prism": "gui.checkbox.copy_profile_path", "gui.mode.server":
               "gui.checkbox.download_minecraft_server", "gui.mode.client": "gui.checkbox.generate_profile"}
    for mode, option in options.items():
        window.click(tr[mode], "radio button")
        # The click is carried out when the window is next idle: read the mode once its own option shows.
        window.find(tr[option], "check box")
        texts += shown_texts(window)
    assert tr["gui.checkbox.copy_profile_path"] in texts

    # A service that fails: the transfer's error in the player's language.
    folder = tmp_path / "game"
    folder.mkdir()
    (folder / "launcher_profiles.json").write_text(json.dumps({"profiles": {}}))
    failed = fail_installation(window, tr, emulator, folder, "/v3/versions/fabric-loader/1.8.9/*/profile/json")
    assert any(tr["net.status.server_error"] in text for text in failed), failed
    texts += failed

    # No profiles file: the window names its check box, not the command line's option.
    (folder / "launcher_profiles.json").unlink()
    missing = fail_installation(window, tr, emulator, folder, None)
    assert any(tr["gui.checkbox.generate_profile"] in text for text in missing), missing
    assert not any("-p false" in text for text in missing), missing
    texts += missing

    assert english_in(texts) == []
