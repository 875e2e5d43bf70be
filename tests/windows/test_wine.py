"""The Windows binary under Wine against the emulator, compared with the Linux binary given the same
inputs: the files written must be the same bytes, except for the paths that name the folder (Windows
writes them in its own form) and the time of the installation."""

from __future__ import annotations

import json
import shutil
import subprocess
from pathlib import Path

import pytest

from conftest import FOLDER_NAME, PROFILES, assert_same_files, game_folder, windows_path
from emulator import make_certificates

def test_version_is_the_linux_builds(run_windows, run_linux):
    windows = run_windows("--version")
    assert windows == run_linux("--version")
    assert windows.returncode == 0 and windows.stdout.startswith("veltane-installer ")


@pytest.mark.parametrize("listing", [
    ["game-versions"],
    ["game-versions", "--show-snapshots"],
    ["loader-versions"],
    ["loader-versions", "--loader-type", "quilt"],
    ["intermediary-generations"],
])
def test_listings_match_the_linux_builds(run_windows, run_linux, listing):
    windows = run_windows(*listing)
    assert windows.returncode == 0, windows
    assert windows == run_linux(*listing)


def test_a_certificate_from_another_ca_is_refused(run_windows, tmp_path):
    # The tests prove something only if Schannel checks the chain against the CA file it is given.
    other_ca = make_certificates(tmp_path / "other", key_type="rsa")[0]
    windows = run_windows("game-versions", env={"SSL_CERT_FILE": windows_path(other_ca)})
    assert windows.returncode == 1, windows
    assert "1.8.9" not in windows.stdout


def test_usage_error_is_reported_as_on_linux(run_windows, run_linux):
    windows = run_windows("client", "--loader-type", "forge")
    assert windows.returncode == 2, windows
    assert windows == run_linux("client", "--loader-type", "forge")


def test_client_install_into_a_non_ascii_folder(run_windows, run_linux, tmp_path):
    linux_folder = game_folder(tmp_path / "linux")
    windows_folder = game_folder(tmp_path / "windows")
    linux = run_linux("client", "--dir", linux_folder, "-m", "1.8.9")
    windows = run_windows("client", "--dir", windows_folder, "-m", "1.8.9")
    assert windows.returncode == 0, windows
    assert windows == linux
    profile = json.loads((windows_folder / "launcher_profiles.json").read_text())["profiles"]
    assert "Veltane Gen2 Fabric 1.8.9" in profile
    assert_same_files(linux_folder, windows_folder, linux_folder, windows_folder)


def test_default_client_folder_is_the_one_in_appdata(run_windows, appdata):
    folder = appdata / ".minecraft"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    (folder / "launcher_profiles.json").write_text(json.dumps(PROFILES, indent=2))
    try:
        windows = run_windows("client", "-m", "1.8.9")
        assert windows.returncode == 0, windows
        assert (folder / "versions" / "fabric-loader-0.17.0-beta.2-1.8.9" / "wendle.jar").is_file()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def test_non_ascii_environment_arrives_intact(run_windows, emulator, tmp_path):
    # Only through the program's UTF-8 code page: the CA file in a folder with non-ASCII letters.
    folder = tmp_path / "Zertifikät 証明書"
    folder.mkdir()
    shutil.copy(emulator.ca_file, folder / "ca.pem")
    windows = run_windows("game-versions", env={"SSL_CERT_FILE": windows_path(folder / "ca.pem")})
    assert windows.returncode == 0, windows
    assert "1.8.9" in windows.stdout


def same_but_the_folder(windows, linux, windows_folder: Path, linux_folder: Path) -> bool:
    """Equal runs, but for the folder named in the last line (the next step), in each system's form."""
    def last_line_without_folder(text: str, folder: str) -> list[str]:
        lines = text.splitlines()
        return lines[:-1] + [lines[-1].replace(folder, "<folder>").replace("\\", "/")] if lines else lines

    return (windows.returncode, windows.stderr) == (linux.returncode, linux.stderr) and (
        last_line_without_folder(windows.stdout, windows_path(windows_folder))
        == last_line_without_folder(linux.stdout, str(linux_folder)))


@pytest.mark.parametrize("zip_mode", ["true", "false"])
def test_instance_matches_the_linux_builds(run_windows, run_linux, tmp_path, zip_mode):
    linux_out = tmp_path / "linux" / FOLDER_NAME / "instances"
    windows_out = tmp_path / "windows" / FOLDER_NAME / "instances"
    args = ["mmc", "-m", "1.8.9", "--loader-version", "0.16.10", "--generate-zip", zip_mode]
    linux = run_linux(*args, "--dir", linux_out)
    windows = run_windows(*args, "--dir", windows_out)
    assert windows.returncode == 0, windows
    assert same_but_the_folder(windows, linux, windows_out, linux_out), (windows, linux)
    if zip_mode == "true":
        assert [p.name for p in windows_out.iterdir()] == ["Veltane Gen2 Fabric 1.8.9.zip"]
    assert_same_files(linux_out, windows_out, linux_out, windows_out)


def test_server_install_matches_the_linux_builds(run_windows, run_linux, tmp_path):
    linux_dir = tmp_path / "linux" / FOLDER_NAME / "server"
    windows_dir = tmp_path / "windows" / FOLDER_NAME / "server"
    args = ["server", "-m", "1.8.9", "--loader-version", "0.16.10", "--download-minecraft"]
    linux = run_linux(*args, "-d", linux_dir)
    windows = run_windows(*args, "-d", windows_dir)
    assert windows.returncode == 0, windows
    assert same_but_the_folder(windows, linux, windows_dir, linux_dir), (windows, linux)
    assert_same_files(linux_dir, windows_dir, linux_dir, windows_dir)


def test_server_run_without_java_names_the_missing_program(run_windows, tmp_path):
    server = tmp_path / FOLDER_NAME / "server"
    result = run_windows("server", "-m", "1.8.9", "--loader-version", "0.16.10", "-d", server, "run")
    assert result.returncode == 1, result
    assert 'there is no "java" on the PATH' in result.stdout + result.stderr


# A stand-in for java.exe: writes its working folder and arguments, one per line, to java-run.txt in
# the working folder (UTF-8), and ends with status 3.
FAKE_JAVA = r"""
#include <windows.h>
#include <stdio.h>
int wmain(int argc, wchar_t** argv) {
  FILE* out = _wfopen(L"java-run.txt", L"wb");
  wchar_t folder[4096];
  char text[16384];
  GetCurrentDirectoryW(4096, folder);
  WideCharToMultiByte(CP_UTF8, 0, folder, -1, text, sizeof text, NULL, NULL);
  fprintf(out, "%s\n", text);
  for (int i = 1; i < argc; ++i) {
    WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text, sizeof text, NULL, NULL);
    fprintf(out, "%s\n", text);
  }
  fclose(out);
  return 3;
}
"""


def test_server_run_finds_java_exe_on_the_path_and_passes_its_status(run_windows, tmp_path):
    compiler = shutil.which("x86_64-w64-mingw32-gcc")
    if compiler is None:
        pytest.skip("no MinGW compiler for the stand-in java.exe")
    bin_folder = tmp_path / "Java Ünïcode" / "bin"
    bin_folder.mkdir(parents=True)
    source = tmp_path / "java.c"
    source.write_text(FAKE_JAVA)
    subprocess.run([compiler, "-municode", "-o", str(bin_folder / "java.exe"), str(source)], check=True,
                   timeout=120)
    server = tmp_path / FOLDER_NAME / "server"
    # WINEPATH adds to the PATH Windows programs see; the search must add ".exe" from PATHEXT.
    result = run_windows("server", "-m", "1.8.9", "--loader-version", "0.16.10", "-d", server, "run",
                         "--args=-Xmx1G -Dname=Jörg", env={"WINEPATH": windows_path(bin_folder)})
    assert result.returncode == 3, result
    lines = (server / "java-run.txt").read_text(encoding="utf-8").splitlines()
    assert lines == [windows_path(server), "-Xmx1G", "-Dname=Jörg", "-jar",
                     windows_path(server / "fabric-server-launch.jar"), "nogui"]
