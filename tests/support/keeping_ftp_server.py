"""An FTP server on 127.0.0.1 that keeps every upload apart.

Each STOR of a name is stored as <name>.<n> (n = 1, 2, ... in the order the
STORs began) instead of replacing <name>, so that uploads of one name that
overlap never mix in one file and each can be checked on its own. Binds port
0, prints the port it got on one line of standard output, then serves until
it is terminated.
"""
import argparse
import itertools
import logging
import sys

from ftp_server import safe_active_dtp


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    args = parser.parse_args()

    # SIGTERM keeps its default action, which ends the process at once.

    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    logging.getLogger("pyftpdlib").setLevel(logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm="elradfmw")
    numbers = itertools.count(1)

    class Handler(FTPHandler):
        active_dtp = safe_active_dtp()

        def ftp_STOR(self, file, mode="w"):
            return FTPHandler.ftp_STOR(self, "%s.%d" % (file, next(numbers)), mode)

    Handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
