"""Starts test servers on request, for test programs that cannot start a
Linux program themselves (Windows programs under Wine).

Binds a control port on 127.0.0.1, prints it on one line of standard output,
then serves until it is terminated. A test connects to the control port and
sends one line:
    start <mode> [anonymous] [refuse=<command>]
with a mode of ftp_server.py (normal, readonly, silent, gate), or
    start <kind> [<option>...]
with a kind of SERVER_KINDS (webdav, s3: see the fixture() of their modules).
The service makes a fresh folder, starts the server there and answers one
line:
    <server port> <folder>[ <name>=<value>]...
(or "error <text>"). An FTP server's folder has home/sub, received/ and the
file "commands" (every command it read). Other kinds add what a test needs
to reach them, each value percent-encoded (RFC 3986), e.g. for webdav
"root=<folder>/dav user=shop password=s3cret%20pass ca=<file> other_ca=<file>
pin=sha256//<base64>". The TLS servers share one test PKI (test_pki.py) for
the life of the service. The server runs until the test closes the control
connection; then it is stopped and its folder removed.

A test may instead ask for one of the vsftpd (FTPS) or sshd (SFTP) servers
of the Linux tests:
    launch <arguments of test_server_launcher>
The service runs test_server_launcher (named by the environment variable
RAVELIN_TEST_SERVER_LAUNCHER) with those arguments and passes its lines both
ways until the test closes the connection, which stops the server.
"""
import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
from urllib.parse import quote

import s3_stub
import test_pki
import webdav_server

HERE = os.path.dirname(os.path.abspath(__file__))
# Servers other than pyftpdlib, by the word after "start": modules with
# fixture(folder, words, pki_folder) -> (the command that runs the server and
# prints its port, {name: value} for the answer).
SERVER_KINDS = {"webdav": webdav_server, "s3": s3_stub}
pki_folder = None  # the test PKI, made when the service starts
USER = "shop"
PASSWORD = "s3cret pass"
running = set()  # the servers started and not yet stopped
running_lock = threading.Lock()


def stop_all(*_):
    """Stops every server, then the service: a server left running would keep
    the test's output open and its runner waiting. A launched server is
    given a moment to clean up after itself (its folder, its account)."""
    with running_lock:
        for server in running:
            server.terminate()
        for server in running:
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()
    shutil.rmtree(pki_folder, ignore_errors=True)
    os._exit(0)


def serve_one(conn):
    folder = None
    server = None
    try:
        request = b""
        while not request.endswith(b"\n"):
            chunk = conn.recv(256)
            if not chunk:
                return
            request += chunk
        words = request.decode().split()
        if len(words) >= 2 and words[0] == "launch":
            launch(conn, words[1:], request[request.index(b"\n") + 1:])
            return
        if len(words) < 2 or words[0] != "start":
            conn.sendall(b"error bad request\n")
            return
        kind = SERVER_KINDS.get(words[1])
        folder = tempfile.mkdtemp(prefix="ravelin-%s-" % (words[1] if kind else "ftp"))
        details = {}
        if kind is not None:
            try:
                args, details = kind.fixture(folder, words[2:], pki_folder)
            except ValueError as e:
                conn.sendall(("error %s\n" % e).encode())
                return
        else:
            os.makedirs(os.path.join(folder, "home", "sub"))
            os.makedirs(os.path.join(folder, "received"))
            args = [sys.executable, os.path.join(HERE, "ftp_server.py"),
                    "--home", os.path.join(folder, "home"), "--user", USER,
                    "--password", PASSWORD, "--mode", words[1],
                    "--received", os.path.join(folder, "received"),
                    "--commands", os.path.join(folder, "commands")]
            for word in words[2:]:
                if word == "anonymous":
                    args.append("--anonymous")
                elif word.startswith("refuse="):
                    args += ["--refuse", word[len("refuse="):]]
        with running_lock:
            server = subprocess.Popen(args, stdout=subprocess.PIPE)
            running.add(server)
        port = server.stdout.readline().decode().strip()
        if not port:
            conn.sendall(b"error the server did not start\n")
            return
        extra = "".join(" %s=%s" % (name, quote(str(value), safe="/:+=,")) for name, value in details.items())
        conn.sendall(("%s %s%s\n" % (port, folder, extra)).encode())
        while conn.recv(256):
            pass
    finally:
        conn.close()
        if server is not None:
            server.terminate()
            server.wait()
            with running_lock:
                running.discard(server)
        if folder is not None:
            shutil.rmtree(folder, ignore_errors=True)


def launch(conn, args, pending):
    """Runs test_server_launcher with `args`: its output goes to the test,
    the test's lines (`pending` first) to its input, until the test closes
    the connection."""
    launcher = os.environ.get("RAVELIN_TEST_SERVER_LAUNCHER", "")
    if not os.access(launcher, os.X_OK):
        conn.sendall(b"error RAVELIN_TEST_SERVER_LAUNCHER names no program\n")
        return
    with running_lock:
        server = subprocess.Popen([launcher] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        running.add(server)

    def relay_output():
        for line in server.stdout:
            try:
                conn.sendall(line)
            except OSError:
                break

    relay = threading.Thread(target=relay_output, daemon=True)
    relay.start()
    try:
        data = pending
        while True:
            if data:
                server.stdin.write(data)
                server.stdin.flush()
            data = conn.recv(256)
            if not data:
                break
    except (OSError, ValueError):
        pass
    finally:
        # The launcher stops its server and cleans up when its input ends.
        try:
            server.stdin.close()
        except OSError:
            pass
        try:
            server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        relay.join(timeout=5)
        with running_lock:
            running.discard(server)


def main():
    parser = argparse.ArgumentParser()
    parser.parse_args()
    global pki_folder
    pki_folder = tempfile.mkdtemp(prefix="ravelin-fixture-pki-")
    signal.signal(signal.SIGTERM, stop_all)
    test_pki.make(pki_folder)
    control = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    control.bind(("127.0.0.1", 0))
    control.listen(16)
    print(control.getsockname()[1], flush=True)
    # The wait for the next client ends every half second: the SIGTERM handler
    # runs only in this thread, between two steps, and a signal that reached
    # another thread, or came just before the wait began, would otherwise
    # wait for the next client.
    control.settimeout(0.5)
    while True:
        try:
            conn, _ = control.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve_one, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
