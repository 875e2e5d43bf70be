"""The Debian package: `cpack -G DEB` on the build, unpacked with dpkg-deb into a temporary root, holds a
stripped program that runs, its manual page and the three completion scripts, with the package relations
a user's system needs."""

from __future__ import annotations

import gzip
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "fixtures"))
from window_icon import png_pixels  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("VELTANE_BUILD_DIR") or REPO / "build")


def docs_built() -> bool:
    cache = BUILD / "CMakeCache.txt"
    return cache.is_file() and "VELTANE_DOCS:BOOL=ON" in cache.read_text()


@pytest.fixture(scope="module")
def packages(tmp_path_factory):
    """One package build for the whole file: every .deb that `cpack -G DEB` makes."""
    if not docs_built():
        pytest.skip("the package is made from builds with VELTANE_DOCS (not sanitizer or fuzzing builds)")
    work = tmp_path_factory.mktemp("package")
    subprocess.run(["cpack", "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"), "-B", str(work / "out")],
                   check=True, capture_output=True, timeout=600)
    debs = sorted((work / "out").glob("*.deb"))
    assert debs
    return debs


@pytest.fixture(scope="module")
def unpacked(packages, tmp_path_factory):
    """The command-line program's package and the root it was unpacked into."""
    debs = [deb for deb in packages if field(deb, "Package") == "veltane-installer"]
    assert len(debs) == 1, packages
    root = tmp_path_factory.mktemp("root")
    subprocess.run(["dpkg-deb", "-x", str(debs[0]), str(root)], check=True, timeout=120)
    return debs[0], root


def field(deb: Path, name: str) -> str:
    return subprocess.run(["dpkg-deb", "-f", str(deb), name], check=True, capture_output=True, text=True,
                          timeout=60).stdout.strip()


def test_every_dependency_can_be_met_on_debian_12_and_13(packages):
    """Each Depends relation names a package (or a name a package provides, such as Debian 13's
    libcurl4t64 for libcurl4) in a version that both releases' lists in packaging/deb/releases offer."""
    for deb in packages:
        assert not any(name in field(deb, "Depends") for name in ("libfmt", "libspdlog")), deb.name
    checked = subprocess.run([str(REPO / "scripts/check-deb-depends.py"), *map(str, packages)], capture_output=True,
                             text=True, timeout=300)
    assert checked.returncode == 0, checked.stderr


def test_the_depends_check_finds_relations_a_release_cannot_meet(tmp_path):
    """The check itself, on relations each list can and cannot meet."""
    import importlib.util  # noqa: PLC0415

    module_spec = importlib.util.spec_from_file_location("check_deb_depends", REPO / "scripts/check-deb-depends.py")
    check = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(check)
    listing = tmp_path / "release.txt"
    listing.write_text("# a release\nlibc6 2.36-9\nlibcurl4 8.14.1-2 libcurl4t64\nlibfoo1 - libfoo1t64\n")
    offered = check.read_release(listing)
    cases = [
        ("libc6 (>= 2.34)", []),
        ("libc6 (>= 2.38)", ["libc6 (>= 2.38)"]),
        ("libcurl4 (>= 7.16.2)", []),  # through the package that provides it, with its version
        ("libfoo1", []),
        ("libfoo1 (>= 1.0)", ["libfoo1 (>= 1.0)"]),  # provided without a version: only an unversioned relation
        ("libfmt9 (>= 9.1.0+ds1)", ["libfmt9 (>= 9.1.0+ds1)"]),
        ("libfmt9 | libc6", []),
        ("libc6 (>= 2.34), libspdlog1.10-fmt9 (>= 1:1.10.0)", ["libspdlog1.10-fmt9 (>= 1:1.10.0)"]),
    ]
    for depends, unmet in cases:
        assert check.unmet(depends, offered) == unmet, depends


def test_package_relations_and_version(unpacked):
    deb, root = unpacked
    assert field(deb, "Package") == "veltane-installer"
    assert field(deb, "Section") == "utils"
    # Java only serves `server … run`, which names the package when Java is missing.
    assert field(deb, "Recommends") == ""
    assert field(deb, "Suggests") == "default-jre-headless | java-runtime-headless, xclip | xsel | wl-clipboard"
    depends = [relation.strip() for relation in field(deb, "Depends").split(",")]
    assert "ca-certificates" in depends  # every request is HTTPS, also with --no-install-recommends
    assert any(d.startswith("libcurl4") for d in depends) and any(d.startswith("libc6") for d in depends)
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
    # DESCRIPTION ends with its own last sentence, not with the help page's about line.
    description = page.split(".SH DESCRIPTION\n", 1)[1].split("\n.SH ", 1)[0]
    assert description.endswith("Each subcommand's options are listed below."), description[-200:]
    # The build machine's folders do not leak into the page.
    assert str(BUILD) not in page and "[default: ~/.minecraft]" in page
    for shell, path in (("bash", "usr/share/bash-completion/completions/veltane-installer"),
                        ("zsh", "usr/share/zsh/vendor-completions/_veltane-installer"),
                        ("fish", "usr/share/fish/vendor_completions.d/veltane-installer.fish")):
        printed = subprocess.run([str(binary), "completions", shell], capture_output=True, text=True,
                                 timeout=60, check=True).stdout
        assert (root / path).read_text() == printed, shell


def test_server_unit_is_installed_and_not_enabled(unpacked):
    _, root = unpacked
    unit = root / "usr/lib/systemd/system/veltane-server@.service"
    assert unit.read_bytes() == (REPO / "packaging/systemd/veltane-server@.service").read_bytes()
    example = root / "usr/share/doc/veltane-installer/examples/veltane-server.conf"
    assert example.read_bytes() == (REPO / "packaging/systemd/veltane-server.conf").read_bytes()
    # Nothing enables it: no link below /etc, and no maintainer script that could.
    assert not (root / "etc").exists()


LINTIAN_LINE = re.compile(r"^(?P<level>[EWIPXCOMN]): (?P<package>[^ :]+)(?: [^ :]+)?: (?P<tag>[^ ]+)(?P<rest>.*)$")


def overrides_with_reasons(root: Path, package: str) -> list[tuple[str, str]]:
    """(override, reason) for each override the package ships; the reason is the comment above it."""
    path = root / "usr/share/lintian/overrides" / package
    if not path.exists():
        return []
    found, comment = [], []
    for line in path.read_text().splitlines():
        if line.startswith("#"):
            comment.append(line.lstrip("# ").strip())
        elif line.strip():
            found.append((line.strip(), " ".join(comment).strip()))
            comment = []
    return found


def test_lintian_finds_no_error_or_warning(packages, tmp_path):
    """Every package cpack makes: no error or warning that is not overridden with a reason, and none of the
    hardening tags, whatever their level."""
    for deb in packages:
        package = field(deb, "Package")
        root = tmp_path / package
        subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True, timeout=120)
        for override, reason in overrides_with_reasons(root, package):
            assert reason, f"{package}: the override '{override}' says no reason (a comment line above it)"

        result = subprocess.run(["lintian", "--display-level", ">=pedantic", "--display-experimental",
                                 "--show-overrides", "--tag-display-limit", "0", str(deb)],
                                capture_output=True, text=True, timeout=600)
        tags = [m for m in map(LINTIAN_LINE.match, result.stdout.splitlines()) if m]
        assert result.returncode in (0, 2) and (tags or not result.stdout.strip()), result.stdout + result.stderr
        failing = [m.group(0) for m in tags if m["level"] in ("E", "W") or m["tag"].startswith("hardening-")]
        assert failing == [], f"{deb.name}:\n" + result.stdout


def test_program_is_hardened_as_debian_builds_packages(unpacked):
    """What dpkg-buildflags asks for: PIE, full RELRO (bind-now), stack protector, fortified functions."""
    _, root = unpacked
    binary = str(root / "usr/bin/veltane-installer")
    header = run_text(["readelf", "-h", "-W", binary])
    segments = run_text(["readelf", "-l", "-W", binary])
    dynamic = run_text(["readelf", "-d", "-W", binary])
    symbols = run_text(["nm", "-D", binary])
    assert re.search(r"Type:\s+DYN", header)  # position-independent
    assert "GNU_RELRO" in segments
    assert re.search(r"\(FLAGS_1\).*\bNOW\b", dynamic) or re.search(r"\(BIND_NOW\)", dynamic)
    assert "__stack_chk_fail" in symbols
    assert re.search(r"\b__\w+_chk\b", symbols.replace("__stack_chk_fail", ""))


def test_copyright_and_changelog_are_where_debian_looks(unpacked):
    deb, root = unpacked
    doc = root / "usr/share/doc/veltane-installer"
    copyright_text = (doc / "copyright").read_text()
    assert copyright_text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
    # Each licence named in a Files paragraph has its text in the file.
    named = set(re.findall(r"^Files: .*\n(?:[A-Z].*\n| .*\n)*?License: (.+)$", copyright_text, re.M))
    stand_alone = set(re.findall(r"^License: (.+)\n ", copyright_text, re.M))
    assert named and named <= stand_alone, (named, stand_alone)
    changelog = gzip.decompress((doc / "changelog.gz").read_bytes()).decode()
    assert changelog.startswith(f"veltane-installer ({field(deb, 'Version')}) ")


def run_text(command: list[str]) -> str:
    return subprocess.run(command, check=True, capture_output=True, text=True, timeout=60).stdout


@pytest.fixture(scope="module")
def gui_unpacked(packages, tmp_path_factory):
    """The window's package and the root it was unpacked into; skipped where the window is not built."""
    debs = [deb for deb in packages if field(deb, "Package") == "veltane-installer-gui"]
    if not debs:
        pytest.skip("this build has no window (wxWidgets not found)")
    root = tmp_path_factory.mktemp("gui-root")
    subprocess.run(["dpkg-deb", "-x", str(debs[0]), str(root)], check=True, timeout=120)
    return debs[0], root


def test_command_line_package_needs_no_window_library(unpacked):
    deb, root = unpacked
    depends = field(deb, "Depends")
    assert "libwx" not in depends and "libgtk" not in depends, depends
    assert "libwx" not in run_text(["readelf", "-d", "-W", str(root / "usr/bin/veltane-installer")])


def test_window_package_installs_a_desktop_entry_icons_and_metadata(gui_unpacked):
    deb, root = gui_unpacked
    assert field(deb, "Recommends") == "fonts-noto-cjk | fonts-wqy-microhei"
    depends = field(deb, "Depends")
    assert "libwxgtk3.2" in depends and "ca-certificates" in depends, depends
    assert (root / "usr/bin/veltane-installer-gui").is_file()
    desktop = root / "usr/share/applications/net.veltanemc.installer.desktop"
    metainfo = root / "usr/share/metainfo/net.veltanemc.installer.metainfo.xml"
    subprocess.run(["desktop-file-validate", str(desktop)], check=True, timeout=60)
    # --no-net: the URLs are not fetched; a warning or error would fail (exit status 3).
    validated = subprocess.run(["appstreamcli", "validate", "--no-net", str(metainfo)], capture_output=True,
                               text=True, timeout=60)
    assert validated.returncode == 0, validated.stdout + validated.stderr
    entry = desktop.read_text()
    assert "Exec=veltane-installer-gui\n" in entry and "Icon=net.veltanemc.installer\n" in entry
    # A menu in any of the window's languages names and explains it in that language.
    languages = ("cs", "de", "fr", "it", "ja", "uk", "zh_CN", "zh_TW")
    for language in languages:
        assert f"\nName[{language}]=" in entry and f"\nComment[{language}]=" in entry, language
    meta = metainfo.read_text()
    for language in languages:
        assert f'<summary xml:lang="{language}">' in meta, language
    # The screenshots a software centre shows are the committed ones.
    shots = re.findall(r"<image>https://[^<]*/([^/<]+)</image>", meta)
    assert shots and all((REPO / "docs" / "screenshots" / shot).is_file() for shot in shots), shots
    for size in (16, 24, 32, 48, 64, 128, 256):
        icon = root / f"usr/share/icons/hicolor/{size}x{size}/apps/net.veltanemc.installer.png"
        header = icon.read_bytes()[:24]
        assert header[:8] == b"\x89PNG\r\n\x1a\n" and int.from_bytes(header[16:20], "big") == size, icon
    # A task bar's 48 pixels: a round badge (transparent corners) with a bright ring around a mark of several
    # colours, not a plain dark square.
    pixels = png_pixels(root / "usr/share/icons/hicolor/48x48/apps/net.veltanemc.installer.png")
    assert all(pixels[y][x][3] == 0 for y, x in ((0, 0), (0, 47), (47, 0), (47, 47)))
    assert pixels[24][24][3] == 255
    ring = pixels[24][2]
    assert ring[3] > 128 and sum(ring[:3]) > 3 * 120, ring
    opaque = [p for row in pixels for p in row if p[3] == 255]
    assert max(max(p[c] for p in opaque) - min(p[c] for p in opaque) for c in range(3)) > 150
    page = gzip.decompress((root / "usr/share/man/man1/veltane-installer-gui.1.gz").read_bytes()).decode()
    assert f'"veltane-installer {field(deb, "Version")}"' in page
    doc = root / "usr/share/doc/veltane-installer-gui"
    assert gzip.decompress((doc / "changelog.gz").read_bytes()).decode().startswith(
        f"veltane-installer ({field(deb, 'Version')}) ")
    assert (doc / "copyright").read_text().startswith("Format: ")
