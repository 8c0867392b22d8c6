#!/usr/bin/env python3
"""A loopback HTTPS stand-in for the statistics and crash services.

  report_service.py --state DIR --ca CA.pem [--owner PID]

Listens on 127.0.0.1 at a free port (written to DIR/port once it accepts), with a certificate
for that address signed by the mirror farm's test CA. Every request is recorded whole: the
request line and headers in DIR/requests/NNNN.head, the body in NNNN.body (the head is written
last, so a head file means a complete record). How it answers comes from DIR/answer, read for
each request:

  accept         200, {"result":{"res":true}}
  refuse         200, {"result":{"res":false}}
  text           200, plain text
  error          500 with a short body
  endless        200 with a body that never ends
  silent         reads the request and never answers
  redirect URL   302 to URL

It ends on SIGTERM, or once process PID is gone. Standard library only.
"""

import argparse
import http.server
import os
import signal
import socket
import ssl
import sys
import threading
import time

sys.dont_write_bytecode = True  # keep the source folders clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "mirror-farm"))
import farm  # noqa: E402

ADDRESS = "127.0.0.1"
ACCEPTED = b'{"result":{"res":true}}'
REFUSED = b'{"result":{"res":false}}'


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.count = 0
        os.makedirs(folder, exist_ok=True)

    def record(self, head, body):
        with self.lock:
            self.count += 1
            stem = os.path.join(self.folder, f"{self.count:04d}")
        with open(stem + ".body", "wb") as body_file:
            body_file.write(body)
        with open(stem + ".head.new", "wb") as head_file:
            head_file.write(head)
        os.replace(stem + ".head.new", stem + ".head")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *arguments):
        pass

    def do_GET(self):
        self.handle_request()

    def do_POST(self):
        self.handle_request()

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    self.rfile.readline()
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def handle_request(self):
        body = self.read_body()
        head = self.requestline + "\r\n" + "".join(
            f"{name}: {value}\r\n" for name, value in self.headers.items())
        self.server.recorder.record(head.encode("latin-1"), body)
        answer = self.server.answer()
        if answer == "silent":
            self.wait_until_client_leaves()
        elif answer == "endless":
            self.send_endless_body()
        elif answer.startswith("redirect "):
            self.send_answer(302, b"moved", {"Location": answer.split(" ", 1)[1]})
        elif answer == "error":
            self.send_answer(500, b"internal error")
        elif answer == "text":
            self.send_answer(200, b"OK, thank you")
        elif answer == "refuse":
            self.send_answer(200, REFUSED)
        else:
            self.send_answer(200, ACCEPTED)

    def send_answer(self, status, body, headers=None):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def send_endless_body(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Connection", "close")
        self.end_headers()
        chunk = b'{"result":' + b" " * 65536
        try:
            while True:
                self.wfile.write(chunk)
        except OSError:
            pass
        self.close_connection = True

    def wait_until_client_leaves(self):
        self.connection.settimeout(1.0)
        while True:
            try:
                if not self.connection.recv(4096):
                    break
            except socket.timeout:
                continue
            except OSError:
                break
        self.close_connection = True


class Service(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, state):
        super().__init__((ADDRESS, 0), Handler)
        self.state = state
        self.recorder = Recorder(os.path.join(state, "requests"))

    def answer(self):
        try:
            with open(os.path.join(self.state, "answer"), encoding="utf-8") as answer_file:
                return answer_file.read().strip()
        except FileNotFoundError:
            return "accept"


def tls_context(state, ca_path):
    ca_key = farm.ensure_ca(ca_path)
    farm.make_mirror_certificate(state, ADDRESS, ca_path, ca_key)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(state, "cert.pem"), os.path.join(state, "key.pem"))
    return context


def watch_owner(owner, service):
    while True:
        time.sleep(1.0)
        try:
            os.kill(owner, 0)
        except ProcessLookupError:
            threading.Thread(target=service.shutdown, daemon=True).start()
            return


def main():
    parser = argparse.ArgumentParser(description="Recording HTTPS report service.")
    parser.add_argument("--state", required=True)
    parser.add_argument("--ca", required=True)
    parser.add_argument("--owner", type=int)
    arguments = parser.parse_args()
    state = os.path.abspath(arguments.state)
    os.makedirs(state, exist_ok=True)
    service = Service(state)
    # The handshake happens on the request's own thread, so one stuck client holds no other.
    service.socket = tls_context(state, os.path.abspath(arguments.ca)).wrap_socket(
        service.socket, server_side=True, do_handshake_on_connect=False)
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(
        target=service.shutdown, daemon=True).start())
    if arguments.owner:
        threading.Thread(target=watch_owner, args=(arguments.owner, service), daemon=True).start()
    with open(os.path.join(state, "port.new"), "w", encoding="ascii") as port_file:
        port_file.write(str(service.server_address[1]))
    os.replace(os.path.join(state, "port.new"), os.path.join(state, "port"))
    service.serve_forever()


if __name__ == "__main__":
    main()
