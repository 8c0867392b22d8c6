#!/usr/bin/env python3
"""A download mirror that plays the faults a stock web server cannot.

Serves one file under "/download/<file name>" and a capacity answer under "/flag.php", over HTTP
on port 80 and HTTPS on port 443 of one address (8080 and 8443 behind a relay). farm.py starts it with a settings file; the
fault settings and the request kinds each applies to are listed in FAULTS below and in the
README's "Mirror farm" section. Standard library only.
"""

import argparse
import json
import mmap
import os
import select
import socket
import ssl
import struct
import sys
import threading
import time

# Request kinds: "head" (HEAD of the file), "get" (GET of the file without Range), "range" (GET of
# the file with Range), "flag" (the capacity query).
KINDS = ("head", "get", "range", "flag")

# Fault setting -> request kinds it applies to unless "<setting>_on" lists others.
FAULTS = {
    "length": ("head",),
    "no_length": ("head", "get", "range"),
    "redirect": ("head", "get", "range"),
    "status": ("head", "get", "range"),
    "stall_after": ("get", "range"),
    "close_after": ("get", "range"),
    "reset_after": ("get", "range"),
    "ignore_range": ("range",),
    "corrupt": ("get", "range"),
    "rate": ("get", "range"),
    "connection_rate": ("get", "range"),
    "silent": ("head",),
}
BODY_CUTS = ("stall_after", "close_after", "reset_after")
DEFAULT_FLAG = "1 ok"

CHUNK = 256 * 1024
FLIPPED = bytes(0xFF - value for value in range(256))
KEEP, CLOSE, RESET = "keep", "close", "reset"
REASONS = {200: "OK", 206: "Partial Content", 302: "Found", 404: "Not Found",
           405: "Method Not Allowed", 416: "Range Not Satisfiable", 500: "Internal Server Error",
           502: "Bad Gateway", 503: "Service Unavailable", 504: "Gateway Timeout"}


def is_count(value):
    return isinstance(value, int) and not isinstance(value, bool) and value >= 0


def check_faults(settings):
    """Returns the first problem of a mirror's fault settings as text, or None."""
    for key, value in settings.items():
        if key.endswith("_on"):
            if key[:-3] not in FAULTS:
                return f"unknown setting '{key}'"
            if not isinstance(value, list) or any(kind not in KINDS for kind in value):
                return f"'{key}' must list request kinds out of {', '.join(KINDS)}"
            continue
        if key not in FAULTS:
            continue
        if key in ("no_length", "ignore_range", "silent"):
            if not isinstance(value, bool):
                return f"'{key}' must be true or false"
        elif key == "redirect":
            if not isinstance(value, str) or not value.startswith(("http://", "https://")):
                return "'redirect' must be an http:// or https:// URL"
        elif key == "status":
            if not isinstance(value, int) or not 400 <= value <= 599:
                return "'status' must be an HTTP error status (400-599)"
        elif key == "corrupt":
            if not isinstance(value, list) or not all(
                    isinstance(span, list) and len(span) == 2 and all(map(is_count, span))
                    for span in value):
                return "'corrupt' must be a list of [offset, length] pairs"
        elif key in ("rate", "connection_rate"):
            if not is_count(value) or value == 0:
                return f"'{key}' must be a positive number of bytes per second"
        elif not is_count(value):
            return f"'{key}' must be a number of bytes"
    if sum(1 for cut in BODY_CUTS if cut in settings) > 1:
        return f"only one of {', '.join(BODY_CUTS)} may be set"
    return None


class TokenBucket:
    """A byte rate shared by its takers (every connection of the mirror, or one); a taker that
    overdraws waits."""

    def __init__(self, rate):
        self.rate = float(rate)
        self.burst = max(self.rate / 20, 1.0)
        self.lock = threading.Lock()
        self.tokens = 0.0
        self.stamp = time.monotonic()

    def take(self, count):
        with self.lock:
            now = time.monotonic()
            self.tokens = min(self.burst, self.tokens + (now - self.stamp) * self.rate)
            self.stamp = now
            self.tokens -= count
            wait = -self.tokens / self.rate
        if wait > 0:
            time.sleep(wait)


def parse_range(text, size):
    """(first, last) of a single "bytes=" range, "unsatisfiable", or None to send the whole."""
    unit, _, ranges = text.partition("=")
    if unit.strip().lower() != "bytes" or "," in ranges:
        return None
    first, dash, last = ranges.strip().partition("-")
    if not dash:
        return None
    try:
        if first == "":
            suffix = int(last)
            if suffix <= 0:
                return "unsatisfiable"
            return max(size - suffix, 0), size - 1
        start = int(first)
        end = int(last) if last else size - 1
    except ValueError:
        return None
    if start >= size or end < start:
        return "unsatisfiable"
    return start, min(end, size - 1)


def read_request(reader):
    """(method, path, headers, keep-alive) of the next request, or None at the end."""
    line = reader.readline(65537)
    parts = line.decode("latin-1").split()
    if len(parts) != 3:
        return None
    method, target, version = parts
    headers = {}
    while True:
        header = reader.readline(65537)
        if not header:
            return None
        if header in (b"\r\n", b"\n"):
            break
        name, _, value = header.decode("latin-1").partition(":")
        headers[name.strip().lower()] = value.strip()
    body_length = headers.get("content-length", "0")
    if body_length.isdigit() and int(body_length) > 0:
        reader.read(int(body_length))
    connection = headers.get("connection", "").lower()
    keep = connection != "close" if version == "HTTP/1.1" else connection == "keep-alive"
    return method, target.split("?", 1)[0], headers, keep


class FaultMirror:
    def __init__(self, settings):
        self.settings = settings
        self.file_path = "/download/" + os.path.basename(settings["file"])
        self.file = open(settings["file"], "rb")
        self.size = os.fstat(self.file.fileno()).st_size
        self.image = (mmap.mmap(self.file.fileno(), 0, access=mmap.ACCESS_READ)
                      if self.size else b"")
        self.flag = settings.get("flag", DEFAULT_FLAG).encode("utf-8")
        self.corrupt = [(offset, offset + length) for offset, length in
                        settings.get("corrupt", []) if length > 0]
        rate = settings.get("rate")
        self.bucket = TokenBucket(rate) if rate else None
        self.chunk = max(8 * 1024, min(CHUNK, rate // 40)) if rate else CHUNK
        self.log = open(settings["request_log"], "a", buffering=1) \
            if settings.get("request_log") else None
        self.log_lock = threading.Lock()

    def applies(self, fault, kind):
        if fault not in self.settings or self.settings[fault] is False:
            return False
        return kind in self.settings.get(fault + "_on", FAULTS[fault])

    def serve_connection(self, connection, tls_context):
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        sock, reader, outcome = connection, None, CLOSE
        try:
            if tls_context:
                sock = tls_context.wrap_socket(connection, server_side=True)
            reader = sock.makefile("rb")
            scheme = "https" if tls_context else "http"
            outcome = KEEP
            while outcome == KEEP:
                request = read_request(reader)
                if request is None:
                    break
                outcome = self.answer(sock, scheme, *request)
        except (OSError, ValueError):
            outcome = CLOSE
        finally:
            if outcome == RESET:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            if reader:
                reader.close()
            sock.close()

    def answer(self, sock, scheme, method, path, headers, keep):
        if path == "/flag.php":
            kind = "flag"
        elif path == self.file_path:
            kind = "head" if method == "HEAD" else "range" if "range" in headers else "get"
        else:
            kind = None
        record = [scheme, method, path, headers.get("range", "-"), 0, 0]
        try:
            if method not in ("GET", "HEAD"):
                return self.send_simple(sock, record, 405, keep)
            if kind is None:
                return self.send_simple(sock, record, 404, keep)
            if self.applies("silent", kind):
                wait_for_peer_to_close(sock)
                return CLOSE
            if self.applies("status", kind):
                return self.send_simple(sock, record, self.settings["status"], keep)
            if self.applies("redirect", kind):
                return self.send_redirect(sock, record, kind, keep)
            if kind == "flag":
                return self.send_simple(sock, record, 200, keep, self.flag)
            return self.send_file(sock, record, kind, headers, keep)
        finally:
            self.write_log(record)

    def send_head(self, sock, record, status, fields, keep, body=b""):
        record[4] = status
        lines = [f"HTTP/1.1 {status} {REASONS.get(status, 'Error')}",
                 "Server: norvik-fault-mirror",
                 time.strftime("Date: %a, %d %b %Y %H:%M:%S GMT", time.gmtime())]
        lines += [f"{name}: {value}" for name, value in fields]
        lines.append("Connection: keep-alive" if keep else "Connection: close")
        sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body)

    def send_simple(self, sock, record, status, keep, body=None):
        if body is None:
            body = f"{status} {REASONS.get(status, 'Error')}\n".encode("latin-1")
        content = body if record[1] == "GET" else b""
        self.send_head(sock, record, status, [("Content-Type", "text/plain"),
                                              ("Content-Length", len(body))], keep, content)
        record[5] = len(content)
        return KEEP if keep else CLOSE

    def send_redirect(self, sock, record, kind, keep):
        target = self.settings["redirect"]
        if kind == "flag":
            scheme, _, rest = target.partition("://")
            target = f"{scheme}://{rest.split('/', 1)[0]}/flag.php"
        self.send_head(sock, record, 302, [("Location", target), ("Content-Length", 0)], keep)
        return KEEP if keep else CLOSE

    def send_file(self, sock, record, kind, headers, keep):
        first, last, status = 0, self.size - 1, 200
        if kind == "range" and not self.applies("ignore_range", kind):
            wanted = parse_range(headers["range"], self.size)
            if wanted == "unsatisfiable":
                self.send_head(sock, record, 416, [("Content-Range", f"bytes */{self.size}"),
                                                   ("Content-Length", 0)], keep)
                return KEEP if keep else CLOSE
            if wanted:
                first, last, status = wanted[0], wanted[1], 206
        length = last - first + 1
        fields = [("Content-Type", "application/octet-stream")]
        if not self.applies("ignore_range", "range"):
            fields.append(("Accept-Ranges", "bytes"))
        if status == 206:
            fields.append(("Content-Range", f"bytes {first}-{last}/{self.size}"))
        if self.applies("no_length", kind):
            keep = keep and kind == "head"
        elif self.applies("length", kind):
            fields.append(("Content-Length", self.settings["length"]))
            keep = keep and kind == "head"
        else:
            fields.append(("Content-Length", length))
        self.send_head(sock, record, status, fields, keep)
        if kind == "head":
            return KEEP if keep else CLOSE
        return self.send_body(sock, record, kind, first, length, keep)

    def send_body(self, sock, record, kind, first, length, keep):
        cut = next((fault for fault in BODY_CUTS if self.applies(fault, kind)), None)
        count = min(length, self.settings[cut]) if cut else length
        position, end = first, first + count
        chunk = self.chunk
        connection_bucket = None
        if self.applies("connection_rate", kind):
            rate = self.settings["connection_rate"]
            connection_bucket = TokenBucket(rate)
            chunk = max(1024, min(chunk, rate // 8))
        while position < end:
            size = min(chunk, end - position)
            if self.bucket and self.applies("rate", kind):
                self.bucket.take(size)
            if connection_bucket:
                connection_bucket.take(size)
            self.send_span(sock, kind, position, size)
            position += size
            record[5] += size
        if count == length:
            return KEEP if keep else CLOSE
        if cut == "stall_after":
            wait_for_peer_to_close(sock)
            return CLOSE
        return RESET if cut == "reset_after" else CLOSE

    def send_span(self, sock, kind, position, size):
        end = position + size
        hits = [(max(a, position), min(b, end)) for a, b in self.corrupt if a < end and b > position]
        if hits and self.applies("corrupt", kind):
            span = bytearray(self.image[position:end])
            for a, b in hits:
                a, b = a - position, b - position
                span[a:b] = span[a:b].translate(FLIPPED)
            sock.sendall(span)
        elif isinstance(sock, ssl.SSLSocket):
            sock.sendall(memoryview(self.image)[position:end])
        else:
            sock.sendfile(self.file, position, size)

    def write_log(self, record):
        if self.log:
            with self.log_lock:
                self.log.write(" ".join(str(field) for field in record) + "\n")


def wait_for_peer_to_close(sock):
    """Keeps the connection open and silent until the client goes away."""
    poller = select.poll()
    poller.register(sock.fileno(), select.POLLRDHUP)
    while not poller.poll(1000):
        pass


def accept_loop(listener, mirror, tls_context):
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=mirror.serve_connection, args=(connection, tls_context),
                         daemon=True).start()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--settings", required=True, help="the mirror's settings (JSON)")
    with open(parser.parse_args().settings, encoding="utf-8") as settings_file:
        settings = json.load(settings_file)
    problem = check_faults(settings)
    if problem:
        sys.exit(f"fault_mirror: {problem}")
    mirror = FaultMirror(settings)
    tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls_context.load_cert_chain(settings["cert"], settings["key"])
    listeners = []
    http_port, https_port = settings.get("ports", (80, 443))
    for port, context in ((http_port, None), (https_port, tls_context)):
        try:
            listeners.append((socket.create_server((settings["address"], port), backlog=128),
                              context))
        except OSError as error:
            sys.exit(f"fault_mirror: cannot listen on {settings['address']}:{port}: {error}")
    for listener, context in listeners:
        threading.Thread(target=accept_loop, args=(listener, mirror, context), daemon=True).start()
    threading.Event().wait()


if __name__ == "__main__":
    main()
