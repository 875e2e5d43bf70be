"""The Debian package: `cpack -G DEB` on the build, unpacked with dpkg-deb into a temporary root, holds a
stripped program that runs, its manual page and the three completion scripts, with the package relations
a user's system needs."""

from __future__ import annotations

import gzip
import os
import subprocess
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("VELTANE_BUILD_DIR") or REPO / "build")


def docs_built() -> bool:
    cache = BUILD / "CMakeCache.txt"
    return cache.is_file() and "VELTANE_DOCS:BOOL=ON" in cache.read_text()


@pytest.fixture(scope="module")
def unpacked(tmp_path_factory):
    """One package build for the whole file: (the .deb, the root it was unpacked into)."""
    if not docs_built():
        pytest.skip("the package is made from builds with VELTANE_DOCS (not sanitizer or fuzzing builds)")
    work = tmp_path_factory.mktemp("package")
    subprocess.run(["cpack", "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"), "-B", str(work / "out")],
                   check=True, capture_output=True, timeout=600)
    debs = list((work / "out").glob("*.deb"))
    assert len(debs) == 1, debs
    root = work / "root"
    subprocess.run(["dpkg-deb", "-x", str(debs[0]), str(root)], check=True, timeout=120)
    return debs[0], root


def field(deb: Path, name: str) -> str:
    return subprocess.run(["dpkg-deb", "-f", str(deb), name], check=True, capture_output=True, text=True,
                          timeout=60).stdout.strip()


def test_package_relations_and_version(unpacked):
    deb, root = unpacked
    assert field(deb, "Package") == "veltane-installer"
    assert field(deb, "Recommends") == "default-jre-headless"
    assert field(deb, "Suggests") == "xclip | xsel | wl-clipboard"
    depends = field(deb, "Depends")
    assert "libcurl4" in depends and "libc6" in depends  # found by dpkg-shlibdeps
    version = subprocess.run([str(root / "usr/bin/veltane-installer"), "--version"], capture_output=True,
                             text=True, timeout=60)
    assert version.stdout == f"veltane-installer {field(deb, 'Version')}\n"


def test_packaged_program_is_stripped_and_lists_from_the_services(unpacked, emulator, tmp_path):
    _, root = unpacked
    binary = root / "usr/bin/veltane-installer"
    sections = subprocess.run(["readelf", "-S", "-W", str(binary)], check=True, capture_output=True, text=True,
                              timeout=60).stdout
    assert ".symtab" not in sections and ".debug_info" not in sections
    env = {**os.environ, "HOME": str(tmp_path), **emulator.env()}
    for name in ("http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"):
        env.pop(name, None)
    listing = subprocess.run([str(binary), "intermediary-generations"], env=env, cwd=tmp_path,
                             capture_output=True, text=True, timeout=120)
    assert listing.stdout == "Latest Generation: 3\nStable Generation: 2\n", listing.stderr


def test_manual_page_and_completions_are_installed_where_their_readers_look(unpacked):
    _, root = unpacked
    binary = root / "usr/bin/veltane-installer"
    page = gzip.decompress((root / "usr/share/man/man1/veltane-installer.1.gz").read_bytes()).decode()
    assert page.startswith('.\\" DO NOT MODIFY THIS FILE!')
    for section in (".SH SYNOPSIS", ".SH EXAMPLES", ".SH ENVIRONMENT", '.SH "EXIT STATUS"', ".SH FILES"):
        assert section in page
    assert "veltane-installer server run:" in page and "\\-\\-loader\\-type" in page
    # The build machine's folders do not leak into the page.
    assert str(BUILD) not in page and "[default: ~/.minecraft]" in page
    for shell, path in (("bash", "usr/share/bash-completion/completions/veltane-installer"),
                        ("zsh", "usr/share/zsh/vendor-completions/_veltane-installer"),
                        ("fish", "usr/share/fish/vendor_completions.d/veltane-installer.fish")):
        printed = subprocess.run([str(binary), "completions", shell], capture_output=True, text=True,
                                 timeout=60, check=True).stdout
        assert (root / path).read_text() == printed, shell
