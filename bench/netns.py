"""Network namespaces for bench/line-bench: entering one for a while, and
making a TUN device inside one, without touching the machine's own network.

setns() moves only the calling thread; the benchmarks are single-threaded,
and a process they start while inside a namespace stays in it.
"""
import contextlib
import ctypes
import fcntl
import os
import struct

CLONE_NEWNET = 0x40000000
TUNSETIFF = 0x400454CA
IFF_TUN = 0x0001
IFF_NO_PI = 0x1000
NETNS_FOLDER = "/run/netns"  # where `ip netns add` keeps the namespaces it names

_libc = ctypes.CDLL(None, use_errno=True)


def _setns(fd):
    if _libc.setns(fd, CLONE_NEWNET) != 0:
        err = ctypes.get_errno()
        raise OSError(err, "setns: " + os.strerror(err))


@contextlib.contextmanager
def inside(name):
    """Runs the body in the namespace `name` (made by `ip netns add`)."""
    home = os.open("/proc/self/ns/net", os.O_RDONLY)
    try:
        target = os.open(os.path.join(NETNS_FOLDER, name), os.O_RDONLY)
        try:
            _setns(target)
        finally:
            os.close(target)
        try:
            yield
        finally:
            _setns(home)
    finally:
        os.close(home)


def open_tun(name, device):
    """A TUN device (IP packets, no packet-information header) called `device`
    in the namespace `name`, as a non-blocking file descriptor. A device
    belongs to the namespace its maker is in when it is made; it goes away
    when the descriptor is closed."""
    with inside(name):
        fd = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK)
        try:
            fcntl.ioctl(fd, TUNSETIFF, struct.pack("16sH", device.encode(), IFF_TUN | IFF_NO_PI))
        except OSError:
            os.close(fd)
            raise
        return fd
