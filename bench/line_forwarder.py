#!/usr/bin/python3
"""The emulated line of bench/line-bench, between two network namespaces.

    line_forwarder.py NETNS-A DEVICE-A NETNS-B DEVICE-B RATE-MBIT [QUEUE]

Makes one TUN device in each namespace and forwards every packet that
arrives on one device to the other, held back the way a line holds it. Each
direction is a line of its own: a packet takes its length in bits over
RATE-MBIT megabits a second to go out, after the packets before it, then the
one-way delay to arrive. Each direction holds at most QUEUE packets (1000
unless given), counting those waiting for the line and those under way on
it, as the kernel's netem counts its limit; a packet arriving at a full
queue is dropped.

Prints "ready" on one line once both devices exist (the caller gives them
their addresses and brings them up). Reads the one-way delay in milliseconds
from standard input, one number a line (0 until the first), and answers each
with "delay N" once it applies to the packets that arrive from then on.
Forwards until it is terminated or its standard input ends; the devices go
away with it.
"""
import collections
import os
import select
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netns  # noqa: E402


def forward(a, b, bits_per_second, limit, control):
    out = {a: b, b: a}
    held = {a: collections.deque(), b: collections.deque()}  # (arrival time, packet)
    line_free = {a: 0.0, b: 0.0}  # when each direction's line has sent what it was given
    delay = 0.0
    poller = select.epoll()
    for fd in (a, b, control):
        poller.register(fd, select.EPOLLIN)
    pending = b""
    while True:
        due = [queue[0][0] for queue in held.values() if queue]
        timeout = max(0.0, min(due) - time.monotonic()) if due else -1
        for fd, _ in poller.poll(timeout):
            if fd == control:
                chunk = os.read(control, 256)
                if not chunk:
                    return
                pending += chunk
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    delay = float(line) / 1000
                    print("delay %s" % line.decode().strip(), flush=True)
                continue
            queue = held[fd]
            while True:
                try:
                    packet = os.read(fd, 65536)
                except BlockingIOError:
                    break
                if len(queue) >= limit:
                    continue  # a full queue drops the packet
                now = time.monotonic()
                line_free[fd] = max(now, line_free[fd]) + len(packet) * 8 / bits_per_second
                queue.append((line_free[fd] + delay, packet))
        now = time.monotonic()
        for fd, queue in held.items():
            while queue and queue[0][0] <= now:
                try:
                    os.write(out[fd], queue.popleft()[1])
                except OSError:
                    pass  # the receiving device is full or not up yet: lost, as on a line


def main():
    if len(sys.argv) not in (6, 7):
        sys.exit("usage: line_forwarder.py NETNS-A DEVICE-A NETNS-B DEVICE-B RATE-MBIT [QUEUE]")
    ns_a, dev_a, ns_b, dev_b = sys.argv[1:5]
    rate = float(sys.argv[5]) * 1e6
    limit = int(sys.argv[6]) if len(sys.argv) == 7 else 1000
    a = netns.open_tun(ns_a, dev_a)
    b = netns.open_tun(ns_b, dev_b)
    # A real line keeps its pace whatever the computer is doing: the forwarder
    # runs before the ordinary processes (it waits in epoll between packets,
    # and the kernel keeps a share of each second for the others anyway).
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(10))
    except OSError:
        pass
    print("ready", flush=True)
    try:
        forward(a, b, rate, limit, sys.stdin.fileno())
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
