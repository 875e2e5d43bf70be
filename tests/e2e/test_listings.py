"""The listing commands end to end: exact output, the requests they make, and how they fail."""

from __future__ import annotations

import json

import pytest

ERROR_PREFIX = "Error while running Veltane Installer CLI: "

GEN2_RELEASES = "1.13.2 1.12.2 1.8.9 1.7.10 1.6.4 1.5.2 1.2.5 1.0 "


@pytest.mark.parametrize(
    "args, line, paths",
    [
        ([], GEN2_RELEASES, ["/mc-versions/version_manifest.json", "/v3/versions/intermediary"]),
        (["--show-snapshots"], "1.13.2 1.12.2 1.8.9 1.7.10 1.6.4 1.5.2 13w16a 1.2.5 1.0 ", None),
        (["--show-historical"], GEN2_RELEASES + "b1.7.3 a1.2.6 server-a0.2.8 ", None),
        (["-s", "--show-historical"],
         "1.14-pre1 1.13.2 1.12.2 1.8.9 1.7.10 1.6.4 1.5.2 13w16a 1.2.5 1.0 b1.7.3 a1.2.6 server-a0.2.8 ", None),
        (["--gen", "2"], GEN2_RELEASES,
         ["/mc-versions/gen2/version_manifest.json", "/v3/versions/gen2/intermediary"]),
        (["--gen", "3", "--show-snapshots"],
         "1.14.4 18w50a 1.13.2 1.12.2 1.8.9 1.7.10 1.6.4 1.5.2 13w16a 1.2.5 1.0 ",
         ["/mc-versions/gen3/version_manifest.json", "/v3/versions/gen3/intermediary"]),
        (["--gen", "3", "--show-historical"],
         "1.14.4 1.13.2 1.12.2 1.8.9 1.7.10 1.6.4 1.5.2 1.2.5 1.0 b1.7.3 a1.2.6 server-a0.2.8 server-c1.10.1 ", None),
        (["--gen", "1", "--show-historical"], "1.12.2 1.8.9 1.5.2 1.3.2 1.2.5 1.0 b1.7.3 ", None),
    ],
)
def test_game_versions(run_installer, emulator, args, line, paths):
    rc, out, err = run_installer("game-versions", *args)
    assert (rc, out) == (0, f"Available Minecraft versions:\n\n{line}\n"), err
    if paths is not None:
        # Both documents are asked for together: in either order.
        assert sorted(emulator.paths()) == sorted(paths)


def test_game_versions_lists_an_empty_line_when_nothing_is_included(run_installer, emulator):
    emulator.add_fault("/v3/versions/intermediary", body=[
        {"version": "13w16a", "stable": True, "maven": "net.veltanemc:brisel-intermediary:13w16a"}])
    rc, out, err = run_installer("game-versions")
    assert (rc, out) == (0, "Available Minecraft versions:\n\n\n"), err


@pytest.mark.parametrize(
    "args, lines, paths",
    [
        ([], ["Latest Fabric Loader version: 0.17.0-beta.2", "Available Fabric Loader versions:",
              "0.16.10 0.16.9 0.15.11 0.10.6+build.214 "],
         ["/v3/versions/fabric-loader"]),
        (["--show-betas"], ["Latest Fabric Loader version: 0.17.0-beta.2", "Available Fabric Loader versions:",
                            "0.17.0-beta.2 0.16.10 0.16.9 0.16.0-beta.7 0.15.11 0.10.6+build.214 "], None),
        (["--loader-type", "quilt"], ["Latest Quilt Loader version: 0.28.0-beta.5", "Available Quilt Loader versions:",
                                      "0.27.1 0.26.4 "], None),
        (["-b", "--loader-type", "Quilt", "--gen", "3"],
         ["Latest Quilt Loader version: 0.28.0-beta.5", "Available Quilt Loader versions:",
          "0.28.0-beta.5 0.27.1 0.26.4 0.26.0-beta.1 "],
         ["/v3/versions/gen3/quilt-loader"]),
        (["--gen", "1"], ["Latest Fabric Loader version: 0.16.10-rc.1", "Available Fabric Loader versions:",
                          "0.16.9 0.14.21 "],
         ["/v3/versions/gen1/fabric-loader"]),
        (["--loader-type", "QUILT", "--gen", "1"],
         ["Latest Quilt Loader version: <not available>", "Available Quilt Loader versions:", ""], None),
    ],
)
def test_loader_versions(run_installer, emulator, args, lines, paths):
    rc, out, err = run_installer("loader-versions", *args)
    assert (rc, out) == (0, "\n".join(lines) + "\n"), err
    if paths is not None:
        # Only the list asked for: the other loader's service trouble cannot break the listing.
        assert emulator.paths() == paths


def test_intermediary_generations(run_installer, emulator):
    rc, out, err = run_installer("intermediary-generations")
    assert (rc, out) == (0, "Latest Generation: 3\nStable Generation: 2\n"), err
    assert emulator.paths() == ["/v3/versions/intermediary_generations"]


def test_generations_are_printed_in_decimal(run_installer, emulator):
    emulator.add_fault("/v3/versions/intermediary_generations",
                       body={"stableIntermediaryGeneration": 0, "latestIntermediaryGeneration": 4294967295})
    rc, out, err = run_installer("intermediary-generations")
    assert (rc, out) == (0, "Latest Generation: 4294967295\nStable Generation: 0\n"), err


@pytest.mark.parametrize(
    "args, hosts",
    [
        (["game-versions", "--gen", "2"], {"manifest", "meta"}),
        (["loader-versions"], {"meta"}),
        (["intermediary-generations"], {"meta"}),
    ],
)
def test_one_connection_per_service_host(run_fronted, fronted, args, hosts):
    # Over HTTP/2 the requests to a host share one connection, also those in flight together.
    emulator, _ = fronted
    # The manifest site on its own host name, so that two services are two hosts.
    manifest_host = f"localhost:{emulator.public_port}"
    rc, out, err = run_fronted(*args, env={"VELTANE_MANIFEST_URL": f"https://{manifest_host}"})
    assert rc == 0 and not out.startswith(ERROR_PREFIX), out + err
    requests = emulator.requests()
    assert {r["protocol"] for r in requests} == {"HTTP/2.0"}, requests
    connections_by_host = {}
    for request in requests:
        host = "manifest" if request["host"] == manifest_host else "meta"
        connections_by_host.setdefault(host, set()).add(request["conn"])
    assert set(connections_by_host) == hosts
    assert all(len(connections) == 1 for connections in connections_by_host.values()), requests
    assert len({r["conn"] for r in requests}) == len(hosts), requests


def _assert_one_error_line(result, *fragments):
    rc, out, err = result
    assert rc == 1, err
    lines = out.splitlines()
    assert len(lines) == 1 and lines[0].startswith(ERROR_PREFIX), out
    for fragment in fragments:
        assert fragment in lines[0]


WRONG_TYPE = {"latestIntermediaryGeneration": "3", "stableIntermediaryGeneration": 2}
UPSTREAM_QUILT_SHAPE = [{"version": "0.27.1", "maven": "org.quiltmc:quilt-loader:0.27.1", "separator": ".",
                         "build": 1}]
LATEST_WITHOUT_PENDING = {"latest": {k: "x" for k in ("old_alpha", "classic_server", "alpha_server", "old_beta",
                                                      "snapshot", "release")}, "versions": []}


@pytest.mark.parametrize(
    "args, fault_path, fault, fragments",
    [
        (["game-versions"], "/v3/versions/intermediary", {"status": 404}, ["404"]),
        (["game-versions", "--gen", "7"], None, None, ["404", "/mc-versions/gen7/version_manifest.json"]),
        (["game-versions"], "/mc-versions/version_manifest.json", {"body": LATEST_WITHOUT_PENDING}, ["pending"]),
        (["game-versions"], "/mc-versions/version_manifest.json", {"kind": "malformed"}, []),
        (["loader-versions"], "/v3/versions/fabric-loader", {"kind": "malformed"}, []),
        (["loader-versions", "--loader-type", "quilt"], "/v3/versions/quilt-loader", {"status": 503}, ["503"]),
        (["loader-versions", "--loader-type", "quilt"], "/v3/versions/quilt-loader", {"body": UPSTREAM_QUILT_SHAPE},
         ["stable"]),
        (["loader-versions"], "/v3/versions/fabric-loader", {"body": "[1, 2]"}, ["invalid type"]),
        (["intermediary-generations"], "/v3/versions/intermediary_generations", {"body": WRONG_TYPE},
         ["invalid type"]),
        (["intermediary-generations"], "/v3/versions/intermediary_generations",
         {"body": '{"latestIntermediaryGeneration":3,"stableIntermediaryGeneration":2,'
                  '"latestIntermediaryGeneration":4}'}, ["duplicate"]),
        (["intermediary-generations"], "/v3/versions/intermediary_generations", {"kind": "close"}, []),
    ],
)
def test_listing_failures(run_installer, emulator, args, fault_path, fault, fragments):
    if fault_path is not None:
        emulator.add_fault(fault_path, **fault)
    _assert_one_error_line(run_installer(*args), *fragments)


@pytest.mark.parametrize(
    "args, stalled_path",
    [
        (["game-versions"], "/v3/versions/intermediary"),
        (["loader-versions", "--loader-type", "quilt"], "/v3/versions/quilt-loader"),
        (["intermediary-generations"], "/v3/versions/intermediary_generations"),
    ],
)
def test_stalled_response_fails(run_installer, emulator, args, stalled_path):
    emulator.add_fault(stalled_path, "stall")
    _assert_one_error_line(run_installer(*args, stall_timeout=1))


def test_untrusted_certificate_fails(run_installer, emulator, tmp_path):
    # A CA bundle that does not hold the emulator's throwaway CA.
    other_ca = tmp_path / "other-ca.pem"
    other_ca.write_text(open("/etc/ssl/certs/ca-certificates.crt").read())
    _assert_one_error_line(run_installer("intermediary-generations", env={"SSL_CERT_FILE": str(other_ca)}))
    assert emulator.paths() == []


# --- --json: the same selection and order as the text listing, as one document ---------------------------

@pytest.mark.parametrize(
    "command, args",
    [
        ("game-versions", []),
        ("game-versions", ["--show-snapshots"]),
        ("game-versions", ["--show-historical", "--gen", "3"]),
        ("game-versions", ["-s", "--show-historical"]),
        ("loader-versions", []),
        ("loader-versions", ["--show-betas"]),
        ("loader-versions", ["-b", "--loader-type", "Quilt", "--gen", "3"]),
        ("loader-versions", ["--loader-type", "quilt", "--gen", "1"]),
    ],
)
def test_json_listing_names_what_the_text_listing_names(run_installer, emulator, command, args):
    text = run_installer(command, *args)
    document = run_installer(command, *args, "--json")
    assert (text.returncode, document.returncode) == (0, 0), text.stderr + document.stderr
    listed = json.loads(document.stdout)
    key = "id" if command == "game-versions" else "version"
    assert [entry[key] for entry in listed["versions"]] == text.stdout.splitlines()[-1].split()
    if command == "game-versions":
        assert all(entry["stable"] == (entry["type"] == "release") for entry in listed["versions"])
    else:
        latest = text.stdout.splitlines()[0].split(": ", 1)[1]
        assert listed["latest"] == (None if latest == "<not available>" else latest)
        loader = args[args.index("--loader-type") + 1].lower() if "--loader-type" in args else "fabric"
        assert listed["loader"] == loader
        assert all(entry["stable"] == ("-" not in entry["version"]) for entry in listed["versions"])


def test_json_intermediary_generations(run_installer, emulator):
    rc, out, err = run_installer("intermediary-generations", "--json")
    assert (rc, json.loads(out)) == (0, {"latest": 3, "stable": 2}), err


@pytest.mark.parametrize("args", [["game-versions", "--json", "--gen", "7"],
                                  ["intermediary-generations", "--json"]])
def test_json_listing_failure_is_the_error_line(run_installer, emulator, args):
    if args[0] == "intermediary-generations":
        emulator.add_fault("/v3/versions/intermediary_generations", status=500)
    rc, out, err = run_installer(*args)
    lines = out.splitlines()
    assert len(lines) == 1 and lines[0].startswith(ERROR_PREFIX), out
