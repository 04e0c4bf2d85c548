"""A real FTP server on 127.0.0.1 for the upload tests.

Binds port 0, prints the port it got on one line of standard output, then
serves until it is terminated. Modes:
  normal    the user may list, change directory and store files
  readonly  the user may list and change directory but every STOR is refused
  silent    connections are accepted and never answered (not even a greeting)
  gate      as normal, but a STOR waits until the file <home>/../gate exists;
            while it waits the file <home>/../stor-waiting exists
With --received DIR every completely received upload is also copied to
DIR/1, DIR/2, ... in the order the uploads ended.
"""
import argparse
import logging
import os
import shutil
import signal
import socket
import sys
import warnings


def serve_silent():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    sock.listen(16)
    print(sock.getsockname()[1], flush=True)
    held = []
    while True:
        conn, _ = sock.accept()
        held.append(conn)  # kept open, never written to


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--mode", default="normal",
                        choices=["normal", "readonly", "silent", "gate"])
    parser.add_argument("--anonymous", action="store_true",
                        help="also accept the anonymous login")
    parser.add_argument("--received")
    args = parser.parse_args()

    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    if args.mode == "silent":
        serve_silent()
        return

    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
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
    received_count = [0]

    class Handler(FTPHandler):
        auth_failed_timeout = 0

        def ftp_STOR(self, file, mode="w"):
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
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
