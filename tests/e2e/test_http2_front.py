"""Installs through an HTTP/2 server: the emulator behind Debian's nginx (tests/emulator/nginx_front.py).

The installer offers HTTP/2 and must complete every mode over it, with every request on HTTP/2 and, since
its transfers to one host wait for that host's connection to multiplex, one connection per host.
"""

from __future__ import annotations

import time
from collections import Counter

import pytest

COMPLETION = "Installation complete!"


def prepare_minecraft(tmp_path):
    folder = tmp_path / "minecraft"
    folder.mkdir()
    (folder / "launcher_profiles.json").write_text('{"profiles":{}}')
    return folder


MODES = [
    pytest.param(lambda t: ["client", "-m", "1.8.9", "-d", prepare_minecraft(t)],
                 "minecraft/versions/fabric-loader-0.17.0-beta.2-1.8.9/wendle.jar", id="client"),
    pytest.param(lambda t: ["mmc", "-m", "1.8.9", "--generate-zip", "true", "-d", t / "instances"],
                 "instances/Veltane Gen2 Fabric 1.8.9.zip", id="mmc"),
    pytest.param(lambda t: ["server", "-m", "1.8.9", "-d", t / "server"],
                 "server/fabric-server-launch.jar", id="server"),
]


@pytest.mark.parametrize("args, written", MODES)
def test_install_through_http2_front(run_fronted, fronted, tmp_path, args, written):
    emu, front = fronted
    rc, out, err = run_fronted(*args(tmp_path))
    assert rc == 0 and out.startswith(COMPLETION), out + err
    assert (tmp_path / written).is_file()

    assert_one_http2_connection_per_host(emu, front)


def assert_one_http2_connection_per_host(emu, front):
    served = emu.requests()
    # nginx writes a request's line once its answer is out; the installer may have exited a moment before.
    deadline = time.monotonic() + 10
    while len(front.requests()) < len(served) and time.monotonic() < deadline:
        time.sleep(0.05)
    proxied = front.requests()
    assert Counter(r["path"] for r in proxied) == Counter(r["path"] for r in served)
    # Nothing asked twice in one run.
    assert [p for p, n in Counter(r["path"] for r in served).items() if n > 1] == []
    assert {r["protocol"] for r in proxied} == {"HTTP/2.0"}, proxied
    assert {r["protocol"] for r in served} == {"HTTP/2.0"}, served

    # One multiplexed connection per host, in nginx's numbering and in the emulator's log alike.
    for log in (proxied, served):
        by_host = {}
        for r in log:
            by_host.setdefault(r["host"], set()).add(r["conn"])
        assert all(len(conns) == 1 for conns in by_host.values()), by_host
