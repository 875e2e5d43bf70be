"""Checks that the emulator serves its world over HTTPS and that each fault behaves."""

from __future__ import annotations

import gzip
import hashlib
import http.client
import json
import shutil
import socket
import ssl
import subprocess
import sys
import urllib.error
import urllib.request
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
from emulator import Emulator  # noqa: E402
from world import GAME_VERSIONS, maven_path  # noqa: E402


@pytest.fixture(scope="module")
def emu(tmp_path_factory):
    e = Emulator(tmp_path_factory.mktemp("emu")).start()
    yield e
    e.stop()


@pytest.fixture(autouse=True)
def _clean(emu):
    emu.reset()


def fetch(emu, url_or_path, timeout=10):
    url = url_or_path if url_or_path.startswith("https://") else emu.base_url + url_or_path
    with urllib.request.urlopen(url, context=emu.ssl_context(), timeout=timeout) as r:
        return r.status, r.read()


def fetch_json(emu, path):
    status, body = fetch(emu, path)
    assert status == 200
    return json.loads(body)


def connection(emu, timeout=10):
    return http.client.HTTPSConnection("127.0.0.1", emu.port, context=emu.ssl_context(), timeout=timeout)


LOADER_KEYS = ["separator", "build", "maven", "version", "stable"]


def _check_loaders(doc):
    assert doc and "-" in doc[0]["version"]
    assert all(list(e) == LOADER_KEYS for e in doc)


def _check_profile(doc):
    assert list(doc)[:6] == ["id", "inheritsFrom", "releaseTime", "time", "type", "mainClass"]
    assert list(doc)[-1] == "libraries"


# (path, check of the decoded document)
DOCUMENTS = [
    ("/v3/versions/intermediary_generations",
     lambda d: d == {"latestIntermediaryGeneration": 3, "stableIntermediaryGeneration": 2}),
    ("/v3/versions/fabric-loader", _check_loaders),
    ("/v3/versions/gen3/quilt-loader", _check_loaders),
    ("/v3/versions/gen1/quilt-loader", lambda d: d == []),
    ("/v3/versions/gen1/intermediary",
     lambda d: {"1.2.5-client", "1.0-server", "1.3.2"} <= {e["version"] for e in d}
     and all(e["maven"].endswith(":" + e["version"]) for e in d)),
    ("/v3/versions/intermediary", lambda d: "1.3.2" not in {e["version"] for e in d}),
    ("/v3/versions/gen2/libraries/1.8.9", lambda d: len(d) == 4 and all(e["url"].endswith("/releases/") for e in d)),
    ("/v3/versions/libraries/1.13.2", lambda d: d == []),
    ("/v3/versions/gen2/fabric-loader/1.8.9/0.16.10/profile/json",
     lambda d: _check_profile(d) is None and "arguments" in d
     and any(l["name"] == "net.fabricmc:intermediary:1.8.9" for l in d["libraries"])),
    ("/v3/versions/fabric-loader/1.6.4/0.16.10/profile/json", lambda d: "arguments" not in d),
    ("/v3/versions/gen2/quilt-loader/1.8.9/0.27.1/profile/json",
     lambda d: any(l["name"] == "org.quiltmc:hashed:1.8.9" for l in d["libraries"])),
    ("/v3/versions/quilt-loader/1.2.5-client/0.27.1/server/json",
     lambda d: d["launcherMainClass"].endswith("QuiltServerLauncher")
     and all(l["url"].endswith("/") for l in d["libraries"])),
    ("/mc-versions/gen1/version_manifest.json",
     lambda d: list(d["latest"]) == ["old_alpha", "classic_server", "alpha_server", "old_beta",
                                     "snapshot", "release", "pending"]
     and {"release", "snapshot", "pending", "old_beta", "old_alpha", "alpha_server", "classic_server"}
     == {v["type"] for v in d["versions"]}),
    ("/mc-versions/version_manifest.json", lambda d: "1.14.4" not in {v["id"] for v in d["versions"]}),
    ("/api/maven/latest/version/releases/net/veltanemc/wendle",
     lambda d: d == {"isSnapshot": False, "version": "1.2.0"}),
]


@pytest.mark.parametrize("path,check", DOCUMENTS, ids=[p for p, _ in DOCUMENTS])
def test_documents(emu, path, check):
    assert check(fetch_json(emu, path)) is not False


@pytest.mark.parametrize("path", [
    "/v3/versions/gen9/intermediary",
    "/v3/versions/gen1/fabric-loader/1.13.2/0.16.9/profile/json",  # no gen1 intermediary
    "/v3/versions/fabric-loader/1.8.9/9.9.9/server/json",
    "/mc-versions/gen4/version_manifest.json",
])
def test_unknown_paths_are_404(emu, path):
    with pytest.raises(urllib.error.HTTPError) as e:
        fetch(emu, path)
    assert e.value.code == 404


def test_version_documents_and_jars_agree(emu):
    manifest = fetch_json(emu, "/mc-versions/gen3/version_manifest.json")
    for entry in manifest["versions"]:
        _, launch = fetch(emu, entry["url"])
        assert hashlib.sha1(launch).hexdigest() == entry["sha1"]
        assert b"\n" not in launch.strip()
        details = fetch_json(emu, entry["details"])
        for side, dl in details["downloads"].items():
            _, jar = fetch(emu, dl["url"])
            assert (hashlib.sha1(jar).hexdigest(), len(jar)) == (dl["sha1"], dl["size"]), (entry["id"], side)


def test_lwjgl_links(emu):
    def first_lwjgl(version):
        doc = json.loads(fetch(emu, f"/mc-versions/versions/{version}/{version}.json")[1])
        return next(l for l in doc["libraries"] if l["name"].split(":")[1] == "lwjgl")

    inside = first_lwjgl("1.8.9")["downloads"]["artifact"]["url"]
    outside = first_lwjgl("1.7.10")["downloads"]["artifact"]["url"]
    assert inside.startswith(emu.libraries_url + "/") and not outside.startswith(emu.libraries_url)
    assert first_lwjgl("1.13.2")["name"] == "org.lwjgl:lwjgl:3.1.6"
    for url in (inside, outside):
        assert fetch(emu, url)[0] == 200


def test_server_libraries_are_downloadable(emu):
    """Every library of a server document, joined as the installer joins it, is served."""
    for loader, lv in (("fabric", "0.16.10"), ("quilt", "0.27.1")):
        doc = fetch_json(emu, f"/v3/versions/{loader}-loader/1.8.9/{lv}/server/json")
        libs = doc["libraries"] + fetch_json(emu, "/v3/versions/libraries/1.8.9")
        for lib in libs:
            assert fetch(emu, lib["url"] + maven_path(lib["name"]))[0] == 200, lib
    # The renamed intermediary entry's url is the release address without a trailing "/": only the
    # path joined with one "/" is served.
    jar = maven_path("net.veltanemc:brisel-intermediary:1.2.5-client")
    assert fetch(emu, emu.base_url + "/releases/" + jar)[0] == 200
    with pytest.raises(urllib.error.HTTPError) as e:
        fetch(emu, emu.base_url + "/releases" + jar)
    assert e.value.code == 404


def test_connection_ids_and_log(emu):
    c = connection(emu)
    for path in ("/v3/versions/intermediary_generations", "/v3/versions/fabric-loader"):
        c.request("GET", path, headers={"User-Agent": "probe/1"})
        c.getresponse().read()
    c.close()
    fetch(emu, "/v3/versions/quilt-loader")
    log = emu.requests()
    assert [e["path"] for e in log] == ["/v3/versions/intermediary_generations", "/v3/versions/fabric-loader",
                                        "/v3/versions/quilt-loader"]
    assert log[0]["conn"] == log[1]["conn"] != log[2]["conn"]
    assert log[0]["user_agent"] == "probe/1" and log[0]["status"] == 200


def _get(emu, path, timeout=10):
    c = connection(emu, timeout)
    try:
        c.request("GET", path)
        r = c.getresponse()
        return r.status, r.read()
    finally:
        c.close()


P = "/v3/versions/intermediary_generations"


@pytest.mark.parametrize("fault,expect", [
    ({"kind": "status", "status": 404}, (404, None)),
    ({"status": 500}, (500, None)),
    ({"body": {"latestIntermediaryGeneration": "3", "stableIntermediaryGeneration": 2}},
     (200, b'{"latestIntermediaryGeneration":"3","stableIntermediaryGeneration":2}')),
    ({"kind": "malformed"}, (200, b'{"latestIntermediaryGeneration":3')),  # first half
    ({"kind": "drop"}, http.client.IncompleteRead),
    ({"kind": "close"}, (http.client.RemoteDisconnected, ConnectionError, ssl.SSLError)),
    ({"kind": "stall"}, (socket.timeout, TimeoutError)),
    ({"set": {"stableIntermediaryGeneration": "..\u0000\u001b[2J"}},
     (200, b'{"latestIntermediaryGeneration":3,"stableIntermediaryGeneration":"..\\u0000\\u001b[2J"}')),
], ids=["404", "500", "wrong-type", "malformed", "drop", "close", "stall", "edit"])
def test_faults(emu, fault, expect):
    emu.add_fault(P.replace("intermediary_", "intermediary?"), **fault)
    if isinstance(expect, tuple) and isinstance(expect[0], int):
        status, body = _get(emu, P)
        assert status == expect[0]
        if expect[1] is not None:
            assert body == expect[1]
    else:
        with pytest.raises(expect):
            _get(emu, P, timeout=1)
    implied = "edit" if "set" in fault else "body" if "body" in fault else "status"
    assert emu.requests(P)[0]["fault"] == (fault.get("kind") or implied)


def test_edit_fault_reaches_into_lists_and_objects(emu):
    path = "/v3/versions/gen2/fabric-loader/1.8.9/0.16.9/profile/json"
    emu.add_fault(path, set={"id": "x\u0085y", "libraries.0.name": "a:..:1", ("arguments", "jvm"): ["-X"]})
    status, body = _get(emu, path)
    document = json.loads(body)
    assert status == 200 and document["id"] == "x\u0085y" and document["libraries"][0]["name"] == "a:..:1"
    assert document["arguments"]["jvm"] == ["-X"]
    assert list(document)[0] == "id"  # members keep their places


def test_fault_times_delay_and_control_paths(emu):
    c = connection(emu)
    fault = json.dumps({"path": "/v3/*", "status": 503, "times": 1, "delay": 0.05})
    c.request("POST", "/__emulator/fault", body=fault, headers={"Content-Type": "application/json"})
    assert c.getresponse().read() == b'{"ok": true}'
    assert _get(emu, P)[0] == 503
    assert _get(emu, P)[0] == 200  # spent after one use
    c.request("GET", "/__emulator/log")
    log = json.loads(c.getresponse().read())
    assert [e["status"] for e in log] == [503, 200]
    c.request("POST", "/__emulator/reset", body=b"")
    c.getresponse().read()
    assert emu.requests() == []


@pytest.mark.skipif(shutil.which("java") is None, reason="needs a Java runtime")
def test_fixture_jars_run(emu, tmp_path):
    """The served loader jar starts the served game jar, with the Wendle agent attached."""
    names = {
        "loader.jar": "/releases/" + maven_path("net.fabricmc:fabric-loader:0.16.10"),
        "wendle.jar": "/api/maven/latest/file/releases/net/veltanemc/wendle",
        "guava.jar": "/releases/" + maven_path("com.google.guava:guava:21.0"),
    }
    for name, path in names.items():
        (tmp_path / name).write_bytes(fetch(emu, path)[1])
    details = fetch_json(emu, "/mc-versions/versions/1.8.9/details.json")
    (tmp_path / "server.jar").write_bytes(fetch(emu, details["downloads"]["server"]["url"])[1])
    out = subprocess.run(["java", "-javaagent:wendle.jar", "-cp", "loader.jar:guava.jar",
                          "net.fabricmc.loader.impl.launch.server.FabricServerLauncher", "nogui"],
                         cwd=tmp_path, capture_output=True, text=True, timeout=60).stdout
    assert "WENDLE AGENT ACTIVE" in out
    assert "FIXTURE LOADER fabric 0.16.10" in out
    assert "GAME STARTED side=server version=1.8.9 args=[nogui]" in out
    assert "GAME shared class from" in out and "guava.jar" in out


def test_world_covers_every_version_kind():
    kinds = {v.type for v in GAME_VERSIONS}
    assert kinds == {"release", "snapshot", "pending", "old_beta", "old_alpha", "alpha_server", "classic_server"}


# JSON goes gzip-compressed only to a client that accepts it; jars never; a bomb whatever was asked.
@pytest.mark.parametrize("path, accept, expected", [
    ("/v3/versions/intermediary_generations", "gzip", "gzip"),
    ("/v3/versions/intermediary_generations", "deflate, gzip;q=0.5", "gzip"),
    ("/v3/versions/intermediary_generations", "gzip;q=0", None),
    ("/v3/versions/intermediary_generations", None, None),
    ("/mirror/fabricmc/org/ow2/asm/asm/9.7.1/asm-9.7.1.jar", "gzip", None),
])
def test_json_is_compressed_when_accepted(emu, path, accept, expected):
    plain = fetch(emu, path)[1]
    conn = connection(emu)
    conn.request("GET", path, headers={"Accept-Encoding": accept} if accept else {})
    response = conn.getresponse()
    body = response.read()
    conn.close()
    assert response.getheader("Content-Encoding") == expected
    assert (gzip.decompress(body) if expected else body) == plain
    assert emu.requests(path)[-1]["encoding"] == expected


def test_a_bomb_is_small_on_the_wire_and_huge_decoded(emu):
    emu.add_fault("/v3/versions/intermediary_generations", "bomb", keep=17 << 20)
    conn = connection(emu)
    conn.request("GET", "/v3/versions/intermediary_generations")
    response = conn.getresponse()
    body = response.read()
    conn.close()
    assert response.getheader("Content-Encoding") == "gzip" and len(body) < 64 * 1024
    assert gzip.decompress(body) == b" " * (17 << 20)
