#!/usr/bin/env python3
"""Kills a throttled download at about half and starts it again; bench/resume.sh runs it.

Makes a 140 MiB setup file and its manifest, serves it from five mirror-farm mirrors each held to
10 MB/s, runs norvik_download_bench until its progress passes half the file and it kills itself,
counts the bytes of the partial file's blocks that do not match the manifest (missing), then runs
it again to the end and checks the file byte for byte. The mirrors' request logs tell how many
bytes of the file they served before the kill and after the restart. Prints
  resume: file_mb=<MiB> before_kill_mb=<MiB> after_restart_mb=<MiB> missing_mb=<MiB>
"""

import argparse
import filecmp
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # keep the source folder clean
import download_bench  # noqa: E402

MIRROR_RATE = 10_000_000  # bytes per second, per mirror
MIB = 1 << 20


def served_bytes(farm, addresses):
    """Body bytes of the file the mirrors' GET requests carried so far."""
    served = 0
    for address in addresses:
        try:
            with open(os.path.join(farm.state, address, "requests.log"), encoding="utf-8") as log:
                for line in log:
                    fields = line.split()
                    if fields[1] == "GET" and fields[2].startswith("/download/"):
                        served += int(fields[-1])
        except FileNotFoundError:
            pass
    return served


def missing_bytes(partial_path, manifest_path, size):
    """Bytes of the file not in a block of the partial file whose MD5 is the manifest's."""
    hashes = ElementTree.parse(manifest_path).getroot().find("hash")
    digests = [hashes.find(f"item_{i}").get("value") for i in range(1, int(hashes.get("size")))]
    kept = 0
    with open(partial_path, "rb") as partial:
        for index, digest in enumerate(digests):
            length = min(MIB, size - index * MIB)
            if length <= 0:
                break
            if hashlib.md5(partial.read(length)).hexdigest().upper() == digest:
                kept += length
    return size - kept


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--ca", required=True)
    arguments = parser.parse_args()
    subnet = os.environ.get("NORVIK_FARM_SUBNET") or "127.0.0"
    addresses = [f"{subnet}.{2 + i}" for i in range(download_bench.MIRRORS)]
    urls = [f"https://{a}/download/{download_bench.FILE_NAME}" for a in addresses]
    bench = os.path.join(arguments.build, "bench", "norvik_download_bench")
    size = download_bench.FILE_SIZE

    work = tempfile.mkdtemp(prefix="norvik-resume-bench-")
    farm = None
    try:
        payload = download_bench.Payload(bench, os.path.join(work, "file"), size, urls)
        mirrors = [{"address": a, "kind": "fault", "rate": MIRROR_RATE} for a in addresses]
        farm = download_bench.Farm(work, payload.setup_file, mirrors, arguments.ca)
        print(f"file: {size} bytes from {len(addresses)} mirrors held to "
              f"{MIRROR_RATE / 1e6:.0f} MB/s each; load: {os.getloadavg()[0]:.2f}", flush=True)
        target = os.path.join(work, "ours.exe")
        killed = subprocess.run([bench, "download", payload.manifest, target, str(size // 2)],
                                capture_output=True, text=True)
        if killed.returncode != -9:
            sys.exit(f"the first download was not killed: {killed.stdout}{killed.stderr}")
        time.sleep(1)  # the mirrors log each cut answer once its connection is gone
        before_kill = served_bytes(farm, addresses)
        missing = missing_bytes(target, payload.manifest, size)

        start = time.monotonic()
        restart = subprocess.run([bench, "download", payload.manifest, target],
                                 capture_output=True, text=True)
        wall = time.monotonic() - start
        if restart.returncode != 0 or not filecmp.cmp(target, payload.setup_file, shallow=False):
            sys.exit(f"the restarted download failed: {restart.stdout}{restart.stderr}")
        time.sleep(1)
        after_restart = served_bytes(farm, addresses) - before_kill
        print(f"restart: {wall:.3f} s; load: {os.getloadavg()[0]:.2f}", flush=True)
        print(f"resume: file_mb={size / MIB:.0f} before_kill_mb={before_kill / MIB:.1f} "
              f"after_restart_mb={after_restart / MIB:.1f} missing_mb={missing / MIB:.1f}")
    finally:
        if farm:
            farm.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
