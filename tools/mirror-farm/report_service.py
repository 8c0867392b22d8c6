#!/usr/bin/env python3
"""A loopback HTTPS stand-in for the statistics and crash services.

  report_service.py serve --state DIR --ca CA.pem [--address A] [--port N] [--records DIR]
                          [--owner PID]
  report_service.py summary --records DIR

serve listens on A (127.0.0.1 by default) at port N (a free one by default; the port is written
to DIR/port once it accepts), with a certificate for that address signed by the mirror farm's
test CA. The tests start it on their own; farm.py starts it as the farm's report service. Every
request is recorded whole: the request line and headers in RECORDS/NNNN.head, the body in
NNNN.body (RECORDS is DIR/requests unless --records says otherwise; the head is written last, so
a head file means a complete record). How it answers comes from DIR/answer, read for each
request:

  accept         200, {"result":{"res":true}}
  refuse         200, {"result":{"res":false}}
  text           200, plain text
  error          500 with a short body
  endless        200 with a body that never ends
  silent         reads the request and never answers
  redirect URL   302 to URL

It ends on SIGTERM, or once process PID is gone.

summary prints one line per kind of report that the records hold, in the setup's terms:
"start report", "final report (install status ...)", "log upload", "crash report (dump N bytes,
log N bytes)", "other request (...)". Standard library only.
"""

import argparse
import email.parser
import email.policy
import json
import http.server
import os
import signal
import socket
import socketserver
import ssl
import sys
import threading
import time

sys.dont_write_bytecode = True  # keep the source folders clean
import farm  # noqa: E402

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

    def __init__(self, state, address, port, records):
        super().__init__((address, port), Handler)
        self.state = state
        self.recorder = Recorder(records)

    def server_bind(self):
        # HTTPServer's own asks the resolver for the address's name (getfqdn): a lookup that
        # could leave the machine for an address that has no name.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    def answer(self):
        try:
            with open(os.path.join(self.state, "answer"), encoding="utf-8") as answer_file:
                return answer_file.read().strip()
        except FileNotFoundError:
            return "accept"


def tls_context(state, address, ca_path):
    ca_key = farm.ensure_ca(ca_path)
    farm.make_mirror_certificate(state, address, ca_path, ca_key)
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


STATISTICS_PATH = "/api/install/online.php"
LOG_PATH = "/api/install/index_log.php"
CRASH_PATH = "/api/install/index_crash.php"


def form_parts(head, body):
    """{name: bytes} of a recorded multipart/form-data request; empty when it is none."""
    content_type = next((line.split(":", 1)[1].strip() for line in head.split("\r\n")
                         if line.lower().startswith("content-type:")), "")
    if not content_type.startswith("multipart/form-data"):
        return {}
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        f"Content-Type: {content_type}\r\n\r\n".encode("latin-1") + body)
    if not message.is_multipart():
        return {}
    return {part.get_param("name", header="content-disposition"): part.get_payload(decode=True)
            for part in message.iter_parts()}


def describe(head, body):
    """What one recorded request is, in the setup's terms."""
    request_line = head.split("\r\n", 1)[0]
    fields = request_line.split(" ")
    path = fields[1].split("?", 1)[0] if len(fields) > 1 else ""
    parts = form_parts(head, body)
    if path == STATISTICS_PATH and "json_data" in parts:
        try:
            status = json.loads(parts["json_data"]).get("install_status", "")
        except (ValueError, AttributeError):
            return "statistics post (json_data is not a JSON object)"
        return "start report" if status == "start" else f"final report (install status {status})"
    if path == LOG_PATH:
        return "log upload"
    if path == CRASH_PATH:
        attachments = [f"{what} {len(parts[name])} bytes" for what, name in
                       (("dump", "crash_dump"), ("log", "crash_log")) if name in parts]
        return "crash report (" + (", ".join(attachments) or "no dump, no log") + ")"
    return f"other request ({request_line})"


def summarise(records):
    """One line per recorded request, in arrival order."""
    lines = []
    names = sorted(name[:-5] for name in os.listdir(records) if name.endswith(".head")) \
        if os.path.isdir(records) else []
    for stem in names:
        with open(os.path.join(records, stem + ".head"), "rb") as head_file:
            head = head_file.read().decode("latin-1")
        with open(os.path.join(records, stem + ".body"), "rb") as body_file:
            body = body_file.read()
        lines.append(describe(head, body))
    return lines


def serve(arguments):
    state = os.path.abspath(arguments.state)
    os.makedirs(state, exist_ok=True)
    records = os.path.abspath(arguments.records or os.path.join(state, "requests"))
    service = Service(state, arguments.address, arguments.port, records)
    # The handshake happens on the request's own thread, so one stuck client holds no other.
    service.socket = tls_context(state, arguments.address,
                                 os.path.abspath(arguments.ca)).wrap_socket(
        service.socket, server_side=True, do_handshake_on_connect=False)
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(
        target=service.shutdown, daemon=True).start())
    if arguments.owner:
        threading.Thread(target=watch_owner, args=(arguments.owner, service), daemon=True).start()
    with open(os.path.join(state, "port.new"), "w", encoding="ascii") as port_file:
        port_file.write(str(service.server_address[1]))
    os.replace(os.path.join(state, "port.new"), os.path.join(state, "port"))
    service.serve_forever()


def main():
    parser = argparse.ArgumentParser(description="Recording HTTPS report service.")
    commands = parser.add_subparsers(dest="command", required=True)
    serving = commands.add_parser("serve", help="answer and record requests")
    serving.add_argument("--state", required=True)
    serving.add_argument("--ca", required=True)
    serving.add_argument("--address", default="127.0.0.1")
    serving.add_argument("--port", type=int, default=0)
    serving.add_argument("--records")
    serving.add_argument("--owner", type=int)
    summary = commands.add_parser("summary", help="say what the recorded requests are")
    summary.add_argument("--records", required=True)
    arguments = parser.parse_args()
    if arguments.command == "serve":
        serve(arguments)
    else:
        for line in summarise(arguments.records):
            print(line)


if __name__ == "__main__":
    main()
