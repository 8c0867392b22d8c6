#!/usr/bin/env python3
"""Starts and stops a farm of download mirrors on loopback addresses.

  farm.py start --state DIR --config FILE.json [--ca CA.pem] [--owner PID]
  farm.py stop --state DIR

Every mirror listens on ports 80 (HTTP) and 443 (HTTPS) of its own 127.x.y.z address. "good"
mirrors are nginx processes; "fault" mirrors are fault_mirror.py processes. With "reports" the
farm also runs report_service.py, the recording stand-in for the statistics and crash services,
on port 443 of an address of its own. The HTTPS
certificates are signed by a test CA kept beside CA.pem (made on first use, never installed into
the machine's trust store). The PIDs of everything started are kept in DIR, and stop ends exactly
those. With --owner, a watcher stops the farm when that process is gone. Standard library only.
"""

import argparse
import fcntl
import ipaddress
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source folder clean
import fault_mirror  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_CA = os.path.normpath(os.path.join(HERE, "..", "..", "build", "test-ca", "ca.pem"))
PORTS = (80, 443)
REPORT_PORT = 443
MIRROR_KEYS = {"address", "kind", "flag", "file"}
SAFE_FILE_NAME = re.compile(r"^[A-Za-z0-9_][A-Za-z0-9._-]*$")
UNSAFE_PATH = re.compile(r"[\"'\\${};\s]")
READY_TIMEOUT = 20.0
STOP_TIMEOUT = 5.0
CA_NAME = "norvik-setup test CA"

OPENSSL_CONFIG = """\
[req]
distinguished_name = subject
prompt = no
[subject]
CN = farm
[ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[mirror]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
"""

NGINX_CONFIG = """\
daemon off;
master_process off;
pid "{folder}/nginx.pid";
lock_file "{folder}/nginx.lock";
error_log "{folder}/error.log" warn;
events {{ worker_connections 1024; }}
http {{
    log_format farm '$scheme $request_method $uri $http_range $status $body_bytes_sent';
    access_log "{folder}/requests.log" farm;
    client_body_temp_path "{folder}/temp/body";
    proxy_temp_path "{folder}/temp/proxy";
    fastcgi_temp_path "{folder}/temp/fastcgi";
    uwsgi_temp_path "{folder}/temp/uwsgi";
    scgi_temp_path "{folder}/temp/scgi";
    types {{ }}
    default_type application/octet-stream;
    sendfile on;
    tcp_nodelay on;
    server_tokens off;
    server {{
        listen {address}:80;
        listen {address}:443 ssl;
        ssl_certificate "{folder}/cert.pem";
        ssl_certificate_key "{folder}/key.pem";
        location = "/download/{name}" {{ alias "{file}"; }}
        location = /flag.php {{ default_type text/plain; alias "{folder}/flag.txt"; }}
        location / {{ return 404; }}
    }}
}}
"""


class FarmError(Exception):
    pass


def check_path(path, what):
    if UNSAFE_PATH.search(path):
        raise FarmError(f"{what} '{path}' has a quote, backslash, '$', brace, ';' or blank")


def load_config(config_path):
    try:
        with open(config_path, encoding="utf-8") as config_file:
            config = json.load(config_file)
    except (OSError, ValueError) as error:
        raise FarmError(f"cannot read the config {config_path}: {error}") from None
    if not isinstance(config, dict) or not isinstance(config.get("mirrors"), list) \
            or not config["mirrors"]:
        raise FarmError("the config needs a non-empty list 'mirrors'")
    base = os.path.dirname(os.path.abspath(config_path))
    seen = set()
    for number, mirror in enumerate(config["mirrors"]):
        where = f"mirror {number}"
        if not isinstance(mirror, dict):
            raise FarmError(f"{where} is not an object")
        check_mirror(mirror, where, seen)
        served = mirror.get("file", config.get("file"))
        if not isinstance(served, str):
            raise FarmError(f"{where} has no 'file' to serve (and the config has none)")
        served = os.path.join(base, served)
        if not os.path.isfile(served):
            raise FarmError(f"{where}: the file to serve '{served}' does not exist")
        if not SAFE_FILE_NAME.match(os.path.basename(served)):
            raise FarmError(f"{where}: the file name '{os.path.basename(served)}' may hold only "
                            "letters, digits, '.', '_' and '-'")
        check_path(served, "file")
        mirror["file"] = served
    return config["mirrors"], check_reports(config.get("reports"), base, seen)


def check_reports(reports, base, seen):
    """The config's "reports" entry made whole ({address, records}), or None without one."""
    if reports is None:
        return None
    if not isinstance(reports, dict) or set(reports) - {"address", "records"}:
        raise FarmError("'reports' is an object with 'address' and, optionally, 'records'")
    reports["address"] = check_address(reports, "reports", seen)
    records = reports.get("records", "")
    if not isinstance(records, str):
        raise FarmError("reports: 'records' must be a folder path")
    if records:
        reports["records"] = os.path.join(base, records)
    return reports


def check_address(entry, where, seen):
    """The entry's loopback host address as text, used by no other entry."""
    try:
        address = ipaddress.IPv4Address(entry.get("address", ""))
    except ValueError:
        raise FarmError(f"{where} needs an IPv4 'address'") from None
    loopback = ipaddress.IPv4Network("127.0.0.0/8")
    if address not in loopback or address in (loopback.network_address,
                                              loopback.broadcast_address):
        raise FarmError(f"{where}: {address} is not a loopback host address (127.0.0.0/8)")
    if str(address) in seen:
        raise FarmError(f"{where}: {address} is used twice")
    seen.add(str(address))
    return str(address)


def check_mirror(mirror, where, seen):
    mirror["address"] = check_address(mirror, where, seen)
    kind = mirror.setdefault("kind", "good")
    if kind not in ("good", "fault"):
        raise FarmError(f"{where}: 'kind' must be 'good' or 'fault'")
    if not isinstance(mirror.setdefault("flag", fault_mirror.DEFAULT_FLAG), str):
        raise FarmError(f"{where}: 'flag' must be a text")
    faults = {key for key in mirror if key not in MIRROR_KEYS}
    unknown = sorted(key for key in faults if key not in fault_mirror.FAULTS and not (
        key.endswith("_on") and key[:-3] in fault_mirror.FAULTS))
    if unknown:
        raise FarmError(f"{where}: unknown setting(s) {', '.join(unknown)}")
    if faults and kind == "good":
        raise FarmError(f"{where}: fault settings need \"kind\": \"fault\"")
    problem = fault_mirror.check_faults(mirror)
    if problem:
        raise FarmError(f"{where}: {problem}")


def start_time(pid):
    """The kernel's start time of a running process, or None when it is gone or a zombie."""
    try:
        with open(f"/proc/{pid}/stat", encoding="latin-1") as stat_file:
            stat = stat_file.read()
    except OSError:
        return None
    fields = stat[stat.rindex(")") + 2:].split()
    return None if fields[0] in ("Z", "X") else fields[19]


def is_running(entry):
    return start_time(entry["pid"]) == entry["start"]


def record_path(state):
    return os.path.join(state, "processes.json")


def read_record(state):
    try:
        with open(record_path(state), encoding="utf-8") as record_file:
            return json.load(record_file)
    except (OSError, ValueError):
        return None


def write_record(state, record):
    temporary = record_path(state) + ".new"
    with open(temporary, "w", encoding="utf-8") as record_file:
        json.dump(record, record_file, indent=1)
    os.replace(temporary, record_path(state))


def spawn(command, log_path):
    with open(log_path, "ab") as log:
        return subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT, start_new_session=True, close_fds=True)


def remember(state, record, process, role):
    record["processes"].append({"pid": process.pid, "start": start_time(process.pid),
                                "role": role})
    write_record(state, record)


def end_processes(entries):
    """SIGTERM, then SIGKILL after STOP_TIMEOUT; returns the entries that would not end."""
    for number, sig in enumerate((signal.SIGTERM, signal.SIGKILL)):
        for entry in entries:
            if is_running(entry):
                try:
                    os.kill(entry["pid"], sig)
                except ProcessLookupError:
                    pass
        deadline = time.monotonic() + STOP_TIMEOUT
        while time.monotonic() < deadline and any(map(is_running, entries)):
            time.sleep(0.02)
        entries = [entry for entry in entries if is_running(entry)]
        if not entries:
            break
    return entries


def farm_listeners(addresses):
    """'address:port' of every TCP listener on a farm address and port."""
    found = []
    with open("/proc/net/tcp", encoding="ascii") as sockets:
        next(sockets)
        for line in sockets:
            fields = line.split()
            if fields[3] != "0A":
                continue
            address_hex, port_hex = fields[1].split(":")
            address = socket.inet_ntoa(struct.pack("<I", int(address_hex, 16)))
            if address in addresses and int(port_hex, 16) in PORTS:
                found.append(f"{address}:{int(port_hex, 16)}")
    return found


def stop_farm(state, spare_pid=None):
    record = read_record(state)
    if record is None:
        return
    entries = [entry for entry in record["processes"] if entry["pid"] != spare_pid]
    left = end_processes(entries)
    if left:
        raise FarmError("these would not end: " +
                        ", ".join(f"{entry['role']} (pid {entry['pid']})" for entry in left))
    listening = farm_listeners(set(record["addresses"]))
    if listening:
        raise FarmError("still listening after stop: " + ", ".join(listening))
    try:
        os.remove(record_path(state))
    except FileNotFoundError:
        pass


def openssl(*arguments):
    result = subprocess.run(["openssl", *arguments], stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise FarmError(f"openssl {arguments[0]} failed: {result.stderr.strip()}")
    return result.stdout


def ca_is_usable(ca_path, key_path):
    if not (os.path.isfile(ca_path) and os.path.isfile(key_path)):
        return False
    try:
        openssl("x509", "-in", ca_path, "-noout", "-checkend", "86400")
        return openssl("x509", "-in", ca_path, "-noout", "-pubkey") == \
            openssl("pkey", "-in", key_path, "-pubout")
    except FarmError:
        return False


def is_farm_ca(ca_path):
    try:
        return CA_NAME in openssl("x509", "-in", ca_path, "-noout", "-subject")
    except FarmError:
        return False


def ensure_ca(ca_path):
    """Makes the test CA (ca.pem, ca.key) unless a valid one is there; returns its key path."""
    folder = os.path.dirname(ca_path)
    key_path = os.path.join(folder, "ca.key")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, ".lock"), "w", encoding="ascii") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if ca_is_usable(ca_path, key_path):
            return key_path
        if os.path.exists(ca_path) and not is_farm_ca(ca_path):
            raise FarmError(f"{ca_path} exists and is not the farm's test CA; not replacing it")
        config_path = write_openssl_config(folder)
        openssl("req", "-x509", "-new", "-newkey", "ec", "-pkeyopt",
                "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key_path + ".new",
                "-out", ca_path + ".new", "-days", "3650", "-subj", f"/CN={CA_NAME}",
                "-config", config_path, "-extensions", "ca")
        os.chmod(key_path + ".new", 0o600)
        os.replace(key_path + ".new", key_path)
        os.replace(ca_path + ".new", ca_path)
    return key_path


def write_openssl_config(folder):
    path = os.path.join(folder, "openssl.cnf")
    with open(path, "w", encoding="ascii") as config_file:
        config_file.write(OPENSSL_CONFIG)
    return path


def make_mirror_certificate(folder, address, ca_path, ca_key_path):
    openssl("req", "-x509", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", os.path.join(folder, "key.pem"),
            "-out", os.path.join(folder, "cert.pem"), "-CA", ca_path, "-CAkey", ca_key_path,
            "-days", "30", "-subj", f"/CN={address}", "-config", write_openssl_config(folder),
            "-extensions", "mirror", "-addext", f"subjectAltName=IP:{address}")


def bind_error(address, port):
    """Why address:port cannot be listened on, or None when it is free."""
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        probe.bind((address, port))
        return None
    except OSError as error:
        return error.strerror
    finally:
        probe.close()


def check_ports_free(listeners):
    taken = [(address, port, error) for address, port in listeners
             if (error := bind_error(address, port))]
    if not taken:
        return
    lines = [f"{address}:{port} is taken ({error})" for address, port, error in taken]
    for port in sorted({port for _, port, _ in taken}):
        holders = subprocess.run(["ss", "-Hltnp", f"sport = :{port}"], capture_output=True,
                                 text=True, check=False).stdout.split("\n")
        lines += [f"listening on port {port}: " + " ".join(holder.split())
                  for holder in holders if holder.strip()]
    raise FarmError("; ".join(lines))


def accepts(address, port):
    try:
        socket.create_connection((address, port), timeout=0.5).close()
        return True
    except OSError:
        return False


def log_tail(path, lines=5):
    try:
        with open(path, encoding="utf-8", errors="replace") as log:
            return " | ".join(line.strip() for line in log.readlines()[-lines:])
    except OSError:
        return "(no log)"


def start_mirror(mirror, folder, ca_path, ca_key_path):
    os.makedirs(os.path.join(folder, "temp"), exist_ok=True)
    make_mirror_certificate(folder, mirror["address"], ca_path, ca_key_path)
    if mirror["kind"] == "good":
        with open(os.path.join(folder, "flag.txt"), "w", encoding="utf-8") as flag_file:
            flag_file.write(mirror["flag"])
        with open(os.path.join(folder, "nginx.conf"), "w", encoding="utf-8") as config_file:
            config_file.write(NGINX_CONFIG.format(folder=folder, address=mirror["address"],
                                                  name=os.path.basename(mirror["file"]),
                                                  file=mirror["file"]))
        nginx = shutil.which("nginx", path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
        if nginx is None:
            raise FarmError("nginx is not installed (tools/build.sh installs it)")
        command = [nginx, "-p", folder + "/", "-c", os.path.join(folder, "nginx.conf"),
                   "-e", os.path.join(folder, "error.log")]
        log_path = os.path.join(folder, "error.log")
    else:
        settings = dict(mirror, cert=os.path.join(folder, "cert.pem"),
                        key=os.path.join(folder, "key.pem"),
                        request_log=os.path.join(folder, "requests.log"))
        settings_path = os.path.join(folder, "settings.json")
        with open(settings_path, "w", encoding="utf-8") as settings_file:
            json.dump(settings, settings_file, indent=1)
        command = [sys.executable, os.path.join(HERE, "fault_mirror.py"),
                   "--settings", settings_path]
        log_path = os.path.join(folder, "output.log")
    return spawn(command, log_path), log_path


def start_report_service(reports, folder, ca_path):
    os.makedirs(folder, exist_ok=True)
    command = [sys.executable, os.path.join(HERE, "report_service.py"), "serve",
               "--state", folder, "--ca", ca_path, "--address", reports["address"],
               "--port", str(REPORT_PORT)]
    if reports.get("records"):
        command += ["--records", reports["records"]]
    log_path = os.path.join(folder, "output.log")
    return spawn(command, log_path), log_path


def wait_until_ready(started):
    """started: (role, address, ports, process, log path) of every process of the farm."""
    deadline = time.monotonic() + READY_TIMEOUT
    waiting = list(started)
    while waiting:
        for entry in list(waiting):
            role, address, ports, process, log_path = entry
            if process.poll() is not None:
                raise FarmError(f"{role} ended at start "
                                f"(exit {process.returncode}): {log_tail(log_path)}")
            if all(accepts(address, port) for port in ports):
                waiting.remove(entry)
        if waiting and time.monotonic() > deadline:
            names = ", ".join(address for _, address, _, _, _ in waiting)
            raise FarmError(f"not listening after {READY_TIMEOUT:.0f} s: {names}")
        time.sleep(0.02)


def start_farm(state, config_path, ca_path, owner):
    mirrors, reports = load_config(config_path)
    check_path(state, "state folder")
    os.makedirs(state, exist_ok=True)
    if os.path.exists(os.path.join(state, "error.txt")):
        os.remove(os.path.join(state, "error.txt"))
    record = read_record(state)
    if record and any(map(is_running, record["processes"])):
        raise FarmError(f"a farm started from {state} still runs; stop it first")
    listeners = [(mirror["address"], port) for mirror in mirrors for port in PORTS]
    if reports:
        listeners.append((reports["address"], REPORT_PORT))
    check_ports_free(listeners)
    ca_key_path = ensure_ca(ca_path)
    record = {"addresses": [address for address, _ in listeners], "processes": []}
    write_record(state, record)
    try:
        started = []
        for mirror in mirrors:
            folder = os.path.join(state, mirror["address"])
            process, log_path = start_mirror(mirror, folder, ca_path, ca_key_path)
            role = f"{mirror['kind']} mirror {mirror['address']}"
            remember(state, record, process, role)
            started.append((role, mirror["address"], PORTS, process, log_path))
        if reports:
            process, log_path = start_report_service(
                reports, os.path.join(state, reports["address"]), ca_path)
            role = f"report service {reports['address']}"
            remember(state, record, process, role)
            started.append((role, reports["address"], (REPORT_PORT,), process, log_path))
        wait_until_ready(started)
        if owner:
            watcher = spawn([sys.executable, os.path.abspath(__file__), "watch", "--state", state,
                             "--owner", str(owner), "--owner-start", start_time(owner) or "0"],
                            os.path.join(state, "watch.log"))
            remember(state, record, watcher, "watcher")
    except (FarmError, OSError) as error:
        try:
            stop_farm(state)
        except FarmError as stop_error:
            raise FarmError(f"{error}; and stopping what started failed: {stop_error}") from None
        raise FarmError(str(error)) from None
    for mirror in mirrors:
        name = os.path.basename(mirror["file"])
        print(f"{mirror['kind']:5} mirror http(s)://{mirror['address']}/download/{name}")
    if reports:
        records = reports.get("records") or os.path.join(state, reports["address"], "requests")
        print(f"reports      https://{reports['address']}/ recorded in {records}")
    print(f"CA: {ca_path}")


def watch(state, owner, owner_start):
    """Stops the farm once its owner process is gone; ends when the farm is stopped."""
    while read_record(state) is not None:
        if start_time(owner) != owner_start:
            stop_farm(state, spare_pid=os.getpid())
            return
        time.sleep(0.5)


def main():
    parser = argparse.ArgumentParser(description="Loopback download mirror farm.")
    commands = parser.add_subparsers(dest="command", required=True)
    start = commands.add_parser("start", help="start every mirror of a config")
    start.add_argument("--state", required=True, help="folder for PIDs, configs and logs")
    start.add_argument("--config", required=True, help="the farm's JSON description")
    start.add_argument("--ca", default=DEFAULT_CA, help=f"test CA file (default {DEFAULT_CA})")
    start.add_argument("--owner", type=int, help="stop the farm when this process is gone")
    stop = commands.add_parser("stop", help="stop the mirrors started from a state folder")
    stop.add_argument("--state", required=True)
    watcher = commands.add_parser("watch")
    watcher.add_argument("--state", required=True)
    watcher.add_argument("--owner", type=int, required=True)
    watcher.add_argument("--owner-start", required=True)
    arguments = parser.parse_args()
    state = os.path.abspath(arguments.state)
    try:
        if arguments.command == "start":
            start_farm(state, arguments.config, os.path.abspath(arguments.ca), arguments.owner)
        elif arguments.command == "stop":
            stop_farm(state)
        else:
            watch(state, arguments.owner, arguments.owner_start)
    except FarmError as error:
        message = f"farm.py {arguments.command}: {error}"
        if os.path.isdir(state):
            with open(os.path.join(state, "error.txt"), "w", encoding="utf-8") as error_file:
                error_file.write(message + "\n")
        sys.exit(message)


if __name__ == "__main__":
    main()
