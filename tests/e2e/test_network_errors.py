"""What a failed request tells a player: one error line naming the host and the cause (libcurl's text not
twice), how to trust a private CA when the certificate is not trusted, and for a generation the service does
not know, the hint first and the failed request after it."""

from __future__ import annotations

import pytest

from old_tls import OldTlsServer

ERROR_PREFIX = "Error while running Veltane Installer CLI: "
CLOSED = "https://127.0.0.1:1"  # nothing listens on port 1 of loopback


def other_ca_bundle(tmp_path):
    """A CA bundle without the emulator's throwaway CA."""
    bundle = tmp_path / "other-ca.pem"
    bundle.write_text(open("/etc/ssl/certs/ca-certificates.crt").read())
    return {"SSL_CERT_FILE": str(bundle)}


# (name, arguments, environment (a function of tmp_path), the error line's text after the prefix, in order)
CASES = [
    ("refused_listing", ["intermediary-generations"], lambda _: {"VELTANE_META_URL": CLOSED},
     [f"error sending request for url ({CLOSED}/v3/versions/intermediary_generations): "
      "could not connect to 127.0.0.1 port 1: Connection refused"]),
    ("refused_install", ["client", "-m", "1.8.9", "-d", "game"], lambda _: {"VELTANE_MANIFEST_URL": CLOSED},
     [f"error sending request for url ({CLOSED}/", "): could not connect to 127.0.0.1 port 1: Connection refused"]),
    ("untrusted_listing", ["game-versions"], other_ca_bundle,
     ["error sending request for url (https://127.0.0.1:", "): the certificate of 127.0.0.1 is not trusted (",
      "). If it uses a certificate from a private CA, name the CA's certificate file (PEM) in SSL_CERT_FILE or a "
      "folder of such files in SSL_CERT_DIR, or add it to the system's store"]),
    ("unknown_generation_listing", ["game-versions", "--gen", "9"], lambda _: {},
     ["The service does not know generation 9: its latest generation is 3, its stable one 2 "
      "('veltane-installer intermediary-generations' lists them). The request said: HTTP status client error "
      "(404 Not Found) for url (https://127.0.0.1:"]),
    ("unknown_generation_install", ["mmc", "-m", "1.8.9", "--gen", "4"], lambda _: {},
     ["The service does not know generation 4: its latest generation is 3", "The request said: HTTP status"]),
]


@pytest.mark.parametrize("args, env, fragments", [case[1:] for case in CASES], ids=[case[0] for case in CASES])
def test_a_failed_request_says_what_happened_in_one_line(run_installer, tmp_path, args, env, fragments):
    (tmp_path / "game").mkdir()
    (tmp_path / "game" / "launcher_profiles.json").write_text('{"profiles": {}}')
    rc, out, err = run_installer(*args, env=env(tmp_path))
    assert rc == 1, err
    lines = out.splitlines()
    assert len(lines) == 1 and lines[0].startswith(ERROR_PREFIX), out
    text = lines[0][len(ERROR_PREFIX):]
    position = 0
    for fragment in fragments:
        found = text.find(fragment, position)
        assert found >= 0, f"{fragment!r} not in order in {text!r}"
        position = found + len(fragment)
    # libcurl's generic text beside its detail would say the same thing twice.
    for generic in ("Couldn't connect to server", "SSL peer certificate or SSH remote key was not OK"):
        assert text.count(generic) == 0, text


def test_a_server_without_tls_1_2_is_refused(run_installer, emulator):
    # TLS 1.0 and 1.1 are refused whatever the TLS library's own configuration allows.
    with OldTlsServer(emulator.cert_file, emulator.key_file) as server:
        rc, out, err = run_installer("game-versions", env={"VELTANE_META_URL": server.url})
        assert server.handshakes_completed == 0
    assert rc == 1, err
    assert out.startswith(ERROR_PREFIX + f"error sending request for url ({server.url}/") and out.count("\n") == 1, out
    assert ("): 127.0.0.1 offers no TLS version this installer accepts: it needs TLS 1.2 or later (" in out), out
