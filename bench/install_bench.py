#!/usr/bin/env python3
"""Times one whole install against aria2c + 7zz x; bench/install.sh runs it.

Serves the setup file from five mirror-farm mirrors, each held to 20 MB/s over all its
connections, and runs, alternately, norvik_install_bench (the setup window's install from the
press to the finished page, in a fresh home and system root each round) and the peer: aria2c
(Metalink v4 with the manifest's per-MiB MD5 pieces, the same five mirrors) followed by
`7zz x` of the downloaded file. The last line reads
  install: ours=<s> peer=<s> ratio=<ours/peer> waits=<s>
where ours is the press-to-finished time without the fixed waits (the download poll's lag, 2 s
after the download, 1 s before the install phase, the product's first run), reported as waits.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

import download_bench

WAITS = ("poll", "after_download", "before_install", "first_run")


def time_ours(arguments, round_folder):
    home = os.path.join(round_folder, "home")
    system_root = os.path.join(round_folder, "system")
    os.makedirs(os.path.join(home, "Documents"))
    os.makedirs(system_root)
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("SUDO_UID", "PKEXEC_UID", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                  "DISPLAY", "WAYLAND_DISPLAY")}
    environment.update(HOME=home, NORVIK_SYSTEM_ROOT=system_root, TMPDIR=round_folder,
                       LC_ALL="en_US.UTF-8")
    result = subprocess.run([arguments.bench, arguments.manifest], capture_output=True, text=True,
                            env=environment)
    phases = {key: float(value) for key, value in re.findall(r"(\w+)=([\d.-]+)", result.stdout)}
    with open(arguments.trace, "w", encoding="utf-8") as trace:
        trace.write(result.stderr)
    product = os.path.join(system_root, "opt", "Norvik", "Norvik Zentaro Downloader",
                           "Norvik Zentaro Downloader.exe")
    if result.returncode != 0 or not os.path.exists(product):
        sys.exit(f"our install failed: {result.stdout}{result.stderr}")
    shutil.rmtree(round_folder)
    return phases


def time_peer(arguments, round_folder):
    os.makedirs(round_folder)
    start = time.monotonic()
    download = subprocess.run(
        ["aria2c", f"--metalink-file={arguments.metalink}", "-d", round_folder, "-s5", "-x1",
         "-k1M", f"--ca-certificate={arguments.ca}", "--check-integrity=true",
         "--summary-interval=0", "--quiet=true"], capture_output=True, text=True)
    downloaded = time.monotonic()
    setup_file = os.path.join(round_folder, download_bench.FILE_NAME)
    unpack = subprocess.run(["7zz", "x", "-y", f"-o{os.path.join(round_folder, 'product')}",
                             setup_file], capture_output=True, text=True)
    end = time.monotonic()
    if download.returncode != 0 or unpack.returncode != 0:
        sys.exit(f"the peer failed: {download.stdout}{download.stderr}{unpack.stdout}")
    shutil.rmtree(round_folder)
    return downloaded - start, end - downloaded


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--ca", required=True)
    parser.add_argument("--package", required=True)
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--subnet", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--trace", required=True, help="the last round's timed log lines")
    arguments = parser.parse_args()

    download_bench.FILE_NAME = os.path.basename(arguments.package)
    addresses = [f"{arguments.subnet}.{host}" for host in range(2, 7)]
    urls = [f"https://{address}/download/{download_bench.FILE_NAME}" for address in addresses]
    arguments.metalink = os.path.join(arguments.work, "setup.meta4")
    download_bench.write_metalink(arguments.manifest, urls, arguments.metalink)
    farm = download_bench.Farm(arguments.work, arguments.package,
                               download_bench.rate_limited_mirrors(addresses), arguments.ca)
    try:
        ours, peers, cores, waits = [], [], [], []
        for round_number in range(arguments.rounds):
            phases = time_ours(arguments, os.path.join(arguments.work, f"ours-{round_number}"))
            fetch, unpack = time_peer(arguments, os.path.join(arguments.work, f"peer-{round_number}"))
            waited = sum(phases[key] for key in WAITS)
            ours.append(phases["total"] - waited)
            waits.append(waited)
            peers.append(fetch + unpack)
            cores.append((phases["download"] + phases["verify"] + phases["unpack"], fetch + unpack))
            print(f"round {round_number + 1}: ours: " +
                  " ".join(f"{key}={value:.3f}" for key, value in phases.items()) +
                  f" | peer: aria2c={fetch:.3f} 7zz={unpack:.3f}", flush=True)
    finally:
        farm.stop()
    core_ours = statistics.median(core for core, _ in cores)
    core_peer = statistics.median(peer for _, peer in cores)
    print(f"download+verify+unpack: ours={core_ours:.3f} peer={core_peer:.3f} "
          f"ratio={core_ours / core_peer:.2f} (target 1.10)")
    median_ours, median_peer = statistics.median(ours), statistics.median(peers)
    print(f"install: ours={median_ours:.3f} peer={median_peer:.3f} "
          f"ratio={median_ours / median_peer:.2f} waits={statistics.median(waits):.3f}")


if __name__ == "__main__":
    main()
