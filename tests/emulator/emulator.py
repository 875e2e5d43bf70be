#!/usr/bin/env python3
"""HTTPS emulator of the installer's four remote services, for tests, the demo and benchmarks.

One server on loopback answers for the loader metadata service, the game version manifest
site, the Maven repository and the libraries repository (see README.md for the paths and
the world it serves). Use it in-process:

    emu = Emulator(state_dir).start()
    env = emu.env()          # VELTANE_*_URL and SSL_CERT_FILE for the installer
    emu.add_fault("/v3/versions/intermediary", status=500)
    ... emu.requests() ...
    emu.stop()

or standalone: `emulator.py --state-dir DIR` prints the base URL and writes DIR/env.sh.
"""

from __future__ import annotations

import argparse
import base64
import fnmatch
import gzip
import ipaddress
import json
import os
import select
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from world import Urls, World  # noqa: E402

CONTROL_PREFIX = "/__emulator/"
FAULT_KINDS = ("status", "body", "malformed", "drop", "stall", "close", "delay", "edit", "redirect", "bomb",
               "unsized")


# ---- TLS material --------------------------------------------------------------------

KEY_TYPES = ("ec", "rsa")


def make_certificates(directory: Path, names=(), key_type: str = "ec") -> tuple[Path, Path, Path]:
    """A throwaway CA and a server certificate for 127.0.0.1, ::1, localhost and `names` (host
    names or IP addresses), with P-256 keys or, for `key_type` "rsa", RSA-2048 keys. Wine's crypt32
    rejects a valid ECDSA signature whose r or s is shorter than 32 bytes (about one certificate set
    in seventy), so the tests under Wine use RSA."""
    if key_type not in KEY_TYPES:
        raise ValueError(f"key_type must be one of {KEY_TYPES}")
    directory.mkdir(parents=True, exist_ok=True)
    ca_key, ca_pem = directory / "ca.key", directory / "ca.pem"
    key, csr, pem = directory / "server.key", directory / "server.csr", directory / "server.pem"
    ext = directory / "server.ext"
    ext.write_text(
        "basicConstraints=critical,CA:FALSE\n"
        "keyUsage=critical,digitalSignature,keyEncipherment\n"
        "extendedKeyUsage=serverAuth\n"
        f"subjectAltName={subject_alt_names(names)}\n"
        "subjectKeyIdentifier=hash\n"
        "authorityKeyIdentifier=keyid\n"
    )
    if key_type == "rsa":
        new_key = ["-newkey", "rsa:2048", "-nodes"]
    else:
        new_key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]

    def run(*args: str) -> None:
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    run("req", "-x509", *new_key, "-keyout", str(ca_key), "-out", str(ca_pem), "-days", "30",
        "-subj", "/CN=Veltane Emulator Throwaway CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", *new_key, "-keyout", str(key), "-out", str(csr), "-subj", "/CN=127.0.0.1")
    run("x509", "-req", "-in", str(csr), "-CA", str(ca_pem), "-CAkey", str(ca_key),
        "-CAcreateserial", "-out", str(pem), "-days", "30", "-extfile", str(ext))
    return ca_pem, pem, key


def subject_alt_names(names) -> str:
    entries = ["IP:127.0.0.1", "IP:::1", "DNS:localhost"]
    for name in names:
        try:
            ipaddress.ip_address(name)
            entry = f"IP:{name}"
        except ValueError:
            entry = f"DNS:{name}"
        if entry not in entries:
            entries.append(entry)
    return ",".join(entries)


def gzipped(body: bytes) -> bytes:
    # No time stamp: the same document always gives the same bytes.
    return gzip.compress(body, compresslevel=6, mtime=0)


def accepts_gzip(header: str | None) -> bool:
    """Whether an Accept-Encoding header value allows gzip (a q=0 refuses it)."""
    for item in (header or "").split(","):
        name, _, params = item.strip().partition(";")
        if name.strip().lower() in ("gzip", "x-gzip", "*"):
            q = params.strip().lower()
            return not (q.startswith("q=") and float(q[2:] or 0) == 0)
    return False


# ---- faults --------------------------------------------------------------------------

class Fault:
    """One injected misbehaviour for the requests whose path matches `path`.

    `path` is an exact request path, or a glob (`*`, `?`, `[...]`; `*` also spans "/").
    kind:
      status     answer with `status` (default 500) and `body` (default a short text)
      body       serve `body` (str, bytes, or a JSON-able value) with `status` (default 200)
      malformed  serve the first half of the real body (or `body`), complete but cut JSON
      drop       send the headers with the full Content-Length, half the body, then close
      stall      send the headers and `keep` bytes (default: half the body), then go silent
                 for `seconds` (default: until the client leaves or the emulator stops)
      close      close the connection without answering
      delay      only the `delay` below
      edit       serve the real JSON document with values replaced: `set` maps a path to a new
                 value; a path is member names and list indexes joined by "." ("id",
                 "libraries.0.name", "0.version"), or a list of them. Hostile values (a NUL, an
                 escape sequence, "..") reach the installer exactly as a service would send them.
      redirect   answer `status` (default 302) with the header Location: `location`
      unsized    serve the real body (or `body`) chunked, without Content-Length, so its size is
                 known only once it has all arrived
      bomb       a decompression bomb: `keep` bytes (default 17 MiB) of spaces, gzip-compressed to a
                 few kilobytes, sent with Content-Encoding: gzip whether the client asked for it or not
    `delay` (seconds) is added before the answer, with any kind. `times` limits the fault
    to that many matching requests (default: all).
    """

    def __init__(self, path, kind=None, *, status=None, body=None, content_type=None,
                 delay=0.0, times=None, seconds=None, keep=None, set=None,  # noqa: A002
                 location=None):
        if kind is None and location is not None:
            kind = "redirect"
        if kind is None:
            kind = ("edit" if set is not None else "body" if body is not None
                    else "status" if status is not None else "delay")
        if kind == "edit" and not set:
            raise ValueError("an edit fault needs `set`")
        if kind not in FAULT_KINDS:
            raise ValueError(f"unknown fault kind {kind!r}")
        self.path = path
        self.kind = kind
        self.status = status
        if body is not None and not isinstance(body, (bytes, str)):
            body = json.dumps(body, separators=(",", ":"))
            content_type = content_type or "application/json"
        self.body = body.encode() if isinstance(body, str) else body
        self.content_type = content_type
        self.delay = float(delay or 0.0)
        self.times = times
        self.seconds = seconds
        self.keep = keep
        self.edits = dict(set or {})
        self.location = location

    def edited(self, body: bytes) -> bytes:
        """The JSON document `body` with this fault's values set."""
        document = json.loads(body)
        for path, value in self.edits.items():
            steps = path.split(".") if isinstance(path, str) else list(path)
            target = document
            for step in steps[:-1]:
                target = target[int(step)] if isinstance(target, list) else target[step]
            last = steps[-1]
            if isinstance(target, list):
                target[int(last)] = value
            else:
                target[last] = value
        return json.dumps(document, separators=(",", ":"), ensure_ascii=False).encode()

    def matches(self, path: str) -> bool:
        if any(c in self.path for c in "*?["):
            return fnmatch.fnmatchcase(path, self.path)
        return path == self.path

    @classmethod
    def from_json(cls, doc: dict) -> "Fault":
        doc = dict(doc)
        if "body_b64" in doc:
            doc["body"] = base64.b64decode(doc.pop("body_b64"))
        path = doc.pop("path")
        kind = doc.pop("kind", None)
        return cls(path, kind, **doc)


# ---- the server ----------------------------------------------------------------------

class _Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128

    def __init__(self, addr, emulator: "Emulator", context: ssl.SSLContext):
        self.emulator = emulator
        self.ssl_context = context
        super().__init__(addr, _Handler)

    def get_request(self):
        sock, addr = super().get_request()
        # The handshake runs later in the connection's own thread, so slow or many
        # handshakes never hold up the accept loop.
        return self.ssl_context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), addr


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True
    server_version = "VeltaneEmulator/1.0"
    sys_version = ""

    def setup(self):
        super().setup()
        self.emu: Emulator = self.server.emulator
        self.conn_id = self.emu._open_connection(self.connection)
        self.connection.settimeout(None)
        try:
            self.connection.do_handshake()
        except (OSError, ssl.SSLError):
            self.close_connection = True
            self.handshake_failed = True
        else:
            self.handshake_failed = False

    def handle(self):
        if not self.handshake_failed:
            try:
                super().handle()
            except (OSError, ssl.SSLError):
                pass

    def finish(self):
        try:
            super().finish()
        except (OSError, ssl.SSLError):
            pass
        self.emu._close_connection(self.connection)

    def log_message(self, format, *args):  # noqa: A002 - keep stderr quiet
        pass

    def do_GET(self):
        self.emu._serve(self, "GET")

    def do_HEAD(self):
        self.emu._serve(self, "HEAD")

    def do_POST(self):
        self.emu._serve(self, "POST")


class Emulator:
    """The four services on one HTTPS server. See the module docstring."""

    def __init__(self, state_dir, delay: float = 0.0, libraries: str = "default", *,
                 host: str = "127.0.0.1", port: int = 0, libraries_base: str = "host",
                 log_file=None, public_port: int | None = None, libraries_host: str = "localhost",
                 service_hosts: dict[str, str] | None = None, key_type: str = "ec", extra_versions: int = 0):
        if libraries_base not in ("host", "path"):
            raise ValueError("libraries_base must be 'host' or 'path'")
        self.state_dir = Path(state_dir)
        self.delay = delay
        self.library_set = libraries
        self.extra_versions = extra_versions
        self.host = host
        self.port = port
        self.libraries_base = libraries_base
        # The libraries repository's host name (another name for this server, so another connection).
        self.libraries_host = libraries_host
        # Host names for the metadata, manifest and Maven services (other names for this server, so
        # other connections, as with the real services); each defaults to `host`.
        self.service_hosts = dict(service_hosts or {})
        unknown = set(self.service_hosts) - {"meta", "manifest", "maven"}
        if unknown:
            raise ValueError(f"unknown services: {sorted(unknown)}")
        self.log_file = Path(log_file) if log_file else None
        # The certificates' keys (see make_certificates).
        self.key_type = key_type
        # A front (nginx_front.py) listens there: clients and the served documents use it.
        self.public_port = public_port
        self.world: World | None = None
        self._lock = threading.Lock()
        self._log: list[dict] = []
        self._faults: list[Fault] = []
        self._conn_counter = 0
        self._front_conns: dict[tuple[str, str], int] = {}
        self._sockets: set = set()
        self._stopping = threading.Event()
        self._server: _Server | None = None
        self._thread: threading.Thread | None = None
        self._t0 = time.monotonic()

    # -- lifecycle

    def start(self) -> "Emulator":
        ca, cert, key = make_certificates(self.state_dir / "tls",
                                          (self.host, self.libraries_host, *self.service_hosts.values()), self.key_type)
        self.ca_file = str(ca)
        self.cert_file, self.key_file = str(cert), str(key)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(str(cert), str(key))
        context.set_alpn_protocols(["http/1.1"])
        self._server = _Server((self.host, self.port), self, context)
        self.port = self._server.server_address[1]
        self.direct_url = f"https://{self.host}:{self.port}"
        public = self.public_port or self.port
        self.base_url = f"https://{self.host}:{public}"
        if self.libraries_base == "host":
            self.libraries_url = f"https://{self.libraries_host}:{public}"
        else:
            self.libraries_url = f"{self.base_url}/libraries"
        def service_url(name: str) -> str:
            host = self.service_hosts.get(name)
            return f"https://{host}:{public}" if host else self.base_url

        self.urls = Urls(meta=service_url("meta"), manifest=service_url("manifest"), maven=service_url("maven"),
                         libraries=self.libraries_url)
        self.world = World(self.urls, self.library_set, self.extra_versions)
        self._thread = threading.Thread(target=self._server.serve_forever, kwargs={"poll_interval": 0.1},
                                        name="emulator", daemon=True)
        self._thread.start()
        return self

    def stop(self) -> None:
        if self._server is None:
            return
        self._stopping.set()
        self._server.shutdown()
        self._server.server_close()
        with self._lock:
            sockets = list(self._sockets)
        for s in sockets:  # wake handler threads blocked on idle keep-alive connections
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        self._server = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def env(self) -> dict[str, str]:
        """Environment variables that point the installer at this emulator."""
        return {
            "VELTANE_META_URL": self.urls.meta,
            "VELTANE_MANIFEST_URL": self.urls.manifest,
            "VELTANE_MAVEN_URL": self.urls.maven,
            "VELTANE_LIBRARIES_URL": self.urls.libraries,
            "SSL_CERT_FILE": self.ca_file,
        }

    def ssl_context(self) -> ssl.SSLContext:
        """A client context that trusts the emulator's CA."""
        return ssl.create_default_context(cafile=self.ca_file)

    # -- request log

    def requests(self, path=None) -> list[dict]:
        """Logged requests (method, path, conn, time, status, ...), in arrival order.

        `path` filters like a fault pattern (exact or glob)."""
        with self._lock:
            entries = [dict(e) for e in self._log]
        if path is not None:
            probe = Fault(path, "delay")
            entries = [e for e in entries if probe.matches(e["path"])]
        return entries

    def paths(self) -> list[str]:
        return [e["path"] for e in self.requests()]

    def clear_log(self) -> None:
        with self._lock:
            self._log.clear()

    # -- faults

    def add_fault(self, path: str, kind: str | None = None, **options) -> Fault:
        fault = Fault(path, kind, **options)
        with self._lock:
            self._faults.append(fault)
        return fault

    def clear_faults(self) -> None:
        with self._lock:
            self._faults.clear()

    def reset(self) -> None:
        """Forget faults, the log and extra versions set since the start (between tests)."""
        with self._lock:
            self._faults.clear()
            self._log.clear()
        if self.world is not None and len(self.world.extra_versions) != self.extra_versions:
            self.set_extra_versions(self.extra_versions)

    def set_extra_versions(self, count: int) -> None:
        """From now on every game version list has `count` extra versions (the extra_versions option)."""
        with self._lock:
            self.world.set_extra_versions(count)

    def _take_fault(self, path: str) -> Fault | None:
        with self._lock:
            for fault in self._faults:
                if fault.matches(path):
                    if fault.times is not None:
                        fault.times -= 1
                        if fault.times <= 0:
                            self._faults.remove(fault)
                    return fault
        return None

    # -- connections

    def _open_connection(self, sock) -> int:
        with self._lock:
            self._conn_counter += 1
            self._sockets.add(sock)
            return self._conn_counter

    def _client_connection(self, h: "_Handler") -> tuple[int, str]:
        """The client's connection id and protocol. Behind a front, the front names the client's
        connection (a header per request) and the emulator's own connection is the front's: each
        (front, connection) pair gets an id from the same counter, so ids stay unique."""
        front = h.headers.get("X-Veltane-Front")
        serial = h.headers.get("X-Veltane-Connection")
        if front is None or serial is None:
            return h.conn_id, h.request_version
        with self._lock:
            key = (front, serial)
            if key not in self._front_conns:
                self._conn_counter += 1
                self._front_conns[key] = self._conn_counter
            return self._front_conns[key], h.headers.get("X-Veltane-Protocol", "")

    def _close_connection(self, sock) -> None:
        with self._lock:
            self._sockets.discard(sock)

    # -- serving

    def _serve(self, h: _Handler, method: str) -> None:
        raw = h.path.split("?", 1)[0]
        if raw.startswith(CONTROL_PREFIX):
            self._control(h, method, raw[len(CONTROL_PREFIX):])
            return
        conn, protocol = self._client_connection(h)
        entry = {
            "method": method,
            "path": raw,
            "conn": conn,
            "protocol": protocol,
            "time": round(time.monotonic() - self._t0, 6),
            "host": h.headers.get("Host"),
            "user_agent": h.headers.get("User-Agent"),
            "status": None,
            "fault": None,
            "encoding": None,
        }
        with self._lock:
            self._log.append(entry)
        fault = self._take_fault(raw)
        if fault is not None:
            entry["fault"] = fault.kind
        delay = self.delay + (fault.delay if fault else 0.0)
        if delay and self._stopping.wait(delay):
            h.close_connection = True
            return
        found = self.world.resolve(raw) if method in ("GET", "HEAD") else None
        status, body, ctype = (200, *found) if found else (404, b"Not Found\n", "text/plain")
        kind = fault.kind if fault else None
        if kind == "close":
            entry["status"] = 0
            h.close_connection = True
            self._abort(h)
            return
        if kind == "status":
            status = fault.status or 500
            body = fault.body if fault.body is not None else f"Emulated failure {status}\n".encode()
            ctype = fault.content_type or "text/plain"
        elif kind == "body":
            status = fault.status or 200
            body = fault.body
            ctype = fault.content_type or "application/json"
        elif kind == "edit" and found:
            body = fault.edited(body)
            status = fault.status or status
        elif kind == "malformed":
            source = fault.body if fault.body is not None else body
            body = source[: max(1, len(source) // 2)]
            status = fault.status or 200
        elif kind == "redirect":
            status = fault.status or 302
            body = b"Moved\n"
            ctype = "text/plain"
        elif kind == "unsized":
            status = fault.status or 200
            body = fault.body if fault.body is not None else body
        elif kind == "bomb":
            status = fault.status or 200
            body = gzipped(b" " * (fault.keep if fault.keep is not None else 17 << 20))
            ctype = "application/json"
            entry["encoding"] = "gzip"
        # JSON answers go compressed to a client that accepts it, as the real services do; faults that
        # cut or stream the body keep sending the plain bytes.
        if (entry["encoding"] is None and ctype.startswith("application/json") and status == 200
                and kind not in ("malformed", "drop", "stall", "unsized")
                and accepts_gzip(h.headers.get("Accept-Encoding"))):
            body = gzipped(body)
            entry["encoding"] = "gzip"
        entry["status"] = status
        # The body as sent (compressed when it was): what a benchmark counts as transferred.
        entry["bytes"] = 0 if method == "HEAD" else len(body)
        try:
            h.send_response(status)
            h.send_header("Content-Type", ctype)
            if kind == "redirect":
                h.send_header("Location", fault.location)
            if entry["encoding"]:
                h.send_header("Content-Encoding", entry["encoding"])
            if ctype.startswith("application/json"):
                h.send_header("Vary", "Accept-Encoding")
            if kind == "unsized":
                h.send_header("Transfer-Encoding", "chunked")
            else:
                h.send_header("Content-Length", str(len(body)))
            h.end_headers()
            if method == "HEAD":
                pass
            elif kind == "drop":
                h.wfile.write(body[: len(body) // 2])
                h.wfile.flush()
                h.close_connection = True
                self._abort(h)
            elif kind == "stall":
                keep = fault.keep if fault.keep is not None else len(body) // 2
                h.wfile.write(body[:keep])
                h.wfile.flush()
                self._stall(h, fault.seconds)
                h.close_connection = True
                self._abort(h)
            elif kind == "unsized":
                for start in range(0, len(body), 65536):
                    piece = body[start:start + 65536]
                    h.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                h.wfile.write(b"0\r\n\r\n")
            else:
                h.wfile.write(body)
                h.wfile.flush()
            # When the whole answer was handed to the connection (benchmarks time what follows).
            entry["sent"] = round(time.monotonic() - self._t0, 6)
        except (OSError, ssl.SSLError):
            h.close_connection = True
        if self.log_file:
            with self._lock, open(self.log_file, "a") as f:
                f.write(json.dumps(entry) + "\n")

    def _stall(self, h: _Handler, seconds) -> None:
        deadline = None if seconds is None else time.monotonic() + float(seconds)
        sock = h.connection
        while not self._stopping.is_set():
            if deadline is not None and time.monotonic() >= deadline:
                return
            try:
                readable, _, _ = select.select([sock], [], [], 0.1)
                if readable and not sock.recv(1024):
                    return  # the client gave up
            except (OSError, ssl.SSLError, ValueError):
                return

    @staticmethod
    def _abort(h: _Handler) -> None:
        try:
            h.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def _control(self, h: _Handler, method: str, what: str) -> None:
        status, doc = 200, {"ok": True}
        try:
            length = int(h.headers.get("Content-Length") or 0)
            payload = json.loads(h.rfile.read(length) or b"null") if length else None
            if method == "GET" and what == "log":
                doc = self.requests()
            elif method == "GET" and what == "world":
                doc = self.world.summary()
            elif method == "GET" and what == "env":
                doc = self.env()
            elif method == "POST" and what == "fault":
                for item in payload if isinstance(payload, list) else [payload]:
                    self._add_fault_json(item)
            elif method == "POST" and what == "reset":
                self.reset()
            elif method == "POST" and what == "clear-log":
                self.clear_log()
            else:
                status, doc = 404, {"error": f"unknown control request {method} {what}"}
        except (ValueError, KeyError, TypeError) as e:
            status, doc = 400, {"error": str(e)}
        body = json.dumps(doc).encode()
        h.send_response(status)
        h.send_header("Content-Type", "application/json")
        h.send_header("Content-Length", str(len(body)))
        h.end_headers()
        h.wfile.write(body)

    def _add_fault_json(self, item: dict) -> None:
        fault = Fault.from_json(item)
        with self._lock:
            self._faults.append(fault)


# ---- standalone ----------------------------------------------------------------------

def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description="HTTPS emulator of the installer's remote services")
    parser.add_argument("--state-dir", required=True, help="directory for the CA, env.sh and logs")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--delay-ms", type=float, default=0.0, help="added before every answer")
    parser.add_argument("--libraries", choices=("default", "small", "large", "many"), default="default",
                        help="library set the server launch documents list")
    parser.add_argument("--libraries-base", choices=("host", "path"), default="host",
                        help="libraries repository at https://localhost:PORT (host) or BASE/libraries (path)")
    parser.add_argument("--log-file", help="append one JSON line per request")
    parser.add_argument("--extra-versions", type=int, default=0,
                        help="this many more (uninstallable) releases in every game version list")
    parser.add_argument("--libraries-host", default="localhost",
                        help="host name of the libraries repository (another name for --host)")
    for service in ("meta", "manifest", "maven"):
        parser.add_argument(f"--{service}-host", help=f"host name of the {service} service (another name for --host)")
    parser.add_argument("--key-type", choices=KEY_TYPES, default="ec",
                        help="the certificates' keys (rsa for programs under Wine)")
    parser.add_argument("--http2-front", action="store_true",
                        help="put nginx in front (HTTP/2 and HTTP/1.1, nginx_front.py); print its URL")
    args = parser.parse_args(argv)

    state = Path(args.state_dir)
    state.mkdir(parents=True, exist_ok=True)
    options = dict(host=args.host, libraries_base=args.libraries_base, log_file=args.log_file,
                   libraries_host=args.libraries_host, key_type=args.key_type, extra_versions=args.extra_versions,
                   service_hosts={s: getattr(args, f"{s}_host") for s in ("meta", "manifest", "maven")
                                  if getattr(args, f"{s}_host")})
    front = None
    if args.http2_front:
        from nginx_front import start_behind_front  # noqa: PLC0415 - nginx only when asked for

        emu, front = start_behind_front(state, delay=args.delay_ms / 1000.0, libraries=args.libraries,
                                        **options)
        (state / "front.json").write_text(json.dumps({"pid": front.pid, "access_log": str(front.access_log),
                                                      "direct_url": emu.direct_url}))
    else:
        emu = Emulator(state, args.delay_ms / 1000.0, args.libraries, port=args.port, **options)
        emu.start()
    with open(state / "env.sh", "w") as f:
        for k, v in emu.env().items():
            f.write(f"export {k}='{v}'\n")
    print(emu.base_url, flush=True)

    done = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: done.set())
    done.wait()
    if front is not None:
        front.stop()
    emu.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
