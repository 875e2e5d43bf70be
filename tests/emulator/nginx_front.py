#!/usr/bin/env python3
"""An HTTP/2 front for the emulator: Debian's nginx as a TLS proxy with `http2`.

The emulator speaks HTTP/1.1 only. To let tests and benchmarks reach an HTTP/2 server, nginx
listens on a free loopback port with the emulator's own certificate (so the emulator's CA is still
the one to trust), offers h2 and http/1.1 through ALPN, and passes every request on to the
emulator over kept-alive HTTP/1.1 connections. The emulator is started with `public_port` set to
the front's port, so the URLs in its documents lead back through the front.

The emulator's request log stays meaningful: nginx tells it, per request, the client's connection
(its `$connection` serial) and protocol (`$server_protocol`), and the emulator logs those as `conn`
and `protocol`. nginx's own access log (`access_log`, one JSON object a line) has the same.

    with reserve_port() as port:
        emu = Emulator(state, public_port=port.number).start()
        front = NginxFront(state / "nginx", port, emu).start()
    ... emu.env() ...
    front.stop(); emu.stop()

or `start_behind_front(state_dir, **emulator_options)` for both; standalone through
`emulator.py --http2-front`. nginx runs as one process (no master, no user switch: it works the
same as root in CI and as a developer), with every path it writes below its state directory, and
is stopped by `stop()`; no system nginx service is involved.
"""

from __future__ import annotations

import json
import os
import secrets
import shutil
import socket
import subprocess
import time
from pathlib import Path


def nginx_binary() -> str:
    found = shutil.which("nginx") or ("/usr/sbin/nginx" if os.access("/usr/sbin/nginx", os.X_OK) else None)
    if not found:
        raise RuntimeError("nginx is not installed (scripts/install-deps.sh installs nginx-light)")
    return found


class ReservedPort:
    """A free loopback port held until the front listens on it.

    The socket is bound with SO_REUSEADDR and never listens, so nginx (which sets SO_REUSEADDR
    too) can bind the same port while nobody else is handed it: no window between choosing the
    port and nginx taking it."""

    def __init__(self, host: str = "127.0.0.1"):
        self.host = host
        self._sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._sock.bind((host, 0))
        self.number = self._sock.getsockname()[1]

    def release(self) -> None:
        if self._sock is not None:
            self._sock.close()
            self._sock = None

    def __enter__(self) -> "ReservedPort":
        return self

    def __exit__(self, *exc) -> None:
        self.release()


def reserve_port(host: str = "127.0.0.1") -> ReservedPort:
    return ReservedPort(host)


CONFIG = """\
# Written by tests/emulator/nginx_front.py; every path lies below {state}.
daemon off;
master_process off;
worker_processes 1;
pid {state}/nginx.pid;
error_log {state}/error.log notice;

events {{
    worker_connections 1024;
}}

http {{
    log_format veltane escape=json
        '{{"conn":$connection,"requests":$connection_requests,"protocol":"$server_protocol",'
        '"host":"$host:$server_port","method":"$request_method","path":"$uri","status":$status,'
        '"time":$msec}}';
    access_log {state}/access.log veltane;

    client_body_temp_path {state}/tmp/client;
    proxy_temp_path {state}/tmp/proxy;
    fastcgi_temp_path {state}/tmp/fastcgi;
    uwsgi_temp_path {state}/tmp/uwsgi;
    scgi_temp_path {state}/tmp/scgi;

    upstream emulator {{
        server {upstream_host}:{upstream_port};
        keepalive 128;
    }}

    server {{
        listen {host}:{port} ssl http2;
        ssl_certificate {cert};
        ssl_certificate_key {key};
        ssl_protocols TLSv1.2 TLSv1.3;
        keepalive_timeout 300s;
        http2_max_concurrent_streams 256;

        location / {{
            proxy_pass https://emulator;
            proxy_http_version 1.1;
            proxy_set_header Connection "";
            proxy_set_header Host $host:$server_port;
            proxy_set_header X-Veltane-Front {token};
            proxy_set_header X-Veltane-Connection $connection;
            proxy_set_header X-Veltane-Protocol $server_protocol;
            # Loopback to the emulator, whose certificate is ours anyway.
            proxy_ssl_verify off;
            proxy_ssl_session_reuse on;
            # Pass answers on as they come, so the emulator's faults and delays reach the client.
            proxy_buffering off;
            proxy_request_buffering off;
            proxy_read_timeout 1h;
            proxy_send_timeout 1h;
            client_max_body_size 16m;
        }}
    }}
}}
"""


class NginxFront:
    """nginx in front of a started emulator, on a reserved port."""

    def __init__(self, state_dir, port: ReservedPort, emulator):
        self.state_dir = Path(state_dir)
        self.port = port
        self.emulator = emulator
        self.host = port.host
        self.access_log = self.state_dir / "access.log"
        self.error_log = self.state_dir / "error.log"
        self._proc: subprocess.Popen | None = None

    def start(self, timeout: float = 30.0) -> "NginxFront":
        state = self.state_dir.resolve()
        for sub in ("client", "proxy", "fastcgi", "uwsgi", "scgi"):
            (state / "tmp" / sub).mkdir(parents=True, exist_ok=True)
        config = state / "nginx.conf"
        config.write_text(CONFIG.format(state=state, host=self.host, port=self.port.number,
                                        upstream_host=self.emulator.host, upstream_port=self.emulator.port,
                                        cert=self.emulator.cert_file,
                                        key=self.emulator.key_file, token=secrets.token_hex(8)))
        self._proc = subprocess.Popen(
            [nginx_binary(), "-p", str(state), "-c", str(config), "-e", str(self.error_log)],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + timeout
        try:
            while True:
                if self._proc.poll() is not None:
                    err = self._proc.stderr.read().decode(errors="replace") if self._proc.stderr else ""
                    log = self.error_log.read_text(errors="replace") if self.error_log.exists() else ""
                    raise RuntimeError(f"nginx did not start (status {self._proc.returncode}): {err}{log}")
                try:
                    with socket.create_connection((self.host, self.port.number), timeout=1):
                        break
                except OSError:
                    if time.monotonic() > deadline:
                        raise RuntimeError("nginx did not listen in time")
                    time.sleep(0.02)
        except BaseException:
            self.stop()
            raise
        finally:
            self.port.release()
        return self

    @property
    def pid(self) -> int | None:
        return self._proc.pid if self._proc else None

    def stop(self) -> None:
        if self._proc is None:
            return
        if self._proc.poll() is None:
            self._proc.terminate()
            try:
                self._proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._proc.kill()
                self._proc.wait()
        if self._proc.stderr:
            self._proc.stderr.close()
        self._proc = None

    def requests(self) -> list[dict]:
        """nginx's access log: conn, requests, protocol, host, method, path, status, time; one
        entry per answered request, in the order the answers ended."""
        if not self.access_log.exists():
            return []
        return [json.loads(line) for line in self.access_log.read_text().splitlines() if line.strip()]

    def clear_log(self) -> None:
        # nginx keeps the file open and appends: truncating in place keeps it writing there.
        if self.access_log.exists():
            with open(self.access_log, "r+") as f:
                f.truncate(0)


def start_behind_front(state_dir, **emulator_options):
    """Start an emulator and an nginx front for it: (emulator, front). Stop the front first."""
    from emulator import Emulator  # noqa: PLC0415 - emulator imports this module lazily too

    state = Path(state_dir)
    state.mkdir(parents=True, exist_ok=True)
    with reserve_port(emulator_options.get("host", "127.0.0.1")) as port:
        emu = Emulator(state / "emulator", public_port=port.number, **emulator_options).start()
        try:
            front = NginxFront(state / "nginx", port, emu).start()
        except BaseException:
            emu.stop()
            raise
    return emu, front
