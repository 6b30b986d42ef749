#!/usr/bin/env python3
"""A small dyndns2 server for the client's tests, on 127.0.0.1 and ::1 only.

  dyndns2_server.py FOLDER [MAX_REQUESTS [MAX_SECONDS]] [--providers]

Listens on an ephemeral port of 127.0.0.1 and writes it to FOLDER/port
(complete when the file appears); before that, on one of ::1 (the IPv6 check
pages' loopback), written to FOLDER/port6, or "none" there where the host has
no IPv6 loopback. Both answer alike. What it answers is read from FOLDER before every request, so
that a test can change it while the server runs.

Updates (GET /nic/update, and any other path below /nic/):
  FOLDER/status       the HTTP status (default 200)
  FOLDER/retry_after  when present, sent as Retry-After
  FOLDER/location     when present, sent as Location (meant for a 3xx status)
  FOLDER/answer       the body; "{ip}" becomes the myip sent (default "good {ip}"
                      once per host name sent)
Check pages:
  GET /checkip        the usual small page, "Current IP Address: A", with A
                      from FOLDER/address (default 198.51.100.7)
  GET /check/NAME     FOLDER/check-NAME: a file holding only "status NNN"
                      answers with that status and an empty body; any other
                      content is sent as it stands with status 200; no file,
                      404. NAME is letters, digits, "-" and "_" only.
A request in proxy form ("GET http://host:port/path", as a client sends to an
HTTP proxy) is answered as if it were addressed to this server, whatever host
it names.

With --providers it also answers HTTPS on port 443 as the providers with
their own APIs do (provider_apis.py), under their real host names: it makes
a throw-away CA and a certificate for those names, points the names at a
loopback address of its own in /etc/hosts and trusts the CA in the system's
bundle while it runs (loopback_names.py), and takes both out again as it
ends. The address is written to FOLDER/provider_address before FOLDER/port.
With --providers=untrusted the names point at it but its CA is not trusted:
a client that checks certificates refuses it, and each handshake that
failed is a line in FOLDER/refused_handshakes.

Every request is appended to FOLDER/requests as one line of tab-separated
fields: method, target as received (so a proxied request keeps its
"http://host:port" part), Authorization, User-Agent, Host, the basic
credentials decoded: "user:password" when they are UTF-8, else "!hex:"
and their bytes in hexadecimal (so a test sees which encoding was sent),
"https" for a request to the provider names, else "http", the
request's body (blanks for its tabs and line ends), and its Content-Type
and X-Filter headers.

The server ends when FOLDER/quit appears, after MAX_REQUESTS requests
(default 50) or after MAX_SECONDS seconds (default 120), whichever comes
first, so a test that dies cannot leave it behind for long; it removes
FOLDER/port as it goes.
"""
import base64
import binascii
import http.server
import os
import random
import re
import signal
import socket
import ssl
import sys
import threading
import time
import urllib.parse

CHECK_NAME = re.compile(r"[A-Za-z0-9_-]+")
STATUS_LINE = re.compile(r"status\s+([1-5][0-9][0-9])\s*")


def read_raw(folder, name):
    """The file's bytes, or None when it is not there."""
    try:
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()
    except OSError:
        return None


def read(folder, name, default):
    data = read_raw(folder, name)
    return default if data is None else data.decode("utf-8", "replace").strip()


def credentials(authorization):
    """The decoded "user:password" of a basic Authorization header."""
    scheme, _, encoded = authorization.partition(" ")
    if scheme.lower() != "basic":
        return ""
    try:
        raw = base64.b64decode(encoded.strip(), validate=True)
    except (binascii.Error, ValueError):
        return "!base64"
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return "!hex:" + raw.hex()


def split_target(target):
    """Path and query of a request target, in origin form ("/p?q") or in
    the absolute form a client uses towards a proxy ("http://h:p/p?q")."""
    if re.match(r"[A-Za-z][A-Za-z0-9+.-]*://", target):
        parts = urllib.parse.urlsplit(target)
        return parts.path or "/", parts.query
    path, _, query = target.partition("?")
    return path, query.partition("#")[0]


def gone(folder):
    """The test asked the server to end, or gave up on it and removed its
    folder (a server still waiting for the provider names when the test
    stopped waiting)."""
    return os.path.exists(os.path.join(folder, "quit")) or not os.path.isdir(folder)


def main():
    options = [a for a in sys.argv[1:] if a.startswith("--")]
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    providers = "--providers" in options or "--providers=untrusted" in options
    trusted = "--providers=untrusted" not in options
    folder = args[0]
    max_requests = int(args[1]) if len(args) > 1 else 50
    max_seconds = float(args[2]) if len(args) > 2 else 120.0
    served = [0]
    lock = threading.Lock()
    done = threading.Event()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        scheme = "http"

        def log_message(self, *args):
            pass

        def reply(self, status, body, headers=()):
            data = body.encode("utf-8") if isinstance(body, str) else body
            # These statuses carry no body by definition.
            bodiless = status < 200 or status in (204, 304)
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            if not bodiless:
                html = status == 200 and b"<" in data
                if not any(name.lower() == "content-type" for name, _ in headers):
                    self.send_header("Content-Type", "text/html" if html else "text/plain")
                self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            if not bodiless:
                self.wfile.write(data)
            self.close_connection = True

        def record(self):
            self.recorded = True
            authorization = self.headers.get("Authorization", "")
            fields = [self.command, self.path, authorization,
                      self.headers.get("User-Agent", ""), self.headers.get("Host", ""),
                      credentials(authorization), self.scheme, getattr(self, "body", ""),
                      self.headers.get("Content-Type", ""), self.headers.get("X-Filter", "")]
            line = "\t".join(x.replace("\t", " ").replace("\r", " ").replace("\n", " ")
                             for x in fields) + "\n"
            with lock:
                served[0] += 1
                with open(os.path.join(folder, "requests"), "a", encoding="utf-8") as f:
                    f.write(line)
                return served[0]

        def update(self, query):
            status_text = read(folder, "status", "200")
            if not re.fullmatch(r"[1-5][0-9][0-9]", status_text):
                # A broken set-up must not look like an answer the client
                # could be right to accept.
                self.reply(500, f"dyndns2_server: unusable status file {status_text!r}")
                return
            fields = urllib.parse.parse_qs(query)
            sent = fields.get("myip", [""])[0]
            names = [n for n in fields.get("hostname", [""])[0].split(",") if n]
            headers = []
            retry_after = read(folder, "retry_after", "")
            if retry_after:
                headers.append(("Retry-After", retry_after))
            location = read(folder, "location", "")
            if location:
                headers.append(("Location", location))
            # As dyndns2 servers answer: one line per host name, in order.
            default = "\n".join("good {ip}" for _ in names) or "good {ip}"
            self.reply(int(status_text), read(folder, "answer", default).replace("{ip}", sent),
                       headers)

        def check(self, name):
            data = read_raw(folder, "check-" + name) if CHECK_NAME.fullmatch(name) else None
            if data is None:
                self.reply(404, "not found")
                return
            status = STATUS_LINE.fullmatch(data.decode("utf-8", "replace"))
            if status:
                self.reply(int(status.group(1)), b"")
            else:
                self.reply(200, data)

        def do_GET(self):
            count = self.record()
            path, query = split_target(self.path)
            if path == "/checkip":
                address = read(folder, "address", "198.51.100.7")
                self.reply(200, "<html><head><title>Current IP Check</title></head>"
                                f"<body>Current IP Address: {address}</body></html>\r\n")
            elif path.startswith("/nic/"):
                self.update(query)
            elif path.startswith("/check/"):
                self.check(path[len("/check/"):])
            else:
                self.reply(404, "not found")
            if count >= max_requests:
                done.set()

    class ProviderHandler(Handler):
        scheme = "https"
        api_state = {}

        def do_GET(self):
            length = int(self.headers.get("Content-Length", "0") or "0")
            self.body = self.rfile.read(min(length, 65536)).decode("utf-8", "replace")
            count = self.record()
            path, query = split_target(self.path)
            with lock:
                status, body, headers = provider_apis.answer(
                    folder, self.api_state, self.headers.get("Host", ""), self.headers,
                    self.command, path, query, self.body, self.client_address[0])
            self.reply(status, body, headers)
            if count >= max_requests:
                done.set()

        do_POST = do_PATCH = do_PUT = do_DELETE = do_GET

    servers = []
    lease = None
    if providers:
        # A run that is stopped must still take the names out.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
        lease = loopback_names.Lease()
    try:
        if lease is not None:
            lease.acquire()
            if gone(folder):
                return
        serve(folder, servers, Handler, ProviderHandler if providers else None, lease, trusted,
              max_seconds, done)
    except Exception as error:
        # The test stops waiting for a server that will never come up, and
        # says why.
        detail = getattr(error, "stderr", b"") or b""
        if not gone(folder):
            with open(os.path.join(folder, "failed"), "w", encoding="utf-8") as f:
                f.write(f"{error!r} {detail.decode('utf-8', 'replace')}")
        raise
    finally:
        if lease is not None:
            lease.release()
        tls = os.path.join(folder, "tls")
        for name in ("server.pem", "server.key", "ca.pem"):
            try:
                os.remove(os.path.join(tls, name))
            except OSError:
                pass
        try:
            os.rmdir(tls)
        except OSError:
            pass


class TlsServer(http.server.ThreadingHTTPServer):
    """HTTPS, the handshake made in the request's own thread: a client that
    refuses the certificate, or never says hello, holds up no other."""
    daemon_threads = True
    context = None
    folder = None

    def finish_request(self, request, client_address):
        # A client that checks the certificate and does not trust it ends
        # the connection without a request: in the handshake, or (TLS 1.3,
        # where the server's part of it is over first) after it. The test
        # can tell that from a client that never came.
        outcome = "no request"
        try:
            request = self.context.wrap_socket(request, server_side=True)
            handler = self.RequestHandlerClass(request, client_address, self)
            if getattr(handler, "recorded", False):
                return
        except ssl.SSLError as error:
            outcome = error.reason or "ssl error"
        except OSError as error:
            outcome = type(error).__name__
        with open(os.path.join(self.folder, "refused_handshakes"), "a", encoding="utf-8") as f:
            f.write(f"{outcome}\n")

    def handle_error(self, request, client_address):
        pass


def serve(folder, servers, Handler, ProviderHandler, lease, trusted, max_seconds, done):
    if ProviderHandler is not None:
        tls = os.path.join(folder, "tls")
        loopback_names.make_certificate(tls)
        if gone(folder):
            return
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(tls, "server.pem"), os.path.join(tls, "server.key"))
        # A loopback address of this run's own: another root's run (the
        # x86 stage beside the win64 one) has port 443 on another.
        for attempt in range(50):
            address = f"127.{random.randint(1, 254)}.{random.randint(0, 255)}.{random.randint(1, 254)}"
            try:
                https = TlsServer((address, 443), ProviderHandler)
                break
            except OSError:
                if attempt == 49:
                    raise
        https.context = context
        https.folder = folder
        servers.append(https)
        with open(os.path.join(tls, "ca.pem"), encoding="ascii") as f:
            lease.publish(address, f.read() if trusted else None)
        with open(os.path.join(folder, "provider_address"), "w", encoding="utf-8") as f:
            f.write(address)
    port6 = "none"
    try:
        class Server6(http.server.ThreadingHTTPServer):
            address_family = socket.AF_INET6
        server6 = Server6(("::1", 0), Handler)
        server6.daemon_threads = True
        servers.append(server6)
        port6 = str(server6.server_address[1])
    except OSError:
        pass
    with open(os.path.join(folder, "port6.tmp"), "w", encoding="utf-8") as f:
        f.write(port6)
    os.replace(os.path.join(folder, "port6.tmp"), os.path.join(folder, "port6"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    servers.append(server)
    port_file = os.path.join(folder, "port")
    with open(port_file + ".tmp", "w", encoding="utf-8") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    for each in servers:
        threading.Thread(target=each.serve_forever, daemon=True).start()
    deadline = time.monotonic() + max_seconds
    while not done.wait(0.1):
        if time.monotonic() > deadline or gone(folder):
            break
    for each in servers:
        each.shutdown()
        each.server_close()
    try:
        os.remove(port_file)
    except OSError:
        pass


# Its helpers beside it, without compiled copies left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loopback_names  # noqa: E402
import provider_apis  # noqa: E402

if __name__ == "__main__":
    main()
