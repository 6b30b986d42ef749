#!/usr/bin/env python3
"""A small dyndns2 server for the client's tests, on 127.0.0.1 only.

  dyndns2_server.py FOLDER [MAX_REQUESTS [MAX_SECONDS]]

Listens on an ephemeral port and writes it to FOLDER/port (complete when the
file appears). Answers, read from FOLDER before every request so that a test
can change them while the server runs:
  FOLDER/address  the check-IP answer's address (default 198.51.100.7)
  FOLDER/answer   the update answer; "{ip}" becomes the address sent (default "good {ip}")
Every request is appended to FOLDER/requests as one line of tab-separated
fields: method, path with query, Authorization, User-Agent.
GET /checkip answers with the usual small page, GET /nic/update with the
answer. The server ends when FOLDER/quit appears, after MAX_REQUESTS requests
(default 50) or after MAX_SECONDS seconds (default 120), whichever comes
first, so a test that dies cannot leave it behind for long; it removes
FOLDER/port as it goes.
"""
import http.server
import os
import sys
import threading
import time
import urllib.parse


def read(folder, name, default):
    try:
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            return f.read().strip()
    except OSError:
        return default


def main():
    folder = sys.argv[1]
    max_requests = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    max_seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 120.0
    served = [0]
    done = threading.Event()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def reply(self, status, text):
            body = text.encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", "text/plain" if status != 200 or "<" not in text else "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True

        def do_GET(self):
            served[0] += 1
            fields = [self.command, self.path, self.headers.get("Authorization", ""),
                      self.headers.get("User-Agent", "")]
            with open(os.path.join(folder, "requests"), "a", encoding="utf-8") as f:
                f.write("\t".join(x.replace("\t", " ").replace("\n", " ") for x in fields) + "\n")
            path = urllib.parse.urlsplit(self.path).path
            if path == "/checkip":
                address = read(folder, "address", "198.51.100.7")
                self.reply(200, "<html><head><title>Current IP Check</title></head>"
                                f"<body>Current IP Address: {address}</body></html>\r\n")
            elif path == "/nic/update":
                query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
                sent = query.get("myip", [""])[0]
                self.reply(200, read(folder, "answer", "good {ip}").replace("{ip}", sent))
            else:
                self.reply(404, "not found")
            if served[0] >= max_requests:
                done.set()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    port_file = os.path.join(folder, "port")
    with open(port_file + ".tmp", "w", encoding="utf-8") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    deadline = time.monotonic() + max_seconds
    while not done.wait(0.1):
        if time.monotonic() > deadline or os.path.exists(os.path.join(folder, "quit")):
            break
    server.shutdown()
    server.server_close()
    try:
        os.remove(port_file)
    except OSError:
        pass


if __name__ == "__main__":
    main()
