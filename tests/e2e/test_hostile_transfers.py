"""Services that answer with hostile values: redirects that leave https, a Wendle jar that is not the one
its repository's checksum names, documents and files far larger than they should be, and a jar manifest
that inflates without end. Each is refused with one error line, leaving no temporary file behind."""

from __future__ import annotations

import hashlib
import http.server
import io
import re
import subprocess
import threading
import zipfile
from pathlib import Path

import pytest

from conftest import installer_path

ERROR = "Error while running Veltane Installer CLI: "
COMPLETION = "Installation complete!"
FABRIC_LATEST = "0.17.0-beta.2"
WENDLE = "1.2.0"
GENERATIONS = "/v3/versions/intermediary_generations"
WENDLE_FILE = "/api/maven/latest/file/releases/net/veltanemc/wendle"
WENDLE_RELEASE = f"/releases/net/veltanemc/wendle/{WENDLE}/wendle-{WENDLE}.jar"
LOADER_JAR = f"/mirror/fabricmc/net/fabricmc/fabric-loader/{FABRIC_LATEST}/fabric-loader-{FABRIC_LATEST}.jar"
ASM_JAR = "/mirror/fabricmc/org/ow2/asm/asm/9.7.1/asm-9.7.1.jar"
TEMPORARY = re.compile(r"\.(part|tmp)$")
MiB = 1 << 20


def error_line(result) -> str:
    lines = result.stdout.splitlines()
    assert result.returncode == 1 and len(lines) == 1 and lines[0].startswith(ERROR), result
    return lines[0][len(ERROR):]


def temporary_files(folder: Path) -> list:
    return sorted(str(p) for p in folder.rglob("*") if TEMPORARY.search(p.name))


def files_below(folder: Path) -> dict:
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*")) if p.is_file()}


@pytest.fixture
def minecraft(home) -> Path:
    folder = home / ".minecraft"
    folder.mkdir()
    (folder / "launcher_profiles.json").write_text('{"profiles":{}}')
    return folder


# --- Redirects go to https only. ---------------------------------------------------------------------

@pytest.fixture
def plain_http_server():
    """A plain-HTTP server on loopback that would serve anything; it records the requests it gets."""
    received = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            received.append(self.path)
            body = b'{"latestIntermediaryGeneration":3,"stableIntermediaryGeneration":2}'
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{server.server_address[1]}", received
    server.shutdown()
    server.server_close()


@pytest.mark.parametrize("target", [
    "{plain}/v3/versions/intermediary_generations",   # a downgrade to plain http
    "HTTP://127.0.0.1:1/x",                           # the scheme in capitals
    "ftp://127.0.0.1:1/x",
    "file:///etc/passwd",
    "gopher://127.0.0.1:1/x",
    "dict://127.0.0.1:1/x",
])
def test_a_redirect_away_from_https_is_an_error_naming_both_addresses(run_installer, emulator,
                                                                       plain_http_server, target):
    plain, received = plain_http_server
    location = target.format(plain=plain)
    emulator.add_fault(GENERATIONS, location=location)

    result = run_installer("intermediary-generations")

    message = error_line(result)
    assert f"({emulator.base_url}{GENERATIONS})" in message, message
    assert f"({location})".lower() in message.lower(), message
    assert "only https redirects are followed" in message
    assert received == []


@pytest.mark.parametrize("status", [301, 302, 303, 307, 308])
def test_a_redirect_to_https_is_followed(run_installer, emulator, status):
    emulator.add_fault(GENERATIONS, status=status, location=f"{emulator.base_url}/v3/versions/gen3/intermediary",
                       times=1)
    emulator.add_fault("/v3/versions/gen3/intermediary", body={"latestIntermediaryGeneration": 5,
                                                               "stableIntermediaryGeneration": 4})

    result = run_installer("intermediary-generations")

    assert result.stdout.splitlines() == ["Latest Generation: 5", "Stable Generation: 4"], result


def test_a_downgrading_redirect_of_a_download_leaves_no_file(run_installer, emulator, plain_http_server, tmp_path):
    plain, received = plain_http_server
    emulator.add_fault(ASM_JAR, location=f"{plain}{ASM_JAR}")
    server = tmp_path / "server"

    result = run_installer("server", "-m", "1.8.9", "-d", server)

    message = error_line(result)
    assert message.startswith("Failed to download library: error following redirect"), message
    assert f"({plain}{ASM_JAR})" in message
    assert received == []
    assert temporary_files(server) == []
    assert not (server / "libraries/org/ow2/asm/asm/9.7.1/asm-9.7.1.jar").exists()


# --- The Wendle jar is checked against the checksum its repository publishes. -------------------------

def wendle_jar(emulator) -> bytes:
    return emulator.world.resolve(WENDLE_FILE)[0]


SHA256_FILE = WENDLE_RELEASE + ".sha256"
SHA1_FILE = WENDLE_RELEASE + ".sha1"
OTHER_JAR = b"PK\x03\x04 not the released agent"

# name: (faults as (path, options), the checksum file the run must ask for last, expected error or None)
WENDLE_CASES = {
    "sha256 published and matching": ([], SHA256_FILE, None),
    "served jar differs from the sha256": ([(WENDLE_FILE, {"body": OTHER_JAR})], SHA256_FILE,
                                           "does not match the checksum its repository publishes: expected SHA-256"),
    "sha256 wrong": ([(SHA256_FILE, {"body": "0" * 64})], SHA256_FILE,
                     "does not match the checksum its repository publishes: expected SHA-256 " + "0" * 64),
    "sha256 in sha256sum form": ([(SHA256_FILE, {"body": "{sha256}  wendle-1.2.0.jar\n"})], SHA256_FILE, None),
    "sha256 missing, sha1 matching": ([(SHA256_FILE, {"status": 404})], SHA1_FILE, None),
    "sha256 missing, sha1 wrong": ([(SHA256_FILE, {"status": 404}), (SHA1_FILE, {"body": "F" * 40})], SHA1_FILE,
                                   "expected SHA-1 " + "f" * 40),
    "neither published: taken unchecked": ([(SHA256_FILE, {"status": 404}), (SHA1_FILE, {"status": 404})],
                                           SHA1_FILE, None),
    "sha256 file holds no digest": ([(SHA256_FILE, {"body": "<html>not found</html>"})], SHA256_FILE,
                                    "does not hold a SHA-256 digest"),
    "sha256 file fails": ([(SHA256_FILE, {"status": 500})], SHA256_FILE, "HTTP status server error (500"),
}


@pytest.mark.parametrize("mode", ["client", "server"])
@pytest.mark.parametrize("case", list(WENDLE_CASES))
def test_wendle_is_checked_against_its_published_checksum(run_installer, emulator, minecraft, tmp_path, mode,
                                                          case):
    faults, last_checksum, expected_error = WENDLE_CASES[case]
    sha256 = hashlib.sha256(wendle_jar(emulator)).hexdigest()
    for path, options in faults:
        options = {k: (v.format(sha256=sha256) if isinstance(v, str) else v) for k, v in options.items()}
        emulator.add_fault(path, **options)
    folder = minecraft if mode == "client" else tmp_path / "server"
    before = files_below(minecraft)

    if mode == "client":
        result = run_installer("client", "-m", "1.8.9", "--dir", minecraft)
        agent = minecraft / "versions" / f"fabric-loader-{FABRIC_LATEST}-1.8.9" / "wendle.jar"
    else:
        result = run_installer("server", "-m", "1.8.9", "-d", folder)
        agent = folder / "libraries" / "net/veltanemc/wendle" / f"wendle-{WENDLE}.jar"

    checksum_requests = [p for p in emulator.paths() if p.startswith(WENDLE_RELEASE + ".")]
    assert checksum_requests[-1] == last_checksum
    assert temporary_files(folder) == []
    if expected_error is None:
        assert result.stdout.splitlines()[:1] == [COMPLETION], result
        assert agent.read_bytes() == wendle_jar(emulator)
    else:
        assert expected_error in error_line(result)
        assert not agent.exists()
        if mode == "client":
            assert files_below(minecraft) == before


# --- Bounded input. ----------------------------------------------------------------------------------

def max_rss_kib(result_stderr: str) -> int:
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result_stderr).group(1))


def run_measured(emulator, home, tmp_path, *args):
    """The installer under /usr/bin/time -v: (stdout, peak memory in KiB)."""
    env = {"HOME": str(home), "PATH": "/usr/bin:/bin", **emulator.env()}
    proc = subprocess.run(["/usr/bin/time", "-v", str(installer_path()), *args], env=env, cwd=tmp_path,
                          capture_output=True, text=True, timeout=300)
    return proc.stdout, max_rss_kib(proc.stderr)


@pytest.mark.parametrize("kind", ["body", "unsized"])
def test_a_40_mb_document_is_refused_while_it_streams(emulator, home, tmp_path, kind):
    if not Path("/usr/bin/time").exists():
        pytest.skip("/usr/bin/time is not installed")
    _, baseline = run_measured(emulator, home, tmp_path, "intermediary-generations")
    # One member holding a 40 MB string: held whole, it would cost its size at least twice over.
    document = b'{"latestIntermediaryGeneration":3,"stableIntermediaryGeneration":2,"padding":"' + \
        b"x" * (40 * 1000 * 1000) + b'"}'
    emulator.add_fault(GENERATIONS, kind, body=document)

    stdout, peak = run_measured(emulator, home, tmp_path, "intermediary-generations")

    assert stdout == (f"{ERROR}The JSON document at {emulator.base_url}{GENERATIONS} is larger than 16777216 "
                      "bytes, the most the installer accepts for one; the download was stopped.\n")
    # Generous: the 16 MiB cap and some slack above a normal run (measured: +0 with a Content-Length,
    # +16 MiB without), well below the document's own 40 MB. A sanitizer's allocator keeps its own
    # bookkeeping and freed blocks, so there the figure says nothing about the program.
    if b"__asan_init" not in installer_path().read_bytes():
        assert peak - baseline < 26 * 1024, (baseline, peak)


@pytest.mark.parametrize("kind", ["body", "unsized"])
@pytest.mark.parametrize("what", ["library jar over the cap", "server jar over its published size"])
def test_an_oversized_download_is_cut_off_and_leaves_nothing(run_installer, emulator, tmp_path, kind, what):
    server = tmp_path / "server"
    server.mkdir()
    (server / "server.jar").write_bytes(b"PK old server jar")
    if what == "library jar over the cap":
        path, size = ASM_JAR, 64 * MiB + 1
        expected = f"The library jar at {emulator.base_url}{ASM_JAR} is larger than 67108864 bytes"
    else:
        served = emulator.world.server_jars["1.8.9"]
        path = next(p for p in emulator.world.game_files if p.endswith("/server.jar")
                    and emulator.world.game_files[p] == served)
        size = len(served) + 1
        expected = (f"The server jar at {emulator.base_url}{path} is larger than its published size of "
                    f"{len(served)} bytes; the download was stopped.")
    emulator.add_fault(path, kind, body=b"\0" * size)

    result = run_installer("server", "-m", "1.8.9", "-d", server, "--download-minecraft")

    assert expected in error_line(result)
    assert temporary_files(server) == []
    assert (server / "server.jar").read_bytes() == b"PK old server jar"


def jar_with_manifest(manifest: bytes, declared_size: int | None = None) -> bytes:
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("META-INF/MANIFEST.MF", manifest)
    data = buffer.getvalue()
    if declared_size is not None:
        # Both headers claim a small entry; the deflated stream still inflates to the whole manifest.
        real = len(manifest).to_bytes(4, "little")
        data = data.replace(real, declared_size.to_bytes(4, "little"))
    return data


@pytest.mark.parametrize("declared", ["honestly", "as 100 bytes"])
def test_a_huge_jar_manifest_is_not_read_whole(run_installer, emulator, tmp_path, declared):
    manifest = b"Manifest-Version: 1.0\r\n" + b"X-Padding: " + b"y" * (8 * MiB) + b"\r\n" + \
        b"Main-Class: net.fabricmc.loader.impl.launch.server.FabricServerLauncher\r\n\r\n"
    emulator.add_fault(LOADER_JAR, body=jar_with_manifest(manifest, None if declared == "honestly" else 100))
    # Published by no checksum file, so the jar's content is what is read.
    for digest in ("sha256", "sha1"):
        emulator.add_fault(f"{LOADER_JAR}.{digest}", status=404)
    server = tmp_path / "server"

    result = run_installer("server", "-m", "1.8.9", "-d", server)

    message = error_line(result)
    assert "META-INF/MANIFEST.MF" in message, message
    if declared == "honestly":
        assert f"declares {len(manifest)} bytes, more than the 1048576 read for it" in message
    assert temporary_files(server) == []
