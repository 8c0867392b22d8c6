#!/usr/bin/env python3
"""Times our downloader against aria2c on five loopback mirrors; bench/download.sh runs it.

Makes a 140 MiB setup file and its download manifest, serves it from five mirror-farm mirrors
and runs norvik_download_bench and aria2c (a Metalink v4 file with the same URLs and the same
1 MiB MD5 pieces) alternately, each checked byte for byte afterwards. First at loopback speed
(stock nginx mirrors), then with one of the five trickling at 8 KiB/s per connection, then a
1 GiB file at loopback speed (anonymous memory sampled), then with the mirrors far away behind
the farm's relay (round trips of 40 to 200 ms, 4 MB/s each), then with every mirror held to
20 MB/s in total over its connections; the last line is the rate-limited result.
"""

import argparse
import filecmp
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FARM = os.path.join(ROOT, "tools", "mirror-farm", "farm.py")
FILE_SIZE = 140 * 1024 * 1024
BIG_FILE_SIZE = 1024 * 1024 * 1024
BIG_ROUNDS = 3  # at most, for the 1 GiB file
SCENARIOS = ("loopback", "slow", "mem", "wan", "limited")
FAR_ROUND_TRIPS_MS = (40, 80, 120, 160, 200)
FAR_MIRROR_RATE = 4_000_000  # bytes per second, per far mirror
MIRRORS = 5
MIRROR_RATE = 20_000_000  # bytes per second, per mirror
SLOW_CONNECTION_RATE = 8 * 1024  # bytes per second, per connection of the slow mirror
FILE_NAME = "NorvikSetup.exe"


def run(command, **options):
    return subprocess.run(command, check=True, **options)


def make_setup_file(path, size):
    with open(path, "wb") as setup:
        for _ in range(size // (1 << 20)):
            setup.write(os.urandom(1 << 20))


def write_metalink(manifest_path, urls, path):
    """The manifest's digests as a Metalink v4 file (hashes in lower-case hex)."""
    root = ElementTree.parse(manifest_path).getroot()
    hashes = root.find("hash")
    digests = [hashes.find(f"item_{i}").get("value").lower()
               for i in range(int(hashes.get("size")))]
    pieces = "\n".join(f"      <hash>{digest}</hash>" for digest in digests[1:])
    links = "\n".join(f'    <url priority="1">{url}</url>' for url in urls)
    with open(path, "w", encoding="utf-8") as metalink:
        metalink.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<metalink xmlns="urn:ietf:params:xml:ns:metalink">
  <file name="{FILE_NAME}">
    <size>{root.get("size")}</size>
    <hash type="md5">{digests[0]}</hash>
    <pieces length="1048576" type="md5">
{pieces}
    </pieces>
{links}
  </file>
</metalink>
""")


def good_mirrors(addresses):
    return [{"address": a, "kind": "good"} for a in addresses]


def one_slow_mirror(addresses):
    """The first mirror trickles; the others are stock."""
    slow = {"address": addresses[0], "kind": "fault", "connection_rate": SLOW_CONNECTION_RATE}
    return [slow] + good_mirrors(addresses[1:])


def far_mirrors(addresses):
    """Stock mirrors behind the farm's relay, each farther away and held to 4 MB/s; the relay's
    pauses as set by default (200 ms on 0.5 % of chunks). Pings are not relayed."""
    return [{"address": a, "kind": "good",
             "relay": {"round_trip_ms": round_trip, "rate": FAR_MIRROR_RATE}}
            for a, round_trip in zip(addresses, FAR_ROUND_TRIPS_MS)]


def rate_limited_mirrors(addresses):
    return [{"address": a, "kind": "fault", "rate": MIRROR_RATE} for a in addresses]


class Farm:
    def __init__(self, work, setup_file, mirrors, ca):
        self.state = os.path.join(work, "farm")
        config = os.path.join(work, "farm.json")
        with open(config, "w", encoding="utf-8") as config_file:
            json.dump({"file": setup_file, "mirrors": mirrors}, config_file)
        run([sys.executable, FARM, "start", "--state", self.state, "--config", config,
             "--ca", ca, "--owner", str(os.getpid())], stdout=subprocess.DEVNULL)

    def stop(self):
        run([sys.executable, FARM, "stop", "--state", self.state])


class Payload:
    """A setup file of the bench, its manifest and its Metalink file, in one folder."""

    def __init__(self, bench, folder, size, urls):
        os.makedirs(folder)
        self.size = size
        self.setup_file = os.path.join(folder, FILE_NAME)
        self.manifest = os.path.join(folder, "setup.cfg")
        self.metalink = os.path.join(folder, "setup.meta4")
        make_setup_file(self.setup_file, size)
        run([bench, "manifest", self.setup_file, self.manifest] + urls)
        write_metalink(self.manifest, urls, self.metalink)


def time_ours(bench, payload, target):
    if os.path.exists(target):
        os.remove(target)
    start = time.monotonic()
    result = subprocess.run([bench, "download", payload.manifest, target], capture_output=True,
                            text=True)
    wall = time.monotonic() - start
    fields = dict(re.findall(r"(\w+)=([\d.-]+)", result.stdout))
    if result.returncode != 0 or not filecmp.cmp(target, payload.setup_file, shallow=False):
        sys.exit(f"our download failed: {result.stdout}{result.stderr}")
    os.remove(target)
    return wall, float(fields["check_ms"]), float(fields["peak_mb"]), float(fields["anon_peak_mb"])


def time_aria2c(payload, folder, ca):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    start = time.monotonic()
    result = subprocess.run(
        ["aria2c", f"--metalink-file={payload.metalink}", "-d", folder, "-s5", "-x1", "-k1M",
         f"--ca-certificate={ca}", "--check-integrity=true", "--allow-overwrite=true",
         "--auto-file-renaming=false", "--summary-interval=0", "--quiet=true"],
        capture_output=True, text=True)
    wall = time.monotonic() - start
    target = os.path.join(folder, FILE_NAME)
    if result.returncode != 0 or not filecmp.cmp(target, payload.setup_file, shallow=False):
        sys.exit(f"aria2c failed: {result.stdout}{result.stderr}")
    shutil.rmtree(folder)
    return wall


class Measured:
    """Medians of a scenario's rounds, and the highest memory figures seen."""

    def __init__(self, ours, aria2c, checks, peaks, anonymous):
        self.ours = statistics.median(ours)
        self.aria2c = statistics.median(aria2c)
        self.check_ms = statistics.median(checks)
        self.peak_mb = max(peaks)
        self.anon_peak_mb = max(anonymous)
        self.ratio = self.ours / self.aria2c


def measure(label, arguments, work, payload, mirrors, rounds=None):
    farm = Farm(work, payload.setup_file, mirrors, arguments.ca)
    try:
        ours, aria2c, checks, peaks, anonymous = [], [], [], [], []
        for round_number in range(rounds or arguments.rounds):
            wall, check_ms, peak, anon = time_ours(arguments.bench, payload,
                                                   os.path.join(work, "ours.exe"))
            other = time_aria2c(payload, os.path.join(work, "aria2c"), arguments.ca)
            ours.append(wall)
            aria2c.append(other)
            checks.append(check_ms)
            peaks.append(peak)
            anonymous.append(anon)
            print(f"{label} round {round_number + 1}: ours={wall:.3f}s "
                  f"(mirror check {check_ms:.0f} ms, peak {peak:.0f} MB, anonymous {anon:.0f} MB) "
                  f"aria2c={other:.3f}s; load: {os.getloadavg()[0]:.2f}", flush=True)
    finally:
        farm.stop()
    return Measured(ours, aria2c, checks, peaks, anonymous)


def loopback(arguments, work, payload, addresses):
    fast = measure("loopback", arguments, work, payload, good_mirrors(addresses))
    print(f"loopback speed: ours={fast.ours:.3f} aria2c={fast.aria2c:.3f} "
          f"ratio={fast.ratio:.2f} throughput={FILE_SIZE / fast.ours / 1e6:.0f} MB/s "
          f"mirror_check_ms={fast.check_ms:.0f} peak_mb={fast.peak_mb:.0f}", flush=True)


def one_slow(arguments, work, payload, addresses):
    slow = measure("one slow mirror", arguments, work, payload, one_slow_mirror(addresses))
    print(f"one slow mirror: ours={slow.ours:.3f} mirror_check_ms={slow.check_ms:.0f} "
          f"peak_mb={slow.peak_mb:.0f}; load: {os.getloadavg()[0]:.2f}", flush=True)
    print(f"download-slow: ours={slow.ours:.3f} aria2c={slow.aria2c:.3f} "
          f"ratio={slow.ratio:.2f}", flush=True)


def big_file(arguments, work, urls, addresses):
    big = Payload(arguments.bench, os.path.join(work, "big"), BIG_FILE_SIZE, urls)
    memory = measure("1 GiB", arguments, work, big, good_mirrors(addresses),
                     min(arguments.rounds, BIG_ROUNDS))
    shutil.rmtree(os.path.join(work, "big"))
    print(f"download-mem: file_mb={BIG_FILE_SIZE // (1 << 20)} "
          f"anon_peak_mb={memory.anon_peak_mb:.0f} ours={memory.ours:.3f} "
          f"aria2c={memory.aria2c:.3f} ratio={memory.ratio:.2f}", flush=True)


def far_away(arguments, work, payload, addresses):
    far = measure("far mirrors", arguments, work, payload, far_mirrors(addresses))
    rate = MIRRORS * FAR_MIRROR_RATE
    share = FILE_SIZE / far.ours / rate * 100
    print(f"far mirrors: round trips {', '.join(map(str, FAR_ROUND_TRIPS_MS))} ms, "
          f"{FAR_MIRROR_RATE / 1e6:.0f} MB/s each; ideal={FILE_SIZE / rate:.3f} "
          f"mirror_check_ms={far.check_ms:.0f}; load: {os.getloadavg()[0]:.2f}", flush=True)
    print(f"download-wan: ours={far.ours:.3f} aria2c={far.aria2c:.3f} ratio={far.ratio:.2f} "
          f"share={share:.1f}", flush=True)


def rate_limited(arguments, work, payload, addresses):
    limited = measure("20 MB/s", arguments, work, payload, rate_limited_mirrors(addresses))
    share = FILE_SIZE / limited.ours / (MIRRORS * MIRROR_RATE) * 100
    print(f"rate-limited: ideal={FILE_SIZE / (MIRRORS * MIRROR_RATE):.3f} "
          f"mirror_check_ms={limited.check_ms:.0f}; load: {os.getloadavg()[0]:.2f}")
    print(f"download: ours={limited.ours:.3f} aria2c={limited.aria2c:.3f} "
          f"ratio={limited.ratio:.2f} share={share:.1f} peak_mb={limited.peak_mb:.0f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--ca", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--scheme", choices=("http", "https"), default="https")
    parser.add_argument("--scenarios", default=",".join(SCENARIOS),
                        help=f"which to run, of {','.join(SCENARIOS)}")
    arguments = parser.parse_args()
    subnet = os.environ.get("NORVIK_FARM_SUBNET") or "127.0.0"
    addresses = [f"{subnet}.{2 + i}" for i in range(MIRRORS)]
    urls = [f"{arguments.scheme}://{a}/download/{FILE_NAME}" for a in addresses]
    arguments.bench = os.path.join(arguments.build, "bench", "norvik_download_bench")

    work = tempfile.mkdtemp(prefix="norvik-download-bench-")
    try:
        payload = Payload(arguments.bench, os.path.join(work, "file"), FILE_SIZE, urls)
        print(f"file: {FILE_SIZE} bytes from {MIRRORS} {arguments.scheme} mirrors; "
              f"load: {os.getloadavg()[0]:.2f}", flush=True)

        wanted = arguments.scenarios.split(",")
        if "loopback" in wanted:
            loopback(arguments, work, payload, addresses)
        if "slow" in wanted:
            one_slow(arguments, work, payload, addresses)
        if "mem" in wanted:
            big_file(arguments, work, urls, addresses)
        if "wan" in wanted:
            far_away(arguments, work, payload, addresses)
        if "limited" in wanted:
            rate_limited(arguments, work, payload, addresses)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
