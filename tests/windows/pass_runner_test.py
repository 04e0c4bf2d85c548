"""ravelin-pass.exe under Wine against the Linux build of the same sources:
for one inventory and one settings file both write the same export file,
byte for byte, in XML and in CSV; a Windows pass uploads its file by plain
FTP (WinINet) to a real FTP server (pyftpdlib) on 127.0.0.1, by FTPS and
SFTP (libcurl) to the vsftpd and sshd servers of the Linux tests, which
refuse a wrong pin and a changed host key, and by HTTPS and S3 to apache2
with WebDAV and to the S3 stub that checks every signature.

    pass_runner_test.py --wine-run scripts/wine-run --windows-pass ravelin-pass.exe
        --linux-pass build/src/ravelin-pass/ravelin-pass
        --make-inventory build/bench/make_inventory
        --ftp-server tests/support/ftp_server.py
        --test-server-launcher build/tests/transfer/test_server_launcher
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

import wine_tests

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import s3_stub  # noqa: E402
import webdav_server  # noqa: E402

ARGS = None
SETTINGS_SIZE = 40320
USER, PASSWORD = "shop", "s3cret pass"


def settings(output_format, local_only, server="", interval=0):
    block = bytearray(SETTINGS_SIZE)
    struct.pack_into("<i", block, 0, interval)
    struct.pack_into("<i", block, 8, local_only)
    struct.pack_into("<i", block, 16, 2)  # the help was shown
    struct.pack_into("<i", block, 32, output_format)
    # Every field exported; the first tag name empty, so the defaults apply.
    if server:
        wine_tests.put_text(block, 4960, server)
        wine_tests.put_text(block, 35120, USER)
        wine_tests.put_text(block, 35640, PASSWORD)
        wine_tests.put_text(block, 36160, "sub")
    return bytes(block)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class LaunchedServer:
    """A vsftpd or sshd server of the Linux tests (test_server_launcher), for
    as long as the object lives; what it tells a client is in `facts`."""

    def __init__(self, *args):
        self.process = subprocess.Popen([ARGS.test_server_launcher, *args], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.facts = {}
        self.read_facts()

    def read_facts(self):
        for line in self.process.stdout:
            line = line.strip()
            if line == "ready":
                return
            name, _, value = line.partition(" ")
            if name == "error":
                raise RuntimeError("the test server did not start: " + value)
            self.facts[name] = value
        raise RuntimeError("the test server ended")

    def replace_host_key(self):
        self.process.stdin.write("replace-host-key\n")
        self.process.stdin.flush()
        self.read_facts()

    def stored(self, name):
        """The path of `name` in the upload folder."""
        return os.path.join(self.facts["home"], self.facts["upload"], name)

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)
        self.process.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


WRONG_PIN = "sha256//YhKJKSzoTt2b5FP18fvpHo7fJYqQCjAa3HWY3tvRMwE="
# vsftpd as the Windows tests run it: Schannel under Wine does not resume the
# control connection's TLS session on the data connection.
NO_SSL_REUSE = "--no-ssl-reuse"


class PassRunnerTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ravelin-pass-windows-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def folder(self, name, settings_bytes):
        folder = os.path.join(self.dir, name)
        os.makedirs(folder)
        subprocess.run([ARGS.make_inventory, os.path.join(folder, "inventory.dat"), "3000", "11"], check=True,
                       capture_output=True)
        with open(os.path.join(folder, "rv.cfg"), "wb") as f:
            f.write(settings_bytes)
        return folder

    def run_windows(self, folder):
        return subprocess.run([ARGS.wine_run, ARGS.windows_pass, "--data-folder", windows_path(folder)],
                              capture_output=True, text=True, timeout=120)

    def test_export_bytes_equal_the_linux_build(self):
        for output_format, name in ((0, "inventor.xml"), (2, "inventor.csv")):
            with self.subTest(name=name):
                block = settings(output_format, local_only=2)
                linux = self.folder("linux-" + name, block)
                windows = self.folder("windows-" + name, block)
                linux_run = subprocess.run([ARGS.linux_pass, "--data-folder", linux], capture_output=True,
                                           text=True, timeout=120)
                windows_run = self.run_windows(windows)
                self.assertEqual(linux_run.returncode, 0, linux_run.stdout + linux_run.stderr)
                self.assertEqual(windows_run.returncode, 0, windows_run.stdout + windows_run.stderr)
                self.assertIn("Local file produced.", windows_run.stdout)
                with open(os.path.join(linux, name), "rb") as a, open(os.path.join(windows, name), "rb") as b:
                    linux_bytes, windows_bytes = a.read(), b.read()
                self.assertGreater(len(linux_bytes), 100000)
                self.assertTrue(linux_bytes == windows_bytes, "the export files differ")

    def test_repeat_ends_on_ctrl_c(self):
        # Wine hands a SIGINT to a console program as Ctrl+C.
        folder = self.folder("repeat", settings(0, local_only=2, interval=1))
        runner = subprocess.Popen([ARGS.wine_run, ARGS.windows_pass, "--repeat", "--data-folder",
                                   windows_path(folder)], stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(runner.stdout.readline().count(":"), 1)  # the time stamp of the first pass
            self.assertEqual(runner.stdout.readline().strip(), "Local file produced.")
            runner.send_signal(signal.SIGINT)
            self.assertEqual(runner.wait(timeout=30), 0)
        finally:
            if runner.poll() is None:
                runner.kill()
                runner.wait()
            runner.stdout.close()

    def secure_folder(self, name, server, conf):
        """A data folder whose settings reach `server` (by name: Schannel
        matches no certificate entry for an IP address), with `conf` as its
        ravelin.conf."""
        facts = server.facts
        block = bytearray(settings(0, local_only=0, server="localhost:" + facts["port"]))
        wine_tests.put_text(block, 35120, facts["user"])
        wine_tests.put_text(block, 35640, facts["password"])
        wine_tests.put_text(block, 36160, facts["upload"])
        folder = self.folder(name, bytes(block))
        with open(os.path.join(folder, "ravelin.conf"), "w") as f:
            f.write(conf)
        return folder

    def assert_uploaded(self, folder, server):
        with open(os.path.join(folder, "inventor.xml"), "rb") as a, open(server.stored("inventor.xml"), "rb") as b:
            self.assertTrue(a.read() == b.read(), "the uploaded file differs from the export file")

    def test_ftps_uploads_the_export_file(self):
        for kind in ("ftps", "ftps-implicit"):
            with self.subTest(protocol=kind), LaunchedServer(kind, NO_SSL_REUSE) as server:
                folder = self.secure_folder(kind, server, "protocol = %s\ntls_verify = no\ntls_pinned_key = %s\n"
                                            % (kind, server.facts["pin"]))
                run = self.run_windows(folder)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertIn("Transfer complete.", run.stdout)
                self.assert_uploaded(folder, server)

    def test_ftps_refuses_a_wrong_pin(self):
        with LaunchedServer("ftps", NO_SSL_REUSE) as server:
            folder = self.secure_folder("pin", server, "protocol = ftps\ntls_verify = no\ntls_pinned_key = %s\n"
                                        % WRONG_PIN)
            run = self.run_windows(folder)
            self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
            self.assertIn("The server's TLS key does not match tls_pinned_key: nothing sent", run.stdout)
            self.assertFalse(os.path.exists(server.stored("inventor.xml")))

    def test_sftp_records_the_host_key_then_refuses_another(self):
        # libssh2 with mbedTLS has no Ed25519: the server shows an RSA key.
        with LaunchedServer("sftp", "--host-key", "rsa") as server:
            folder = self.secure_folder("sftp", server, "protocol = sftp\n")
            run = self.run_windows(folder)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertIn("SFTP host key recorded: SHA256:" + server.facts["host_key"], run.stdout)
            self.assertIn("Transfer complete.", run.stdout)
            self.assert_uploaded(folder, server)
            with open(os.path.join(folder, "ravelin.conf")) as f:
                self.assertIn("ssh_host_key_sha256 = " + server.facts["host_key"], f.read())

            server.replace_host_key()
            os.remove(server.stored("inventor.xml"))
            run = self.run_windows(folder)
            self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
            self.assertIn("The SFTP server's host key has changed: connection refused, nothing sent", run.stdout)
            self.assertFalse(os.path.exists(server.stored("inventor.xml")))

    def http_folder(self, name, server_text, user, password, directory, conf):
        """A data folder that uploads to an HTTP destination by localhost
        (Schannel matches no certificate entry for an IP address)."""
        block = bytearray(settings(0, local_only=0, server=server_text))
        wine_tests.put_text(block, 35120, user)
        wine_tests.put_text(block, 35640, password)
        wine_tests.put_text(block, 36160, directory)
        folder = self.folder(name, bytes(block))
        with open(os.path.join(folder, "ravelin.conf"), "w") as f:
            f.write(conf)
        return folder

    def test_https_publishes_by_put_and_move_and_refuses_a_wrong_pin(self):
        server = webdav_server.WebDavServer(os.path.join(self.dir, "dav-server"))
        try:
            for pin, code in ((server.pin, 0), (WRONG_PIN, 1)):
                with self.subTest(pin=pin):
                    folder = self.http_folder("https-%d" % code, server.localhost_address, server.user,
                                              server.password, "www", "protocol = https\ntls_pinned_key = %s\n" % pin)
                    run = self.run_windows(folder)
                    self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                    stored = os.path.join(server.root, "www", "inventor.xml")
                    if code == 0:
                        self.assertIn("Transfer complete.", run.stdout)
                        with open(os.path.join(folder, "inventor.xml"), "rb") as a, open(stored, "rb") as b:
                            self.assertTrue(a.read() == b.read(), "the uploaded file differs from the export file")
                        self.assertEqual([(r["method"], r["status"]) for r in server.requests()][-2:],
                                         [("PUT", 201), ("MOVE", 201)])
                    else:
                        self.assertIn("The server's TLS key does not match tls_pinned_key: nothing sent", run.stdout)
        finally:
            server.stop()

    def test_s3_signs_the_upload_and_names_a_wrong_secret(self):
        stub = s3_stub.S3Stub(os.path.join(self.dir, "s3-server"), ["shop-bucket"], "AKIDWINE0001", "wine/secret+1")
        try:
            for secret, code in (("wine/secret+1", 0), ("not the secret", 1)):
                with self.subTest(secret=secret):
                    folder = self.http_folder("s3-%d" % code, stub.localhost_address, stub.access_key, secret,
                                              "shop-bucket/shop", "protocol = s3\ntls_pinned_key = %s\n" % stub.pin)
                    run = self.run_windows(folder)
                    self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                    if code == 0:
                        self.assertIn("Transfer complete.", run.stdout)
                        with open(os.path.join(folder, "inventor.xml"), "rb") as a, \
                                open(stub.object_path("shop-bucket", "shop/inventor.xml"), "rb") as b:
                            self.assertTrue(a.read() == b.read(), "the uploaded file differs from the export file")
                    else:
                        self.assertIn("S3 refused the upload: SignatureDoesNotMatch", run.stdout)
        finally:
            stub.stop()

    def test_plain_ftp_goes_through_wininet(self):
        # WinINet's number for nothing answering (libcurl's would be 7).
        run = self.run_windows(self.folder("refused", settings(0, local_only=0, server="127.0.0.1:1")))
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("Internet ftp connect error 12029", run.stdout)

    def test_status_says_in_plain_words_why_an_upload_failed(self):
        folder = self.folder("refused", settings(0, local_only=0, server="127.0.0.1:1"))  # nothing listens
        self.assertEqual(self.run_windows(folder).returncode, 1)
        status = subprocess.run([ARGS.wine_run, ARGS.windows_pass, "--data-folder", windows_path(folder),
                                 "--status"], capture_output=True, text=True, timeout=120)
        self.assertEqual(status.returncode, 1, status.stdout + status.stderr)
        self.assertIn("Reason: The server refused the connection (Internet ftp connect error 12029).\n",
                      status.stdout)

    def test_upload_reaches_the_server(self):
        home = os.path.join(self.dir, "ftp-home")
        os.makedirs(os.path.join(home, "sub"))
        server = subprocess.Popen(["/usr/bin/python3", ARGS.ftp_server, "--home", home, "--user", USER,
                                   "--password", PASSWORD], stdout=subprocess.PIPE, text=True)
        try:
            port = int(server.stdout.readline())
            folder = self.folder("upload", settings(0, local_only=0, server="127.0.0.1:%d" % port))
            run = self.run_windows(folder)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertIn("Upload initiated.", run.stdout)
            self.assertIn("Transfer complete.", run.stdout)
            with open(os.path.join(folder, "inventor.xml"), "rb") as a, \
                    open(os.path.join(home, "sub", "inventor.xml"), "rb") as b:
                self.assertTrue(a.read() == b.read(), "the uploaded file differs from the export file")
        finally:
            server.terminate()
            server.wait()
            server.stdout.close()


if __name__ == "__main__":
    wine_tests.run_tests(["--wine-run", "--windows-pass", "--linux-pass", "--make-inventory", "--ftp-server",
                          "--test-server-launcher"])
