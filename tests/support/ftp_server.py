"""A real FTP server on 127.0.0.1 for the upload tests (and the benchmarks).

Binds port 0 (of 127.0.0.1, or of the address given by --address), prints
the port it got on one line of standard output, then serves until it is
terminated. Modes:
  normal    the user may list, change directory and store files
  readonly  the user may list and change directory but every STOR is refused
  silent    connections are accepted and never answered (not even a greeting)
  gate      as normal, but a STOR waits until the file <home>/../gate exists;
            while it waits the file <home>/../stor-waiting exists
With --received DIR every completely received upload is also copied to
DIR/1, DIR/2, ... in the order the uploads ended. With --commands FILE every
command the server reads is appended to FILE, one line each, as received (the
password of PASS left out). With --refuse CMD every command CMD is answered
"550 Refused." and not carried out.

With --fault the first control connection misbehaves (later ones are served
normally, so a client can show that its next pass works); the file
<home>/../fault-reached exists once the fault has acted. A fault is
ACTION:STEP, where STEP is "greeting" or a command name (USER, PASS, PWD, CWD,
TYPE, PORT, STOR) and ACTION one of
  421       reply "421 ..." and close the connection
  silent    never reply, keep the connection open
  endless   a multi-line reply whose last line never comes
  garbage   a line that is no reply (no number), then silence
or one of these faults of the data connection of a STOR:
  close-mid-stor    take some data, then close both connections
  reset-mid-stor    take some data, then reset both connections
  no-data-connection  accept PORT but never connect; answer STOR with 150,
                    then nothing more
  silent-after-data take all data but never send the final reply, nor
                    any later one
  stalled-reader    take some data, then stop reading (connections stay open)
  slow-reader:N     read the data at N bytes a second
  intruder          on PORT, connect to the client's data port from
                    127.0.0.2 first and count what arrives there into
                    <home>/../intruder-bytes; then serve normally
  delay:S           delay every reply by S seconds
"""
import argparse
import logging
import os
import shutil
import socket
import struct
import sys
import threading
import warnings

# How much data the faults that act mid-STOR take before they act.
MID_STOR_BYTES = 256 * 1024


def serve_silent(address):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((address, 0))
    sock.listen(16)
    print(sock.getsockname()[1], flush=True)
    held = []
    while True:
        conn, _ = sock.accept()
        held.append(conn)  # kept open, never written to


def reset(sock):
    """Makes the next close of `sock` send a reset instead of a normal end."""
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass


def start_intruder(ip, port, record):
    """Connects to the client's data port from another loopback address and
    counts the bytes that arrive, written to `record` when the peer ends."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.2", 0))
    sock.settimeout(30)
    try:
        sock.connect((ip, port))
    except OSError:
        sock.close()
        with open(record, "w") as f:
            f.write("0")
        return

    def drain():
        total = 0
        try:
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                total += len(chunk)
        except OSError:
            pass
        sock.close()
        with open(record + ".part", "w") as f:
            f.write(str(total))
        os.rename(record + ".part", record)

    threading.Thread(target=drain, daemon=True).start()


def safe_active_dtp():
    """pyftpdlib's active data connection, mended: pyftpdlib hands its
    connected socket to the data channel, which closes it when the transfer
    ends; when the session ends, the ActiveDTP then drops the poller's
    registration of that socket's number, which by then may belong to a new
    control connection, whose commands are never read. This one lets go of a
    registration only while it is its own. (Also used by
    keeping_ftp_server.py.)"""
    from pyftpdlib.handlers import ActiveDTP

    class SafeActiveDTP(ActiveDTP):
        def del_channel(self, map=None):
            if self._fileno is not None and self.ioloop.socket_map.get(self._fileno) is self:
                self.ioloop.unregister(self._fileno)

    return SafeActiveDTP


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--mode", default="normal",
                        choices=["normal", "readonly", "silent", "gate"])
    parser.add_argument("--anonymous", action="store_true",
                        help="also accept the anonymous login")
    parser.add_argument("--received")
    parser.add_argument("--fault", default="")
    parser.add_argument("--commands")
    parser.add_argument("--refuse", default="")
    args = parser.parse_args()

    # SIGTERM keeps its default action: the system ends the process at once,
    # whichever thread it reaches and wherever the loop waits. (A handler in
    # Python runs only in the main thread, between two steps of the loop: a
    # signal that lands in another thread, or just before the poll, would
    # leave the server running until the next connection.)
    if args.mode == "silent":
        serve_silent(args.address)
        return

    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import DTPHandler, FTPHandler
    from pyftpdlib.servers import FTPServer

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    logging.getLogger("pyftpdlib").setLevel(logging.WARNING)

    perm = "elr" if args.mode == "readonly" else "elradfmw"
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm=perm)
    if args.anonymous:
        warnings.simplefilter("ignore")
        authorizer.add_anonymous(args.home, perm=perm)

    parent = os.path.dirname(os.path.abspath(args.home))
    gate = os.path.join(parent, "gate")
    waiting = os.path.join(parent, "stor-waiting")
    intruder_record = os.path.join(parent, "intruder-bytes")
    reached = os.path.join(parent, "fault-reached")

    def mark_reached():
        open(reached, "a").close()
    received_count = [0]
    fault_action, _, fault_arg = args.fault.partition(":")
    first_connection = [True]

    class FaultyDTPHandler(DTPHandler):
        """The data connection of the faulty control connection."""

        def handle_read(self):
            if fault_action == "stalled-reader" and self.tot_bytes_received >= MID_STOR_BYTES:
                return
            DTPHandler.handle_read(self)
            if (fault_action in ("close-mid-stor", "reset-mid-stor")
                    and self.tot_bytes_received >= MID_STOR_BYTES):
                mark_reached()
                control = self.cmd_channel
                if fault_action == "reset-mid-stor":
                    reset(self.socket)
                    reset(control.socket)
                self._resp = ()
                self.close()
                control.close()

        handle_read_event = handle_read  # the base class binds its own

        def readable(self):
            if fault_action == "stalled-reader" and self.tot_bytes_received >= MID_STOR_BYTES:
                mark_reached()
                return False
            return DTPHandler.readable(self)

    class SlowDTPHandler(DTPHandler):
        """Reads the data steadily: one slice every 50 ms, rate/20 bytes each.
        (pyftpdlib's own throttle reads a second's worth at once and then
        sleeps up to two seconds.)"""
        TICK = 0.05

        def __init__(self, sock, cmd_channel):
            DTPHandler.__init__(self, sock, cmd_channel)
            self.ac_in_buffer_size = max(1, int(fault_arg) // 20)
            self._rest = None

        def handle_read(self):
            DTPHandler.handle_read(self)
            if self._closed or self.transfer_finished:
                return
            # Not readable until the next tick.
            self.del_channel()
            self._rest = self.ioloop.call_later(self.TICK, self._wake, _errback=self.handle_error)

        handle_read_event = handle_read  # the base class binds its own

        def _wake(self):
            if not self._closed:
                self.add_channel(events=self.ioloop.READ)

        def close(self):
            if self._rest is not None and not self._rest.cancelled:
                self._rest.cancel()
            DTPHandler.close(self)

    SafeActiveDTP = safe_active_dtp()

    class SmallBufferActiveDTP(SafeActiveDTP):
        """The slow reader's data connection has a small receive buffer, as a
        server far away keeps for a slow reader: what its system has
        acknowledged is read soon after. (On loopback the buffer would grow
        to megabytes.) It must be set before the connection is made."""

        def create_socket(self, family=socket.AF_INET, type=socket.SOCK_STREAM):
            SafeActiveDTP.create_socket(self, family, type)
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 32768)

    class Handler(FTPHandler):
        auth_failed_timeout = 0
        active_dtp = SafeActiveDTP

        def __init__(self, conn, server, ioloop=None):
            FTPHandler.__init__(self, conn, server, ioloop)
            self.faulty = bool(fault_action) and first_connection[0]
            first_connection[0] = False
            if self.faulty and fault_action == "slow-reader":
                self.dtp_handler = SlowDTPHandler
                self.active_dtp = SmallBufferActiveDTP
            elif self.faulty:
                self.dtp_handler = FaultyDTPHandler
            self.endless = None
            self.mute = False  # set once the fault has silenced the server

        # --- the faults of a step

        def misbehave(self, step):
            if not self.faulty or fault_arg != step:
                return False
            if fault_action in ("421", "endless", "garbage", "silent"):
                mark_reached()
            if fault_action == "421":
                self.respond("421 Service not available, closing control connection.")
                self.close_when_done()
            elif fault_action == "endless":
                self.push("220-This reply goes on\r\n")
                self.endless = self.ioloop.call_every(
                    0.01, lambda: self.push("  and on\r\n"), _errback=self.handle_error)
            elif fault_action == "garbage":
                self.push("Hello, this is no reply\r\n")
            elif fault_action != "silent":
                return False
            return True

        def handle(self):
            if not self.misbehave("greeting"):
                FTPHandler.handle(self)

        def pre_process_command(self, line, cmd, arg):
            if args.commands:
                with open(args.commands, "a") as f:
                    f.write(("PASS" if cmd == "PASS" else line) + "\n")
            if self.mute or self.misbehave(cmd):
                return
            if cmd == args.refuse:
                self.respond("550 Refused.")
                return
            FTPHandler.pre_process_command(self, line, cmd, arg)

        def respond(self, resp, logfun=logging.debug):
            if self.mute:
                return
            if self.faulty and fault_action == "silent-after-data" and resp.startswith("226"):
                mark_reached()
                self.mute = True
                return
            if self.faulty and fault_action == "delay" and not self._closed:
                mark_reached()
                self.ioloop.call_later(float(fault_arg), self._respond_now, resp, logfun,
                                       _errback=self.handle_error)
                return
            FTPHandler.respond(self, resp, logfun)

        def _respond_now(self, resp, logfun):
            if not self._closed:
                FTPHandler.respond(self, resp, logfun)

        def close(self):
            if self.endless is not None and not self.endless.cancelled:
                self.endless.cancel()
            FTPHandler.close(self)

        # --- the faults of the data connection

        def ftp_PORT(self, line):
            if self.faulty and fault_action == "no-data-connection":
                self.respond("200 PORT command successful.")
                return
            if self.faulty and fault_action == "intruder":
                mark_reached()
                try:
                    numbers = [int(x) for x in line.split(",")]
                    ip = "%d.%d.%d.%d" % tuple(numbers[:4])
                    start_intruder(ip, numbers[4] * 256 + numbers[5], intruder_record)
                except (ValueError, IndexError):
                    pass
            FTPHandler.ftp_PORT(self, line)

        def ftp_STOR(self, file, mode="w"):
            if self.faulty and fault_action == "no-data-connection":
                self.respond("150 File status okay. About to open data connection.")
                mark_reached()
                self.mute = True
                return None
            if args.mode == "gate" and not os.path.exists(gate):
                open(waiting, "a").close()
                self.ioloop.call_later(0.02, self._retry_stor, file, mode)
                return None
            return FTPHandler.ftp_STOR(self, file, mode)

        def _retry_stor(self, file, mode):
            if not self._closed:
                self.ftp_STOR(file, mode)

        def on_file_received(self, file):
            if args.received:
                received_count[0] += 1
                target = os.path.join(args.received, str(received_count[0]))
                shutil.copyfile(file, target + ".part")
                os.rename(target + ".part", target)

    Handler.authorizer = authorizer
    server = FTPServer((args.address, 0), Handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
