"""An HTTPS server on loopback that speaks only TLS 1.1, as an outdated server or a downgrading middlebox
would: a client that insists on TLS 1.2 or later must refuse it. OpenSSL allows TLS 1.1 only at security
level 0, which the server's context sets for itself alone."""

from __future__ import annotations

import socket
import ssl
import threading
import warnings


class OldTlsServer:
    """with OldTlsServer(cert_file, key_file) as server: server.url, server.handshakes_completed."""

    def __init__(self, cert_file, key_file, host: str = "127.0.0.1"):
        self.host = host
        self.handshakes_completed = 0
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)  # TLS 1.1 is the point here
            self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.context.set_ciphers("DEFAULT:@SECLEVEL=0")
            self.context.minimum_version = ssl.TLSVersion.TLSv1_1
            self.context.maximum_version = ssl.TLSVersion.TLSv1_1
        self.context.load_cert_chain(str(cert_file), str(key_file))
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.listener.settimeout(0.2)  # to notice the end
        self._stop = threading.Event()
        self.url = f"https://{host}:{self.listener.getsockname()[1]}"
        self._thread = threading.Thread(target=self._serve, daemon=True)

    def _serve(self) -> None:
        while not self._stop.is_set():
            try:
                connection, _ = self.listener.accept()
            except TimeoutError:
                continue
            with connection:
                connection.settimeout(30)
                try:
                    with self.context.wrap_socket(connection, server_side=True) as tls:
                        self.handshakes_completed += 1
                        tls.recv(65536)
                        tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}")
                except (OSError, ssl.SSLError):
                    pass

    def __enter__(self) -> "OldTlsServer":
        self._thread.start()
        return self

    def __exit__(self, *exc) -> None:
        self._stop.set()
        self._thread.join(timeout=60)
        self.listener.close()
