"""Two requests fail in one run: the error reported is the one the installer's sequential order meets
first, whichever failure happens first in time.

Requests that do not depend on each other are in flight together, so the second failure may well arrive
before the first; the first is held back by a delay to make that likely. The outcome must not depend on
it: answers are consumed in the installer's own order. Nothing may be written that the sequential order
would not have written before its error, and the run's end cancels what is still running. Each case
runs straight against the emulator (HTTP/1.1) and through the nginx front (HTTP/2, one shared
connection).
"""

from __future__ import annotations

import pytest

ERROR_PREFIX = "Error while running Veltane Installer CLI: "
GAME = "1.8.9"
FABRIC = "0.17.0-beta.2"  # "latest"
WENDLE_VERSION = "/api/maven/latest/version/releases/net/veltanemc/wendle"
WENDLE_FILE = "/api/maven/latest/file/releases/net/veltanemc/wendle"
MANIFEST = "/mc-versions/version_manifest.json"
INTERMEDIARY = "/v3/versions/intermediary"
GENERATIONS = "/v3/versions/intermediary_generations"
FABRIC_LIST = "/v3/versions/fabric-loader"
QUILT_LIST = "/v3/versions/quilt-loader"
VANILLA = f"/mc-versions/versions/{GAME}/{GAME}.json"
PROFILE_JSON = f"/v3/versions/fabric-loader/{GAME}/{FABRIC}/profile/json"
SERVER_JSON = f"/v3/versions/fabric-loader/{GAME}/{FABRIC}/server/json"
LIBRARY_LIST = f"/v3/versions/libraries/{GAME}"
LOADER_JARS = "/mirror/fabricmc/*.jar"

CLIENT = ("client", "-m", GAME, "-d", "{minecraft}")
MMC = ("mmc", "-m", GAME, "-d", "{instances}")
SERVER = ("server", "-m", GAME, "-d", "{server}")

# (command, the failure the sequential order meets first, the other failure). The first answers 503
# after a delay, the other 500 at once; the error line must be the first's.
CASES = [
    pytest.param(("game-versions",), MANIFEST, INTERMEDIARY, id="game-versions: manifest before intermediary"),
    pytest.param(("loader-versions",), FABRIC_LIST, QUILT_LIST, id="loader-versions: Fabric before Quilt"),
    pytest.param(CLIENT, MANIFEST, FABRIC_LIST, id="client: manifest before loader list"),
    pytest.param(CLIENT, INTERMEDIARY, QUILT_LIST, id="client: intermediary before loader list"),
    pytest.param(CLIENT, GENERATIONS, WENDLE_FILE, id="client: generations before Wendle file"),
    pytest.param(CLIENT, VANILLA, PROFILE_JSON, id="client: vanilla JSON before profile JSON"),
    pytest.param(CLIENT, LIBRARY_LIST, WENDLE_FILE, id="client: library list before Wendle file"),
    pytest.param(CLIENT, WENDLE_VERSION, WENDLE_FILE, id="client: Wendle version before Wendle file"),
    pytest.param(MMC, VANILLA, WENDLE_VERSION, id="mmc: vanilla JSON before Wendle version"),
    pytest.param(MMC, PROFILE_JSON, WENDLE_VERSION, id="mmc: profile JSON before Wendle version"),
    pytest.param(SERVER, SERVER_JSON, GENERATIONS, id="server: server JSON before generations"),
    pytest.param(SERVER, GENERATIONS, LIBRARY_LIST, id="server: generations before library list"),
    # The library downloads start before the Wendle version is asked for, but are joined only after it.
    pytest.param(SERVER, WENDLE_VERSION, LOADER_JARS, id="server: Wendle version before library download"),
]
# Folders a failing run may have made before its first failure: the instance and server folders are
# made before any fetch; the server's libraries come only after its server JSON and library list.
MADE_EARLY = {"client": set(), "mmc": {"instances"}, "server": {"server"}}


def status_error(base_url: str, path: str, status: str) -> str:
    return f"HTTP status server error ({status}) for url ({base_url}{path})"


def emulator_and_runner(request, transport):
    """The emulator and the installer runner for `transport`: direct over HTTP/1.1, or through the HTTP/2
    front."""
    if transport == "HTTP/1.1":
        return request.getfixturevalue("emulator"), request.getfixturevalue("run_installer")
    emulator, _ = request.getfixturevalue("fronted")
    return emulator, request.getfixturevalue("run_fronted")


@pytest.mark.parametrize("transport", ["HTTP/1.1", "HTTP/2"])
@pytest.mark.parametrize("command, first, second", CASES)
def test_the_first_failure_in_sequential_order_wins(request, tmp_path, transport, command, first, second):
    emulator, run = emulator_and_runner(request, transport)
    folders = {name: tmp_path / name for name in ("minecraft", "instances", "server")}
    folders["minecraft"].mkdir()
    (folders["minecraft"] / "launcher_profiles.json").write_text('{"profiles":{}}')
    before = sorted(p.relative_to(tmp_path) for p in tmp_path.rglob("*"))

    emulator.add_fault(first, "status", status=503, delay=0.5)
    emulator.add_fault(second, "status", status=500)
    rc, out, err = run(*(arg.format(**folders) for arg in command))

    lines = out.splitlines()
    assert rc == 1 and len(lines) == 1 and lines[0].startswith(ERROR_PREFIX), out + err
    assert lines[0] == ERROR_PREFIX + status_error(emulator.base_url, first, "503 Service Unavailable")
    if first != WENDLE_VERSION:
        after = sorted(p.relative_to(tmp_path) for p in tmp_path.rglob("*"))
        made = {str(p) for p in after if p not in before and p.parts[0] != "home"}
        assert made <= MADE_EARLY.get(command[0], set()), made


# The server's library downloads run together; when two fail, the error names the one the server
# document lists first, whichever fails first. A library the document gives no digest for starts its jar
# with its checksum files, but a failing checksum file is reported before its own jar's failure, as when
# the jar waited for it.
FIRST_LIBRARY = "/mirror/fabricmc/org/ow2/asm/asm/9.7.1/asm-9.7.1.jar"
LATER_LIBRARY = "/mirror/fabricmc/net/fabricmc/access-widener/2.1.0/access-widener-2.1.0.jar"


@pytest.mark.parametrize("transport", ["HTTP/1.1", "HTTP/2"])
@pytest.mark.parametrize("first, second", [
    pytest.param(FIRST_LIBRARY, LATER_LIBRARY, id="first library before a later one"),
    pytest.param(FIRST_LIBRARY + ".sha256", FIRST_LIBRARY, id="a library's checksum file before its jar"),
])
def test_the_first_failing_library_in_document_order_wins(request, tmp_path, transport, first, second):
    emulator, run = emulator_and_runner(request, transport)
    emulator.add_fault(first, "status", status=503, delay=0.5)
    emulator.add_fault(second, "status", status=500)
    rc, out, err = run("server", "-m", GAME, "-d", str(tmp_path / "server"))

    lines = out.splitlines()
    assert rc == 1 and len(lines) == 1, out + err
    assert lines[0] == (ERROR_PREFIX + "Failed to download library: "
                        + status_error(emulator.base_url, first, "503 Service Unavailable"))
    assert not (tmp_path / "server" / "libraries" / FIRST_LIBRARY.removeprefix("/mirror/fabricmc/")).exists()
    assert [p.name for p in (tmp_path / "server").rglob(".*")] == []
