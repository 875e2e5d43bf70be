"""A small HTTPS server with fault injection for the HTTP layer's integration tests.

Usage: http_test_server.py WORKDIR. It makes a throwaway CA (WORKDIR/ca.pem) and a certificate for
127.0.0.1 with the openssl CLI, listens on 127.0.0.1 on a free port, and prints "PORT <n>" when ready.

Routes (GET; a proxied absolute-form request is routed by its path):
  /bytes?hex=H[&type=T]   200 with the bytes H (hex), Content-Type T when given
  /status/N               status N with a short body
  /redirect/K             302 to /redirect/K-1; /redirect/0 answers "arrived"
  /big/N                  N bytes of a repeating pattern
  /drop/N                 announces 2N bytes, sends N, then closes the connection
  /stall[?meet=NAME]      announces 10 bytes, sends 1, then sends nothing for a long time; with meet, only
                          after a /barrier/NAME/2 request has arrived too (so that one's answer tells it is here)
  /headers                the request headers as a JSON object (names lower-cased)
  /barrier/NAME/N         answers "met" once N requests for NAME have arrived, so it succeeds only for
                          requests in flight together; 504 when the others are not there within 20 s
  /log                    every request so far as a JSON list of [target, connection number]
Any other path is a 404.
"""

import http.server
import itertools
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

REQUESTS = []
REQUESTS_LOCK = threading.Lock()
CONNECTION_NUMBERS = itertools.count(1)
BARRIERS = {}  # name -> [count, threading.Condition]
BARRIERS_LOCK = threading.Lock()


def meet(name, parties):
    with BARRIERS_LOCK:
        entry = BARRIERS.setdefault(name, [0, threading.Condition()])
    with entry[1]:
        entry[0] += 1
        entry[1].notify_all()
        return entry[1].wait_for(lambda: entry[0] >= parties, timeout=20)


def make_certificates(workdir):
    ca_key, ca_pem = os.path.join(workdir, "ca.key"), os.path.join(workdir, "ca.pem")
    key, csr, pem = (os.path.join(workdir, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(workdir, "server.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n")
    run = lambda *args: subprocess.run(["openssl", *args], check=True, capture_output=True)
    run("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", ca_key, "-out", ca_pem, "-days", "2",
        "-subj", "/CN=veltane test CA")
    run("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    run("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial", "-out", pem,
        "-days", "2", "-extfile", ext)
    return pem, key


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def setup(self):
        super().setup()
        self.connection_number = next(CONNECTION_NUMBERS)

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type=None, headers=()):
        if status in (204, 304) or status < 200:
            body = b""  # these responses have no body; sending one would corrupt the connection
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        target = urllib.parse.urlsplit(self.path)
        with REQUESTS_LOCK:
            REQUESTS.append([self.path, self.connection_number])
        query = urllib.parse.parse_qs(target.query)
        parts = target.path.strip("/").split("/")
        route, argument = parts[0], (parts[1] if len(parts) > 1 else "")
        if route == "bytes":
            self.reply(200, bytes.fromhex(query.get("hex", [""])[0]), query.get("type", [None])[0])
        elif route == "status":
            self.reply(int(argument), b"not what you wanted", "text/plain")
        elif route == "redirect":
            k = int(argument)
            if k == 0:
                self.reply(200, b"arrived", "text/plain")
            else:
                self.reply(302, b"", headers=[("Location", f"/redirect/{k - 1}")])
        elif route == "big":
            size = int(argument)
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = bytes(range(256)) * 256
            while size > 0:
                self.wfile.write(chunk[:size])
                size -= min(size, len(chunk))
        elif route == "drop":
            size = int(argument)
            self.send_response(200)
            self.send_header("Content-Length", str(2 * size))
            self.end_headers()
            self.wfile.write(b"n" * size)
            self.wfile.flush()
            self.close_connection = True
        elif route == "stall":
            if "meet" in query:
                meet(query["meet"][0], 2)
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(b"s")
            self.wfile.flush()
            time.sleep(60)
            self.close_connection = True
        elif route == "barrier":
            met = meet(argument, int(parts[2]))
            self.reply(200 if met else 504, b"met" if met else b"alone", "text/plain")
        elif route == "headers":
            body = json.dumps({k.lower(): v for k, v in self.headers.items()}).encode()
            self.reply(200, body, "application/json")
        elif route == "log":
            with REQUESTS_LOCK:
                body = json.dumps(REQUESTS).encode()
            self.reply(200, body, "application/json")
        else:
            self.reply(404, b"no such route", "text/plain")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # failed handshakes and dropped connections are what some tests provoke


def main():
    workdir = sys.argv[1]
    pem, key = make_certificates(workdir)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(pem, key)
    server = Server(("127.0.0.1", 0), Handler)
    # The handshake happens in the connection's own thread, so one slow client doesn't block accept().
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
