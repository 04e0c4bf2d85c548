"""The servers the upload benchmarks send to, and the table of protocols: how
ravelin-pass (its settings and ravelin.conf), `curl -T` and lftp upload one
file by each. bench/upload-bench uses them on 127.0.0.1, bench/line-bench in a
network namespace behind an emulated line.

Each server runs as root with its own configuration in a fresh folder:
  PyFtpServer   pyftpdlib (tests/support/ftp_server.py), one account
  TlsFtpServer  Debian's vsftpd with explicit TLS and the tests' certificate
                (tests/support/test_pki.py: pinned by ravelin-pass and curl,
                its authority trusted by lftp), the anonymous upload account
  SftpServer    OpenSSH's sshd serving SFTP only, to a throw-away system
                account with a random password (removed again at the end)
  DavServer     apache2 with WebDAV, the tests' own (tests/support/webdav_server.py)
  S3Server      the tests' S3 endpoint, which checks every signature
                (tests/support/s3_stub.py)
vsftpd and sshd are configured as the tests' fixtures configure them
(tests/support/tls_ftp_server.h, sftp_server.h), cut down to what an upload
needs and listening on the address given: those fixtures write their
configuration from C++, which no script can reuse. A new protocol is one more
server class with the same attributes and one more entry in PROTOCOLS. Every
row publishes directly (one store), as curl does: the same work on both sides.
"""
import contextlib
import dataclasses
import hashlib
import os
import pwd
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from typing import Callable, Optional

import netns

SUPPORT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "support")
sys.path.insert(0, SUPPORT)
import s3_stub  # noqa: E402
import test_pki  # noqa: E402
import webdav_server  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PYTHON = "/usr/bin/python3"


class Server:
    """One server process (a process group of its own) in a fresh folder.
    Attributes the protocols use: host, port, user, password, directory (the
    remote directory of the settings, "" for the login folder), stored(name)
    (where an uploaded file lands on disk) and measured (the pids whose
    processor time is the server's)."""
    directory = ""

    def __init__(self, host="127.0.0.1", namespace=None):
        self.host = host
        self.namespace = namespace
        self.folder = tempfile.mkdtemp(prefix="ravelin-bench-server.")
        os.chmod(self.folder, 0o755)
        self.process = None
        try:
            self.start()
        except BaseException:
            self.stop()
            raise

    def start(self):
        raise NotImplementedError

    @property
    def measured(self):
        """The processes whose processor time counts as the server's: the
        server and the session processes it forks and reaps."""
        return [self.process.pid]

    @property
    def address(self):
        """The FtpServer setting that reaches this server."""
        return "%s:%d" % (self.host, self.port)

    def settings_options(self):
        """make_settings options of a pass to this server."""
        options = ["--server", self.address, "--user", self.user, "--password", self.password]
        return options + (["--directory", self.directory] if self.directory else [])

    def inside(self):
        return netns.inside(self.namespace) if self.namespace else contextlib.nullcontext()

    def spawn(self, argv, **kwargs):
        with self.inside():
            self.process = subprocess.Popen(argv, start_new_session=True, stdin=subprocess.DEVNULL, **kwargs)

    def free_port(self):
        with self.inside(), socket.socket() as s:
            s.bind((self.host, 0))
            return s.getsockname()[1]

    def wait_until_serving(self, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                break
            try:
                with self.inside(), socket.create_connection((self.host, self.port), timeout=1):
                    return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("%s did not start: %s" % (type(self).__name__, self.log()))

    def log(self):
        path = os.path.join(self.folder, "server.log")
        return open(path, errors="replace").read()[-2000:] if os.path.exists(path) else ""

    def stop(self):
        if self.process and self.process.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


class PyFtpServer(Server):
    user, password = "bench", "bench-pass"

    def start(self):
        self.home = os.path.join(self.folder, "home")
        os.mkdir(self.home)
        self.spawn([PYTHON, os.path.join(SOURCE, "tests/support/ftp_server.py"), "--address", self.host,
                    "--home", self.home, "--user", self.user, "--password", self.password],
                   stdout=subprocess.PIPE)
        line = self.process.stdout.readline()
        if not line.strip():
            raise RuntimeError("the FTP server did not start")
        self.port = int(line)

    def stored(self, name):
        return os.path.join(self.home, name)


class TlsFtpServer(Server):
    user, password, directory = "ftp", "bench", "pub"

    def start(self):
        f = self.folder
        for sub, mode in (("empty", 0o755), ("home", 0o755), ("home/pub", 0o777)):
            os.mkdir(os.path.join(f, sub))
            os.chmod(os.path.join(f, sub), mode)
        pki = test_pki.make(os.path.join(f, "pki"))
        if self.host not in ("127.0.0.1", "localhost"):
            test_pki.server_cert_for(os.path.join(f, "pki"), [self.host], os.path.join(f, "cert.pem"))
            cert_file = os.path.join(f, "cert.pem")
        else:
            cert_file = pki["cert"]
        self.certificate, self.pin = pki["ca"], pki["pin"]
        self.port = self.free_port()
        with open(os.path.join(f, "vsftpd.conf"), "w") as conf:
            conf.write("\n".join([
                "listen=YES", "listen_ipv6=NO", "listen_address=" + self.host, "listen_port=%d" % self.port,
                "background=NO",
                # Containers refuse the sandboxes vsftpd sets up by default.
                "seccomp_sandbox=NO", "isolate=NO", "isolate_network=NO",
                "secure_chroot_dir=" + os.path.join(f, "empty"),
                "anonymous_enable=YES", "local_enable=NO", "anon_root=" + os.path.join(f, "home"),
                "write_enable=YES", "anon_upload_enable=YES", "anon_other_write_enable=YES",
                "connect_from_port_20=NO",
                "ssl_enable=YES", "allow_anon_ssl=YES", "force_anon_logins_ssl=YES", "force_anon_data_ssl=YES",
                "ssl_ciphers=HIGH", "rsa_cert_file=" + cert_file,
                "rsa_private_key_file=" + pki["key"], ""]))
        with open(os.path.join(f, "server.log"), "w") as log:
            self.spawn(["/usr/sbin/vsftpd", os.path.join(f, "vsftpd.conf")], stdout=log, stderr=log)
        self.wait_until_serving()

    def stored(self, name):
        return os.path.join(self.folder, "home", "pub", name)


class DavServer(Server):
    """The tests' apache2 with WebDAV, on 127.0.0.1 only."""
    directory = "www"

    def start(self):
        self.dav = webdav_server.WebDavServer(os.path.join(self.folder, "dav"))
        self.user, self.password, self.pin, self.port = self.dav.user, self.dav.password, self.dav.pin, self.dav.port
        self.process = self.dav._process

    def stored(self, name):
        return os.path.join(self.dav.root, self.directory, name)

    def stop(self):
        self.dav.stop() if hasattr(self, "dav") else None
        shutil.rmtree(self.folder, ignore_errors=True)


class S3Server(Server):
    """The tests' S3 endpoint, on 127.0.0.1 only: it checks each request's
    signature and the payload's hash, as S3 does."""
    directory = "bench"
    user, password = "AKIDBENCH0001", "bench/secret+0001"

    def start(self):
        self.stub = s3_stub.S3Stub(os.path.join(self.folder, "s3"), [self.directory], self.user, self.password)
        self.pin, self.port = self.stub.pin, self.stub.port
        self.process = self.stub._process

    def stored(self, name):
        return self.stub.object_path(self.directory, name)

    def stop(self):
        self.stub.stop() if hasattr(self, "stub") else None
        shutil.rmtree(self.folder, ignore_errors=True)


def sha256_hex(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(2**20), b""):
            digest.update(block)
    return digest.hexdigest()


def account_tool(argv, text=None):
    """Runs useradd or chpasswd, again while another program (tests running
    beside the benchmark) holds the account files' lock."""
    for _ in range(50):
        result = subprocess.run(argv, input=text, text=True, capture_output=True)
        if result.returncode == 0:
            return
        time.sleep(0.1)
    raise RuntimeError("%s failed: %s" % (argv[0], result.stderr.strip()))


class SftpServer(Server):
    ACCOUNT = "rvbench"  # + the process id of the benchmark

    def start(self):
        f = self.folder
        self.home = os.path.join(f, "home")
        os.mkdir(self.home)
        self.remove_stale_accounts()
        self.user = "%s%d" % (self.ACCOUNT, os.getpid())
        self.password = secrets.token_hex(12)
        account_tool(["/usr/sbin/useradd", "--no-create-home", "--no-user-group", "--home-dir", self.home,
                      "--shell", "/usr/sbin/nologin", self.user])
        self.account = True
        account_tool(["/usr/sbin/chpasswd"], "%s:%s\n" % (self.user, self.password))
        shutil.chown(self.home, self.user)
        os.makedirs("/run/sshd", exist_ok=True)  # sshd's privilege-separation folder
        key = os.path.join(f, "host_key")
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "ravelin-bench", "-f", key],
                       check=True)
        listing = subprocess.run(["ssh-keygen", "-lf", key + ".pub"], check=True, capture_output=True,
                                 text=True).stdout
        self.fingerprint = listing.split()[1].removeprefix("SHA256:")
        self.port = self.free_port()
        # A known_hosts file for clients that check the host key through ssh (lftp).
        self.known_hosts = os.path.join(f, "known_hosts")
        with open(key + ".pub") as public, open(self.known_hosts, "w") as known:
            known.write("[%s]:%d %s\n" % (self.host, self.port, " ".join(public.read().split()[:2])))
        with open(os.path.join(f, "sshd_config"), "w") as conf:
            conf.write("\n".join([
                "ListenAddress " + self.host, "HostKey " + key, "PidFile none", "UsePAM no",
                "PasswordAuthentication yes", "KbdInteractiveAuthentication no", "PubkeyAuthentication no",
                "AuthorizedKeysFile none", "PermitRootLogin no", "AllowUsers " + self.user, "StrictModes no",
                "Subsystem sftp internal-sftp", "ForceCommand internal-sftp", ""]))
        with open(os.path.join(f, "server.log"), "w") as log:
            self.spawn(["/usr/sbin/sshd", "-D", "-e", "-f", os.path.join(f, "sshd_config"), "-p", str(self.port)],
                       stdout=log, stderr=log)
        self.wait_until_serving()

    def remove_stale_accounts(self):
        """The accounts of earlier runs that were killed before they could tidy up."""
        for entry in pwd.getpwall():
            pid = entry.pw_name.removeprefix(self.ACCOUNT)
            if pid != entry.pw_name and pid.isdigit() and not os.path.exists("/proc/" + pid):
                subprocess.run(["/usr/sbin/userdel", "--force", entry.pw_name], capture_output=True)

    def stored(self, name):
        return os.path.join(self.home, name)

    @property
    def measured(self):
        # sshd's session processes leave its process tree (their parent ends
        # first): their processor time never reaches the listener.
        return []

    def stop(self):
        super().stop()
        if getattr(self, "account", False):
            subprocess.run(["/usr/sbin/userdel", "--force", self.user], capture_output=True)
            self.account = False


# --- the protocols -------------------------------------------------------------------

def lftp(server, setup, url, file, name):
    """An lftp run that uploads `file` as `name`: its own settings only (no
    rc files), no retries."""
    script = "; ".join(["set cmd:fail-exit yes", "set net:max-retries 1", "set net:timeout 30"] + setup + [
        "open -u %s,%s %s" % (server.user, server.password, url), "put %s -o %s" % (file, name)])
    return ["lftp", "--norc", "-c", script]


def ftp_url(s, scheme="ftp"):
    return "%s://%s:%d" % (scheme, s.host, s.port)


@dataclasses.dataclass
class Protocol:
    name: str  # as the benchmarks' rows name it
    server: type  # the Server class that takes the upload
    conf: Callable  # (server) -> the text of ravelin.conf
    curl: Callable  # (server, file, remote name) -> the curl command that uploads the same way
    lftp: Optional[Callable] = None  # (server, file, remote name) -> the lftp command, if any
    reference: str = "curl -T"  # how the rows name the curl command (S3's will be "curl --aws-sigv4")
    # False where lftp's helper (ssh for SFTP) outlives lftp, so that wait4
    # never sees its processor time.
    lftp_processor_counted: bool = True


PROTOCOLS = {
    "ftp-active": Protocol(
        "FTP active", PyFtpServer,
        conf=lambda s: "data_connection = active\n",
        curl=lambda s, f, n: ["curl", "-sS", "--fail", "-P", "-", "--disable-eprt", "-u",
                              "%s:%s" % (s.user, s.password), "-T", f, "%s/%s" % (ftp_url(s), n)],
        lftp=lambda s, f, n: lftp(s, ["set ftp:passive-mode off"], ftp_url(s), f, n)),
    "ftp-passive": Protocol(
        "FTP passive", PyFtpServer,
        conf=lambda s: "data_connection = passive\n",
        curl=lambda s, f, n: ["curl", "-sS", "--fail", "--ftp-pasv", "-u", "%s:%s" % (s.user, s.password),
                              "-T", f, "%s/%s" % (ftp_url(s), n)],
        lftp=lambda s, f, n: lftp(s, ["set ftp:passive-mode on"], ftp_url(s), f, n)),
    "ftps": Protocol(
        "FTPS", TlsFtpServer,
        conf=lambda s: "protocol = ftps\npublish = direct\ntls_pinned_key = %s\n" % s.pin,
        curl=lambda s, f, n: ["curl", "-sS", "--fail", "--ssl-reqd", "-k", "--pinnedpubkey", s.pin, "-u",
                              "%s:%s" % (s.user, s.password), "-T", f,
                              "%s/%s/%s" % (ftp_url(s), s.directory, n)],
        lftp=lambda s, f, n: lftp(s, ["set ftp:ssl-force yes", "set ftp:ssl-protect-data yes",
                                      "set ftp:passive-mode on", "set ssl:ca-file " + s.certificate],
                                  ftp_url(s), f, "%s/%s" % (s.directory, n))),
    "sftp": Protocol(
        "SFTP", SftpServer,
        conf=lambda s: "protocol = sftp\npublish = direct\nssh_host_key_sha256 = %s\n" % s.fingerprint,
        curl=lambda s, f, n: ["curl", "-sS", "--fail", "--hostpubsha256", s.fingerprint, "-u",
                              "%s:%s" % (s.user, s.password), "-T", f, "%s/~/%s" % (ftp_url(s, "sftp"), n)],
        lftp=lambda s, f, n: lftp(s, [
            'set sftp:connect-program "ssh -a -x -F /dev/null -o UserKnownHostsFile=%s'
            ' -o StrictHostKeyChecking=yes -o PubkeyAuthentication=no"' % s.known_hosts],
            ftp_url(s, "sftp"), f, n),
        lftp_processor_counted=False),
    "https": Protocol(
        "HTTPS", DavServer,
        conf=lambda s: "protocol = https\npublish = direct\ntls_pinned_key = %s\n" % s.pin,
        curl=lambda s, f, n: ["curl", "-sS", "--fail", "-k", "--pinnedpubkey", s.pin, "-u",
                              "%s:%s" % (s.user, s.password), "-T", f,
                              "https://%s/%s/%s" % (s.address, s.directory, n)]),
    # The signature covers the payload's SHA-256, which curl does not take
    # itself: it is handed the hash, worked out before its run (ravelin-pass
    # works it out within its own).
    "s3": Protocol(
        "S3", S3Server,
        conf=lambda s: "protocol = s3\ntls_pinned_key = %s\n" % s.pin,
        curl=lambda s, f, n: ["curl", "-sS", "--fail", "-k", "--pinnedpubkey", s.pin,
                              "--aws-sigv4", "aws:amz:us-east-1:s3", "-u", "%s:%s" % (s.user, s.password),
                              "-H", "x-amz-content-sha256: " + sha256_hex(f), "-T", f,
                              "https://%s/%s/%s" % (s.address, s.directory, n)],
        reference="curl --aws-sigv4"),
}


def configure(tools, folder, protocol, server, file_name, output_format):
    """rv.cfg and ravelin.conf of a pass in `folder` that sends `file_name`
    to `server` by `protocol`."""
    tools.settings(os.path.join(folder, "rv.cfg"), "--format", output_format, "--file-name", file_name,
                   *server.settings_options())
    with open(os.path.join(folder, "ravelin.conf"), "w") as conf:
        conf.write(protocol.conf(server))
