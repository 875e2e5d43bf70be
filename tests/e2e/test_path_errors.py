"""Errors about a path name the path, and when the user's own -d explains the failure, the error line says
what to do after the text."""

from __future__ import annotations

import pytest

ERROR_PREFIX = "Error while running Veltane Installer CLI: "
NOT_A_FOLDER = "(-d names a file, not a folder: give it a folder)"


# A -d that names a file is found before anything is fetched or written: the error names it.
@pytest.mark.parametrize("args, os_text, named, hint", [
    (["client", "-m", "1.8.9", "--dir", "{file}"], "Not a directory (os error 20)", "{file}: ", NOT_A_FOLDER),
    (["mmc", "-m", "1.8.9", "--dir", "{file}"], "Not a directory (os error 20)", "{file}: ", NOT_A_FOLDER),
    (["mmc", "-m", "1.8.9", "-z", "false", "--dir", "{file}"], "Not a directory (os error 20)", "{file}: ",
     NOT_A_FOLDER),
    (["server", "-m", "1.8.9", "--dir", "{file}"], "Not a directory (os error 20)", "{file}: ", NOT_A_FOLDER),
    (["server", "-m", "1.8.9", "--dir", "{folder}/srv", "run", "--java", "{folder}/no-such-java"],
     "Java was not found at", "{folder}/no-such-java", None),
    # A folder that cannot be made (even by root): named, with no guess about why.
    (["mmc", "-m", "1.8.9", "--dir", "/proc/self/veltane"], "No such file or directory (os error 2)",
     "/proc/self/veltane", None),
], ids=["client-file", "mmc-zip-file", "mmc-folder-file", "server-file", "missing-java", "unmakeable-folder"])
def test_path_error_names_the_path_and_what_to_do(run_installer, tmp_path, args, os_text, named, hint):
    places = {"file": tmp_path / "a-file", "folder": tmp_path}
    places["file"].write_text("not a folder")
    rc, out, err = run_installer(*[arg.format(**places) for arg in args])
    lines = out.splitlines()
    assert len(lines) == 1 and lines[0].startswith(ERROR_PREFIX), out + err
    text = lines[-1].removeprefix(ERROR_PREFIX)
    assert named.format(**places) in text and os_text in text
    if hint:
        assert text.endswith(" " + hint)
    else:
        assert "(-d" not in text and "(--java" not in text
