"""A real WebDAV server over HTTPS on 127.0.0.1 for the upload tests: Debian's
apache2 with mod_dav, mod_dav_fs, mod_ssl and Basic authentication, with a
configuration of its own in a folder of the test.

    webdav_server.py --folder F [--pki DIR] [--user U] [--password P] [--http]
    webdav_server.py --folder F --requests

makes the folder's content, starts apache2 on a free port of 127.0.0.1,
prints the port on one line of standard output once the server answers, and
serves until it is terminated (SIGTERM or SIGINT), then stops apache2. With
--requests it prints the requests the server of F has answered so far, one
JSON object a line (see read_requests). From Python, WebDavServer(folder, ...)
does the same in the calling process (a context manager). The folder:
  dav/             the URL root "/" (PUT, MOVE, DELETE, MKCOL, PROPFIND)
  dav/www/         a folder ready for uploads
  dav/readonly/    a folder where the user may read but not write: 403
  dav/static/      a folder that allows only GET, HEAD and OPTIONS, as a web
                   server without WebDAV: PUT and MOVE get 405
  dav/full/        (as root) a full disk: a file system of FULL_FOLDER_BYTES
                   that only the server sees, mounted in a mount namespace of
                   its own; a larger PUT gets 507. run/full-folder exists
                   once it is mounted (the system may not allow it).
  logs/access.log  one line per request, tab-separated, read by read_requests()
  logs/forensic.log, logs/error.log, conf/, run/
  pki/             the test certificates (test_pki.py), unless --pki names them
Every request needs the user's Basic login ("401" without it). apache2 runs as
root in CI: its workers then run as www-data, which owns dav/ and run/; a
folder a test makes under dav/ must be writable for www-data too (mode 0777).
"""
import argparse
import base64
import ctypes
import hashlib
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import test_pki  # noqa: E402

APACHE = "/usr/sbin/apache2"
MODULES = "/usr/lib/apache2/modules"
USER, PASSWORD = "shop", "s3cret pass"
WORKER_ACCOUNT = "www-data"
FULL_FOLDER_BYTES = 64 * 1024
# The fields of an access log line, in order, after the request's id, its
# method, request line, status and user: the request headers that tests
# check (the Authorization header by its scheme only). Apache writes "-" for a
# header that was not sent and escapes '"', '\\' and control bytes ("\\t",
# "\\xhh").
LOGGED_HEADERS = ("authorization", "content-type", "cache-control", "destination", "overwrite",
                  "content-length", "expect")
ACCESS_LOG_FORMAT = "\\t".join(["%{forensic-id}n", "%m", "%r", "%>s", "%u"] + [
    "%{auth_scheme}e" if name == "authorization" else "%%{%s}i" % name for name in LOGGED_HEADERS])

CONFIG = """\
ServerName localhost
ServerRoot "{folder}"
Listen 127.0.0.1:{port}
PidFile "{folder}/run/apache2.pid"
DefaultRuntimeDir "{folder}/run"
Mutex file:{folder}/run default
ErrorLog "{folder}/logs/error.log"
LogLevel warn
{user}
LoadModule mpm_event_module {modules}/mod_mpm_event.so
LoadModule authn_core_module {modules}/mod_authn_core.so
LoadModule authn_file_module {modules}/mod_authn_file.so
LoadModule authz_core_module {modules}/mod_authz_core.so
LoadModule authz_user_module {modules}/mod_authz_user.so
LoadModule auth_basic_module {modules}/mod_auth_basic.so
LoadModule dav_module {modules}/mod_dav.so
LoadModule dav_fs_module {modules}/mod_dav_fs.so
LoadModule allowmethods_module {modules}/mod_allowmethods.so
LoadModule setenvif_module {modules}/mod_setenvif.so
LoadModule log_forensic_module {modules}/mod_log_forensic.so
{ssl_modules}
# One worker process of a few threads: enough for a test, quick to start.
StartServers 1
ServerLimit 1
ThreadsPerChild 16
ThreadLimit 16
MaxRequestWorkers 16
MinSpareThreads 1
MaxSpareThreads 16
KeepAliveTimeout 5
Timeout 30

DocumentRoot "{folder}/dav"
DavLockDB "{folder}/run/davlock"
# The scheme of the Authorization header, never its credentials, goes to
# the access log.
SetEnvIf Authorization "^([^ ]+)" auth_scheme=$1
LogFormat "{log_format}" tests
CustomLog "{folder}/logs/access.log" tests
ForensicLog "{folder}/logs/forensic.log"
{ssl}
<Directory />
  Options None
  AllowOverride None
  Require all denied
</Directory>
<Directory "{folder}/dav">
  Dav On
  Options None
  AllowOverride None
  AuthType Basic
  AuthName "Ravelin test server"
  AuthBasicProvider file
  AuthUserFile "{folder}/conf/htpasswd"
  Require valid-user
</Directory>
<Directory "{folder}/dav/static">
  AllowMethods GET HEAD OPTIONS
</Directory>
<Directory "{folder}/dav/readonly">
  # Logged in, the user may read; writing is for an account that does not
  # exist: 401 without a login, 403 with one.
  <Limit GET HEAD OPTIONS PROPFIND>
    Require valid-user
  </Limit>
  <LimitExcept GET HEAD OPTIONS PROPFIND>
    Require user nobody-writes-here
  </LimitExcept>
  AuthzSendForbiddenOnFailure On
</Directory>
"""

SSL = """\
SSLEngine on
SSLCertificateFile "{cert}"
SSLCertificateKeyFile "{key}"
SSLSessionCache none
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def answers(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def unescape(field):
    """A field of apache's log as the bytes it stands for (decoded as UTF-8);
    "-" (not sent) is empty."""
    if field == "-":
        return ""
    out = bytearray()
    i = 0
    raw = field.encode()
    while i < len(raw):
        c = raw[i]
        if c == 0x5C and i + 1 < len(raw):  # backslash
            n = raw[i + 1]
            if n == ord("x") and i + 3 < len(raw):
                out.append(int(raw[i + 2:i + 4], 16))
                i += 4
                continue
            out.append({ord("t"): 9, ord("n"): 10, ord("r"): 13}.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return out.decode("utf-8", "replace")


def read_requests(folder, settle_seconds=5.0):
    """The requests the server has answered, in the order it logged them: a
    dict each with method, path (as the client sent it, without the query),
    query, status (int), user (the login that was accepted, else "") and
    headers: those of LOGGED_HEADERS that were sent, by their lower-case
    names (authorization: the scheme only, "Basic").

    apache2 writes the access log after the response has gone out, so a
    client may see its answer before the line exists: every request that has
    begun (logs/forensic.log, written before the answer) is waited for, for
    at most `settle_seconds` (a request still under way keeps it waiting)."""
    logs = os.path.join(folder, "logs")
    deadline = time.monotonic() + settle_seconds
    while True:
        with open(os.path.join(logs, "forensic.log"), errors="replace") as f:
            begun = {line[1:].split("|", 1)[0] for line in f if line.startswith("+")}
        with open(os.path.join(logs, "access.log"), errors="replace") as f:
            lines = [line.rstrip("\n").split("\t") for line in f if line.strip()]
        if begun <= {fields[0] for fields in lines} or time.monotonic() > deadline:
            break
        time.sleep(0.01)
    requests = []
    for fields in lines:
        _, method, request_line, status, user, *values = (unescape(f) for f in fields)
        target = request_line.split(" ")
        path, _, query = (target[1] if len(target) == 3 else "").partition("?")
        headers = {name: value for name, value in zip(LOGGED_HEADERS, values) if value}
        requests.append({"method": method, "path": path, "query": query, "status": int(status),
                         "user": user if int(status) != 401 else "", "headers": headers})
    return requests


def _let_others_through(folder):
    """Lets other accounts pass through `folder` and the folders above it up
    to the system's temporary folder (a test's temporary folders are 0700)."""
    top = os.path.realpath(tempfile.gettempdir())
    path = os.path.realpath(folder)
    while path.startswith(top + "/"):
        os.chmod(path, os.stat(path).st_mode | 0o001)
        path = os.path.dirname(path)


def _can_unshare_mounts():
    return subprocess.run(["/usr/bin/unshare", "--mount", "true"], stderr=subprocess.DEVNULL).returncode == 0


def _in_child():
    # The server ends with the process that started it, however that ends.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    signal.pthread_sigmask(signal.SIG_SETMASK, [])


class WebDavServer:
    """apache2 serving `folder` (see the module's description) until stop()."""

    def __init__(self, folder, pki=None, user=USER, password=PASSWORD, tls=True):
        self.folder = os.path.abspath(folder)
        self.user, self.password = user, password
        self.tls = tls
        self.pki = test_pki.make(pki or os.path.join(self.folder, "pki"))
        self.root = os.path.join(self.folder, "dav")
        self._process = None
        self.port = 0
        self._prepare()
        for _ in range(5):
            if self._start(free_port()):
                return
        raise RuntimeError("apache2 did not start: " + self.error_log())

    # The server's settings in the forms the tests use.
    @property
    def localhost_address(self):
        return "localhost:%d" % self.port

    @property
    def pin(self):
        return self.pki["pin"]

    def requests(self):
        return read_requests(self.folder)

    def error_log(self):
        try:
            with open(os.path.join(self.folder, "logs", "error.log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        if self._process is not None:
            self._process.terminate()
            self._process.wait()
            self._process = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()

    def _prepare(self):
        for sub in ("dav/www", "dav/readonly", "dav/static", "dav/full", "conf", "run", "logs"):
            os.makedirs(os.path.join(self.folder, sub), exist_ok=True)
        for log in ("access.log", "forensic.log"):
            open(os.path.join(self.folder, "logs", log), "a").close()
        digest = base64.b64encode(hashlib.sha1(self.password.encode()).digest()).decode()
        with open(os.path.join(self.folder, "conf", "htpasswd"), "w") as f:
            f.write("%s:{SHA}%s\n" % (self.user, digest))
        if os.geteuid() == 0:
            # The workers run as www-data: they must reach the folder, write
            # under dav/ and keep the lock database in run/.
            import pwd
            account = pwd.getpwnam(WORKER_ACCOUNT)
            _let_others_through(self.folder)
            for sub in ("dav", "run"):
                for base, dirs, files in os.walk(os.path.join(self.folder, sub)):
                    for name in [base] + [os.path.join(base, n) for n in dirs + files]:
                        os.chown(name, account.pw_uid, account.pw_gid)
            os.chmod(os.path.join(self.folder, "conf"), 0o755)
            os.chmod(os.path.join(self.folder, "conf", "htpasswd"), 0o644)

    def _start(self, port):
        user = ""
        if os.geteuid() == 0:
            user = "User %s\nGroup %s" % (WORKER_ACCOUNT, WORKER_ACCOUNT)
        ssl_modules = ""
        ssl = ""
        if self.tls:
            ssl_modules = "LoadModule ssl_module %s/mod_ssl.so" % MODULES
            ssl = SSL.format(cert=self.pki["cert"], key=self.pki["key"])
        config = os.path.join(self.folder, "conf", "apache2.conf")
        with open(config, "w") as f:
            f.write(CONFIG.format(folder=self.folder, port=port, user=user, modules=MODULES,
                                  ssl_modules=ssl_modules, ssl=ssl, log_format=ACCESS_LOG_FORMAT))
        command = [APACHE, "-d", self.folder, "-f", config, "-D", "FOREGROUND"]
        if os.geteuid() == 0 and _can_unshare_mounts():
            # The full folder: a small file system mounted where only the
            # server sees it, gone with the server.
            command = ["/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                       'mount -t tmpfs -o size=%d,mode=0777 ravelin-full "$0" 2>/dev/null && : > "$1"; '
                       'shift; exec "$@"' % FULL_FOLDER_BYTES,
                       os.path.join(self.root, "full"), os.path.join(self.folder, "run", "full-folder")] + command
        with open(os.path.join(self.folder, "logs", "apache2.out"), "ab") as output:
            process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=output, stderr=output,
                                       preexec_fn=_in_child)
        while process.poll() is None:
            if answers(port):
                self._process, self.port = process, port
                return True
            time.sleep(0.005)
        return False  # most likely the port was taken meanwhile


def fixture(folder, words, pki_folder):
    """For the fixture service (ftp_fixture_service.py): "start webdav [http]".
    The command that runs the server in `folder`, and what the service tells
    the test besides the port and the folder."""
    unknown = [w for w in words if w != "http"]
    if unknown:
        raise ValueError("unknown option " + unknown[0])
    pki = test_pki.make(pki_folder)
    args = [sys.executable, os.path.abspath(__file__), "--folder", folder, "--pki", pki_folder]
    if "http" in words:
        args.append("--http")
    return args, {"root": os.path.join(folder, "dav"), "user": USER, "password": PASSWORD, "ca": pki["ca"],
                  "other_ca": pki["other_ca"], "pin": pki["pin"]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--pki")
    parser.add_argument("--user", default=USER)
    parser.add_argument("--password", default=PASSWORD)
    parser.add_argument("--http", action="store_true", help="plain HTTP instead of HTTPS")
    parser.add_argument("--requests", action="store_true", help="print the requests answered so far")
    args = parser.parse_args()
    if args.requests:
        for entry in read_requests(args.folder):
            print(json.dumps(entry, ensure_ascii=False))
        return
    stop = {signal.SIGTERM, signal.SIGINT}
    signal.pthread_sigmask(signal.SIG_BLOCK, stop)
    with WebDavServer(args.folder, pki=args.pki, user=args.user, password=args.password, tls=not args.http) as server:
        print(server.port, flush=True)
        signal.sigwait(stop)


if __name__ == "__main__":
    main()
