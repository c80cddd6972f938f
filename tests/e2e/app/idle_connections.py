#!/usr/bin/env python3
"""idle_connections.py SOCKET COUNT: keeps COUNT connections to the instance channel open that
send nothing (a stuck or hostile peer, as the running copy sees it). Each one the running copy
drops is made again at once. Prints "held" once the first COUNT are made; ends by itself after
120 s at the latest."""
import select
import socket
import sys
import time


def connect(path):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(5)
    s.connect(path)
    return s


path, count = sys.argv[1], int(sys.argv[2])
held = [connect(path) for _ in range(count)]
print("held", flush=True)
end = time.monotonic() + 120
while time.monotonic() < end:
    readable, _, _ = select.select(held, [], [], 1.0)
    for s in readable:  # answered (0) and closed by the running copy: take its place again
        held.remove(s)
        s.close()
        try:
            held.append(connect(path))
        except OSError:
            pass
