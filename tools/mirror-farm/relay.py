#!/usr/bin/env python3
"""A TCP relay that puts one mirror far away, as the kernel's netem would if this kernel had it.

Listens on the mirror's public ports (80 and 443) and passes every connection on to the mirror's
own ports on the same address, without looking into it (TLS passes through as it is). Each
direction moves in chunks of at most 64 KiB; every chunk is held for the one-way delay (half the
round trip) before it is passed on, so TLS handshakes and every request pay the round trip. The
kernel has already answered a connection's own handshake, so the first chunk a client sends waits
one round trip more, as the client would have waited for the handshake. Answers are held to the
mirror's rate, shared by all its connections, and on a few chunks (0.5 % by default) a connection
stops for 200 ms in that direction, neither reading nor passing anything on, as the recovery of a
lost segment would. farm.py starts it with a settings file. Standard library only.
"""

import argparse
import asyncio
import json
import random
import socket
import sys

CHUNK = 64 * 1024
# Chunks a direction holds while they wait out their delay; a full queue stops reading.
QUEUE_CHUNKS = 64
DEFAULT_PAUSE_CHANCE = 0.005
DEFAULT_PAUSE_MS = 200
SETTINGS = {"round_trip_ms", "rate", "pause_chance", "pause_ms", "seed"}


def check_relay(settings):
    """Returns the first problem of a mirror's relay settings as text, or None."""
    if not isinstance(settings, dict):
        return "'relay' must be an object"
    unknown = sorted(set(settings) - SETTINGS)
    if unknown:
        return f"unknown relay setting(s) {', '.join(unknown)}"

    def count(key, low, high):
        value = settings.get(key)
        return isinstance(value, int) and not isinstance(value, bool) and low <= value <= high

    if not count("round_trip_ms", 0, 10000):
        return "'relay' needs 'round_trip_ms', a number of ms from 0 to 10000"
    if "rate" in settings and not count("rate", 1, 10**10):
        return "relay 'rate' must be a positive number of bytes per second"
    chance = settings.get("pause_chance", DEFAULT_PAUSE_CHANCE)
    if isinstance(chance, bool) or not isinstance(chance, (int, float)) or not 0 <= chance <= 1:
        return "relay 'pause_chance' must be a number from 0 to 1"
    if "pause_ms" in settings and not count("pause_ms", 0, 10000):
        return "relay 'pause_ms' must be a number of ms from 0 to 10000"
    return None


class TokenBucket:
    """A byte rate shared by every connection of the relay; a taker that overdraws waits."""

    def __init__(self, rate):
        self.rate = float(rate)
        self.burst = max(self.rate / 20, float(CHUNK))
        self.tokens = 0.0
        self.stamp = None

    async def take(self, count):
        loop = asyncio.get_running_loop()
        now = loop.time()
        if self.stamp is not None:
            self.tokens = min(self.burst, self.tokens + (now - self.stamp) * self.rate)
        self.stamp = now
        self.tokens -= count
        if self.tokens < 0:
            await asyncio.sleep(-self.tokens / self.rate)


class Relay:
    def __init__(self, settings):
        self.address = settings["address"]
        self.round_trip = settings["round_trip_ms"] / 1000.0
        self.delay = self.round_trip / 2
        self.bucket = TokenBucket(settings["rate"]) if settings.get("rate") else None
        self.pause_chance = settings.get("pause_chance", DEFAULT_PAUSE_CHANCE)
        self.pause = settings.get("pause_ms", DEFAULT_PAUSE_MS) / 1000.0
        self.random = random.Random(settings.get("seed", self.address))

    async def serve(self, client_reader, client_writer, upstream_port):
        try:
            server_reader, server_writer = await asyncio.open_connection(self.address,
                                                                         upstream_port)
        except OSError:
            client_writer.close()
            return
        for writer in (client_writer, server_writer):
            writer.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        directions = [
            asyncio.ensure_future(self.direction(client_reader, server_writer, None,
                                                 self.round_trip)),
            asyncio.ensure_future(self.direction(server_reader, client_writer, self.bucket, 0)),
        ]
        try:
            # A direction that ends in an error ends the connection; a clean end only
            # half-closes, and the other direction runs on.
            for finished in asyncio.as_completed(directions):
                if not await finished:
                    break
        finally:
            for task in directions:
                task.cancel()
            for writer in (client_writer, server_writer):
                writer.transport.abort()

    async def direction(self, source, target, bucket, first_extra):
        """Moves one direction; True when it ended with its end of file passed on."""
        loop = asyncio.get_running_loop()
        queue = asyncio.Queue(QUEUE_CHUNKS)

        async def receive():
            extra = first_extra
            while True:
                try:
                    data = await source.read(CHUNK)
                except OSError:
                    data = None
                if data and bucket:
                    await bucket.take(len(data))
                if data and self.random.random() < self.pause_chance:
                    await asyncio.sleep(self.pause)
                await queue.put((loop.time() + self.delay + extra, data))
                extra = 0
                if not data:
                    return

        receiver = asyncio.ensure_future(receive())
        try:
            while True:
                due, data = await queue.get()
                wait = due - loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                if data is None:
                    return False
                if not data:
                    if target.can_write_eof():
                        target.write_eof()
                    return True
                target.write(data)
                await target.drain()
        except OSError:
            return False
        finally:
            receiver.cancel()


async def run(settings):
    relay = Relay(settings)
    servers = []
    for public, upstream in settings["ports"]:
        async def accept(reader, writer, upstream=upstream):
            await relay.serve(reader, writer, upstream)
        try:
            servers.append(await asyncio.start_server(accept, settings["address"], public,
                                                      backlog=128, reuse_address=True))
        except OSError as error:
            sys.exit(f"relay: cannot listen on {settings['address']}:{public}: {error}")
    await asyncio.gather(*(server.serve_forever() for server in servers))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--settings", required=True, help="the relay's settings (JSON)")
    with open(parser.parse_args().settings, encoding="utf-8") as settings_file:
        settings = json.load(settings_file)
    problem = check_relay({key: value for key, value in settings.items()
                           if key in SETTINGS})
    if problem:
        sys.exit(f"relay: {problem}")
    asyncio.run(run(settings))


if __name__ == "__main__":
    main()
