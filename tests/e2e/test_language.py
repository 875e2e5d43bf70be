"""Messages in the user's language: the catalogue's progress lines and error texts follow the locale chosen
by the environment; the fixed English lines, the listings and the files written do not."""

from __future__ import annotations

import json
import re

import pytest

ERROR_PREFIX = "Error while running Veltane Installer CLI: "
COMPLETION = "Installation complete!"
COLOUR = re.compile(r"\x1b\[[0-9;]*m")


@pytest.mark.parametrize("env, expected", [
    ({"LANG": "de_DE.UTF-8"}, "Das Verzeichnis {} existiert nicht."),
    ({"LC_MESSAGES": "de_AT", "LANG": "fr_FR.UTF-8"}, "Das Verzeichnis {} existiert nicht."),
    ({"LANG": "fr_FR.UTF-8"}, "Le dossier {} n'existe pas."),
    ({"LC_ALL": "C", "LANG": "de_DE.UTF-8"}, "The directory {} does not exist."),
    ({"VELTANE_LANG": "de", "LC_ALL": "C"}, "Das Verzeichnis {} existiert nicht."),
    ({"VELTANE_LANG": "en", "LANG": "de_DE.UTF-8"}, "The directory {} does not exist."),
    ({"LANG": "pt_BR.UTF-8"}, "The directory {} does not exist."),
], ids=["LANG", "LC_MESSAGES", "fr", "LC_ALL=C", "VELTANE_LANG=de", "VELTANE_LANG=en", "untranslated"])
def test_error_text_after_the_fixed_prefix_is_in_the_chosen_language(run_installer, home, env, expected):
    missing = home / "nowhere"
    rc, out, err = run_installer("client", "-m", "1.8.9", "--dir", missing, env=env)
    lines = out.splitlines()
    assert len(lines) == 1, out + err
    assert lines[0].startswith(ERROR_PREFIX + expected.format(missing)), lines[0]


def test_install_under_german_shows_german_progress_and_english_fixed_lines(in_terminal, run_installer, home,
                                                                            tmp_path):
    folders = {}
    for language in ("en", "de"):
        folder = tmp_path / language
        folder.mkdir()
        (folder / "launcher_profiles.json").write_text(json.dumps({"profiles": {}}))
        folders[language] = folder
    rc, out, shown = in_terminal("client", "-m", "1.8.9", "--dir", folders["de"], env={"LANG": "de_DE.UTF-8"},
                                 columns=200)
    assert rc == 0, out
    lines = [line.strip() for line in COLOUR.sub("", shown.decode()).replace("\x1b[2K", "\n").splitlines()]
    assert "Start-JSONs werden abgerufen..." in lines
    assert "Dateien werden erstellt..." in lines
    assert "Fertig!" in lines
    assert any(line.startswith("Client für 1.8.9 wird mit Fabric Loader ") for line in lines), lines
    assert "Fetching launch jsons..." not in lines
    # The completion lines are fixed English text.
    assert out.splitlines()[0] == COMPLETION

    # What was written does not depend on the language.
    assert run_installer("client", "-m", "1.8.9", "--dir", folders["en"]).stdout.startswith(COMPLETION)
    # (the loader entry names its own folder in the agent argument)
    versions = {language: {p.relative_to(folder): p.read_bytes().replace(str(folder).encode(), b"DIR")
                           for p in (folder / "versions").rglob("*") if p.is_file()}
                for language, folder in folders.items()}
    assert versions["de"] == versions["en"] and versions["en"]


def test_listings_and_help_stay_english(run_installer):
    german = {"LANG": "de_DE.UTF-8"}
    assert run_installer("game-versions", env=german).stdout.startswith("Available Minecraft versions:")
    assert run_installer("intermediary-generations", env=german).stdout.startswith("Latest Generation: ")
    assert run_installer("client", "--help", env=german).stdout.startswith(
        "Client installation for the official launcher\n")
