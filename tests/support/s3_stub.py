"""An S3 endpoint on 127.0.0.1 for the upload tests that checks every request's
AWS Signature Version 4 the way S3 does, recomputed with botocore (Debian's
python3-botocore), and keeps the objects on disk.

    s3_stub.py --folder F --bucket NAME [--bucket NAME ...] --access-key ID
               --secret KEY [--region us-east-1] [--http] [--pki DIR]
               [--max-skew SECONDS]

serves HTTPS with the test certificate (test_pki.py; plain HTTP with --http)
on a free port of 127.0.0.1, prints the port on one line of standard output
and serves until it is terminated. From Python, S3Stub(folder, ...) starts it
and stops it (a context manager). The folder:
  buckets/<bucket>/<key>  the objects: a key's "/" are folders on disk
  requests.jsonl          one JSON object per request, written before the
                          answer: method, path (as sent, without the query),
                          query, headers (names in lower case), status, error
                          (S3's error code, "" on success), bucket, key
                          (decoded), addressing ("path" or "virtual")
  server.pem              the certificate served: the test CA's, for the
                          test server key (the same pin), naming localhost,
                          127.0.0.1 and <bucket>.localhost for each bucket
Addressing: a Host of 127.0.0.1 or localhost is path style (/bucket/key);
<bucket>.localhost is virtual-hosted (the bucket's name may have dots), and so
is any other host, whose first label is taken as the bucket.

Served: HEAD Bucket (200), PUT Object (200 with the ETag, the body's MD5), HEAD Object (200 with
Content-Length, ETag, Content-Type, Last-Modified; 404 without a body), GET
Object, DELETE Object (204). Refused as S3 refuses, with S3's XML error body
(<Error><Code>...</Code><Message>...</Message>...</Error>):
  no Authorization header                          403 AccessDenied
  an Authorization that is not AWS4-HMAC-SHA256,
    or not Credential/SignedHeaders/Signature      400 AuthorizationHeaderMalformed
  an access key id other than --access-key         403 InvalidAccessKeyId
  a credential scope with another region           400 AuthorizationHeaderMalformed
  a scope of another service, another date than
    X-Amz-Date, or not ending in aws4_request      400 AuthorizationHeaderMalformed
  no X-Amz-Date (or one that is no date)           403 AccessDenied
  X-Amz-Date further than --max-skew (900 s) off   403 RequestTimeTooSkewed
  host not among the signed headers                403 AccessDenied
  an x-amz-* header sent but not signed            403 AccessDenied
  a signed header that was not sent                403 SignatureDoesNotMatch
  any other difference of the signature (secret,
    method, path, query, a signed header's value)  403 SignatureDoesNotMatch
  no x-amz-content-sha256                          400 InvalidRequest
  a body whose SHA-256 is not x-amz-content-sha256 400 XAmzContentSHA256Mismatch
    (UNSIGNED-PAYLOAD is taken, as S3 takes it)
  a PUT without Content-Length                     411 MissingContentLength
  a body that ends before Content-Length bytes     400 IncompleteBody (logged; the
                                                   client may be gone)
  a bucket not given at the start                  404 NoSuchBucket
  GET of a missing key                             404 NoSuchKey
  a key the folder cannot hold ("." or ".." or an
    empty part), or an operation not served        400 InvalidArgument, 501 NotImplemented
The signature is checked before the body is read: a request that waits for
"100 Continue" gets its refusal instead.
"""
import argparse
import calendar
import email.utils
import hashlib
import hmac
import http.server
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import uuid
from urllib.parse import quote, unquote, urlsplit

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import test_pki  # noqa: E402

ALGORITHM = "AWS4-HMAC-SHA256"
UNSIGNED_PAYLOAD = "UNSIGNED-PAYLOAD"
DEFAULT_REGION = "us-east-1"
# What the fixture service starts a stub with unless told otherwise.
DEFAULT_BUCKET = "shop-bucket"
DEFAULT_ACCESS_KEY = "AKIDRAVELINTEST0001"
DEFAULT_SECRET = "ravelin/Test+Secret0001"
BLOCK = 1 << 20


class S3Error(Exception):
    def __init__(self, status, code, message):
        super().__init__(message)
        self.status, self.code, self.message = status, code, message


def canonical_uri(raw_path):
    """S3's canonical URI of a request path: each byte of the decoded path
    percent-encoded except the unreserved characters and "/" (S3 encodes a
    key once, and never normalises "." or ".." parts)."""
    return quote(unquote(raw_path, errors="surrogateescape"), safe="/~", errors="surrogateescape")


def query_pairs(raw_query):
    """The query's name/value pairs, decoded ("+" stays "+")."""
    pairs = []
    for part in raw_query.split("&") if raw_query else []:
        name, _, value = part.partition("=")
        pairs.append((unquote(name), unquote(value)))
    return pairs


class Config:
    def __init__(self, folder, buckets, access_key, secret, region, max_skew):
        self.folder = folder
        self.buckets = set(buckets)
        self.access_key, self.secret, self.region = access_key, secret, region
        self.max_skew = max_skew
        self.log_lock = threading.Lock()
        self.content_types = {}  # (bucket, key) -> the Content-Type of the PUT


def check_signature(config, method, raw_path, raw_query, headers):
    """Raises S3Error unless the request is signed as S3 wants it. `headers`:
    the request's http.client.HTTPMessage."""
    from botocore.auth import S3SigV4Auth
    from botocore.awsrequest import AWSRequest
    from botocore.compat import HTTPHeaders
    from botocore.credentials import Credentials

    authorization = headers.get("Authorization")
    if authorization is None:
        raise S3Error(403, "AccessDenied", "Access Denied")
    scheme, _, rest = authorization.strip().partition(" ")
    if scheme != ALGORITHM:
        raise S3Error(400, "AuthorizationHeaderMalformed",
                      "The authorization header is malformed; the authorization mechanism is not "
                      "supported: " + scheme)
    fields = {}
    for part in rest.split(","):
        name, _, value = part.strip().partition("=")
        fields[name] = value
    if not all(fields.get(name) for name in ("Credential", "SignedHeaders", "Signature")):
        raise S3Error(400, "AuthorizationHeaderMalformed",
                      "The authorization header is malformed; it needs Credential, SignedHeaders "
                      "and Signature.")
    scope = fields["Credential"].split("/")
    if len(scope) != 5:
        raise S3Error(400, "AuthorizationHeaderMalformed",
                      "The authorization header is malformed; the Credential is mal-formed; expecting "
                      "\"<YOUR-AKID>/YYYYMMDD/REGION/SERVICE/aws4_request\".")
    access_key, scope_date, region, service, terminator = scope
    if access_key != config.access_key:
        raise S3Error(403, "InvalidAccessKeyId",
                      "The AWS Access Key Id you provided does not exist in our records.")
    if region != config.region:
        raise S3Error(400, "AuthorizationHeaderMalformed",
                      "The authorization header is malformed; the region '%s' is wrong; expecting '%s'"
                      % (region, config.region))
    if service != "s3" or terminator != "aws4_request":
        raise S3Error(400, "AuthorizationHeaderMalformed",
                      "The authorization header is malformed; incorrect service \"%s\" or terminator "
                      "\"%s\"; expecting \"s3\" and \"aws4_request\"." % (service, terminator))
    amz_date = headers.get("X-Amz-Date", "")
    try:
        when = calendar.timegm(time.strptime(amz_date, "%Y%m%dT%H%M%SZ"))
    except ValueError:
        raise S3Error(403, "AccessDenied",
                      "AWS authentication requires a valid Date or x-amz-date header") from None
    if scope_date != amz_date[:8]:
        raise S3Error(400, "AuthorizationHeaderMalformed",
                      "The authorization header is malformed; Invalid credential date. Date is not the "
                      "same as X-Amz-Date.")
    if abs(time.time() - when) > config.max_skew:
        raise S3Error(403, "RequestTimeTooSkewed",
                      "The difference between the request time and the current time is too large.")
    signed = fields["SignedHeaders"].split(";")
    if "host" not in signed:
        raise S3Error(403, "AccessDenied", "host must be a signed header")
    sent = {name.lower() for name in headers.keys()}
    unsigned = sorted(n for n in sent if n.startswith("x-amz-") and n not in signed)
    if unsigned:
        raise S3Error(403, "AccessDenied",
                      "There were headers present in the request which were not signed: "
                      + ", ".join(unsigned))
    missing = [n for n in signed if n not in sent]
    if missing:
        raise S3Error(403, "SignatureDoesNotMatch",
                      "The request signature we calculated does not match the signature you provided. "
                      "Signed headers that were not sent: " + ", ".join(missing))
    if headers.get("x-amz-content-sha256") is None:
        raise S3Error(400, "InvalidRequest", "Missing required header for this request: x-amz-content-sha256")

    # botocore builds the canonical request, the string to sign and the
    # signature; the request's own SignedHeaders decide which headers count,
    # and its X-Amz-Date is the time.
    class RequestAuth(S3SigV4Auth):
        def headers_to_sign(self, request):
            chosen = HTTPHeaders()
            for name in signed:
                for value in headers.get_all(name):
                    chosen[name] = value
            return chosen

    request = AWSRequest(method=method, url="https://stub" + canonical_uri(raw_path),
                         headers={"X-Amz-Content-SHA256": headers["x-amz-content-sha256"]},
                         params=query_pairs(raw_query))
    request.context["timestamp"] = amz_date
    auth = RequestAuth(Credentials(config.access_key, config.secret), "s3", config.region)
    canonical_request = auth.canonical_request(request)
    string_to_sign = auth.string_to_sign(request, canonical_request)
    expected = auth.signature(string_to_sign, request)
    if not hmac.compare_digest(expected, fields["Signature"]):
        raise S3Error(403, "SignatureDoesNotMatch",
                      "The request signature we calculated does not match the signature you provided. "
                      "Check your key and signing method.")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def version_string(self):
        return "RavelinS3Stub"

    def log_message(self, *_):
        pass

    # Every method goes through one place.
    def do_PUT(self):
        self.serve()

    do_GET = do_HEAD = do_DELETE = do_POST = do_PUT

    def handle_expect_100(self):
        # As S3: a request that waits for "100 Continue" hears its refusal
        # instead, and never sends the body.
        self.address_request()
        try:
            check_signature(self.server.config, self.command, self.raw_path, self.raw_query, self.headers)
        except S3Error as e:
            self.body_coming = False
            self.close_connection = True
            self.refuse(e)
            return False
        return super().handle_expect_100()

    def address_request(self):
        length = self.headers.get("Content-Length", "0")
        self.body_coming = "Transfer-Encoding" in self.headers or not length.isdigit() or int(length) > 0
        target = urlsplit(self.path)
        self.raw_path, self.raw_query = target.path, target.query
        host = self.headers.get("Host", "").rsplit(":", 1)[0].lower()
        path = unquote(self.raw_path, errors="surrogateescape")
        if host in ("localhost", "127.0.0.1", "[::1]", ""):
            self.addressing = "path"
            self.bucket, _, self.key = path.lstrip("/").partition("/")
        else:
            # The bucket is the host name less the endpoint's (".localhost"),
            # so that a bucket's name may have dots too.
            self.addressing = "virtual"
            self.bucket = host[:-len(".localhost")] if host.endswith(".localhost") else host.split(".", 1)[0]
            self.key = path[1:]

    def serve(self):
        config = self.server.config
        self.address_request()
        try:
            check_signature(config, self.command, self.raw_path, self.raw_query, self.headers)
            if self.bucket not in config.buckets:
                raise S3Error(404, "NoSuchBucket", "The specified bucket does not exist")
            if not self.key:
                # HeadBucket: the bucket is there and the key may reach it.
                if self.command == "HEAD":
                    self.answer(200)
                    return
                raise S3Error(501, "NotImplemented", "Only object operations and HeadBucket are served")
            if self.command == "PUT":
                self.put_object()
            elif self.command in ("GET", "HEAD"):
                self.get_object()
            elif self.command == "DELETE":
                path = self.object_path()
                if os.path.isfile(path):
                    os.remove(path)
                self.answer(204)
            else:
                raise S3Error(501, "NotImplemented", "%s is not served" % self.command)
        except S3Error as e:
            self.refuse(e)
        except OSError as e:  # e.g. a key below a key: "a" and "a/b"
            self.refuse(S3Error(500, "InternalError", "The test server could not do it: %s" % e))

    def object_path(self):
        parts = self.key.split("/")
        if any(p in ("", ".", "..") for p in parts):
            raise S3Error(400, "InvalidArgument", "This test server cannot store the key " + repr(self.key))
        return os.path.join(self.server.config.folder, "buckets", self.bucket, *parts)

    def put_object(self):
        length = self.headers.get("Content-Length")
        if length is None or not length.isdigit():
            raise S3Error(411, "MissingContentLength", "You must provide the Content-Length HTTP header.")
        path = self.object_path()
        claimed = self.headers["x-amz-content-sha256"]
        os.makedirs(os.path.dirname(path), exist_ok=True)
        sha256, md5 = hashlib.sha256(), hashlib.md5()
        temporary = tempfile.NamedTemporaryFile(dir=os.path.dirname(path), prefix=".upload-", delete=False)
        try:
            with temporary:
                left = int(length)
                while left > 0:
                    try:
                        chunk = self.rfile.read(min(left, BLOCK))
                    except OSError:
                        chunk = b""
                    if not chunk:
                        # The client went away or stopped short.
                        self.body_coming = False
                        self.close_connection = True
                        raise S3Error(400, "IncompleteBody", "You did not provide the number of bytes "
                                      "specified by the Content-Length HTTP header.")
                    left -= len(chunk)
                    sha256.update(chunk)
                    md5.update(chunk)
                    temporary.write(chunk)
            self.body_coming = False
            if claimed != UNSIGNED_PAYLOAD and claimed != sha256.hexdigest():
                raise S3Error(400, "XAmzContentSHA256Mismatch",
                              "The provided 'x-amz-content-sha256' header does not match what was computed.")
            os.replace(temporary.name, path)
        finally:
            if os.path.exists(temporary.name):
                os.remove(temporary.name)
        self.server.config.content_types[(self.bucket, self.key)] = self.headers.get(
            "Content-Type", "binary/octet-stream")
        self.answer(200, {"ETag": '"%s"' % md5.hexdigest()})

    def get_object(self):
        path = self.object_path()
        if not os.path.isfile(path):
            raise S3Error(404, "NoSuchKey", "The specified key does not exist.")
        md5 = hashlib.md5()
        with open(path, "rb") as f:
            for chunk in iter(lambda: f.read(BLOCK), b""):
                md5.update(chunk)
        stat = os.stat(path)
        headers = {
            "Content-Length": str(stat.st_size),
            "ETag": '"%s"' % md5.hexdigest(),
            "Content-Type": self.server.config.content_types.get((self.bucket, self.key),
                                                                  "binary/octet-stream"),
            "Last-Modified": email.utils.formatdate(stat.st_mtime, usegmt=True),
        }
        self.record(200, "")
        self.send_response(200)
        for name, value in headers.items():
            self.send_header(name, value)
        self.end_headers()
        if self.command == "GET":
            with open(path, "rb") as f:
                shutil.copyfileobj(f, self.wfile, BLOCK)

    def answer(self, status, headers=None):
        self.record(status, "")
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def refuse(self, error):
        self.record(error.status, error.code)
        body = b""
        if self.command != "HEAD":
            body = ('<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>%s</Code><Message>%s</Message>'
                    "<Resource>%s</Resource><RequestId>%s</RequestId></Error>"
                    % (error.code, escape(error.message), escape(self.raw_path),
                       uuid.uuid4().hex[:16].upper())).encode()
        if self.body_coming:
            self.discard_body()
        self.send_response(error.status)
        self.send_header("Content-Type", "application/xml")
        self.send_header("Content-Length", str(len(body)))
        if self.close_connection:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def discard_body(self):
        # A body that is not taken is read all the same: the connection can
        # serve the next request, and closing it cannot reset it before the
        # client has read the answer.
        length = self.headers.get("Content-Length", "")
        if not length.isdigit():
            self.close_connection = True
            return
        left = int(length)
        while left > 0:
            chunk = self.rfile.read(min(left, BLOCK))
            if not chunk:
                break
            left -= len(chunk)
        self.body_coming = False

    def record(self, status, code):
        config = self.server.config
        entry = {"method": self.command, "path": self.raw_path, "query": self.raw_query,
                 "headers": {name.lower(): value for name, value in self.headers.items()},
                 "status": status, "error": code, "bucket": self.bucket,
                 "key": self.key.encode("utf-8", "surrogateescape").decode("utf-8", "replace"),
                 "addressing": self.addressing}
        line = json.dumps(entry, ensure_ascii=False) + "\n"
        with config.log_lock, open(os.path.join(config.folder, "requests.jsonl"), "a", encoding="utf-8") as f:
            f.write(line)


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, config, context):
        self.config = config
        self.context = context
        super().__init__(("127.0.0.1", 0), Handler)

    def get_request(self):
        conn, address = self.socket.accept()
        if self.context is not None:
            # The handshake happens in the request's thread: a client that
            # never finishes it holds up nobody else.
            conn = self.context.wrap_socket(conn, server_side=True, do_handshake_on_connect=False)
        return conn, address

    def handle_error(self, request, client_address):
        pass  # a client that refused the certificate or went away


def command(folder, pki_folder, buckets, access_key, secret, region, tls):
    """The command line that runs the stub (see above)."""
    args = [sys.executable, os.path.abspath(__file__), "--folder", folder, "--pki", pki_folder,
            "--access-key", access_key, "--secret", secret, "--region", region]
    for bucket in buckets:
        args += ["--bucket", bucket]
    return args + ([] if tls else ["--http"])


class S3Stub:
    """The stub run as a program of its own, serving `folder` until stop()."""

    def __init__(self, folder, buckets, access_key, secret, region=DEFAULT_REGION, tls=True, pki=None):
        self.folder = os.path.abspath(folder)
        self.buckets, self.access_key, self.secret, self.region = list(buckets), access_key, secret, region
        self.tls = tls
        self.pki = test_pki.make(pki or os.path.join(self.folder, "pki"))
        args = command(self.folder, os.path.dirname(self.pki["ca"]), self.buckets, access_key, secret, region, tls)
        self._process = subprocess.Popen(args, stdout=subprocess.PIPE)
        line = self._process.stdout.readline()
        self._process.stdout.close()
        if not line.strip():
            self.stop()
            raise RuntimeError("the S3 stub did not start")
        self.port = int(line)

    @property
    def localhost_address(self):
        return "localhost:%d" % self.port

    @property
    def pin(self):
        return self.pki["pin"]

    def object_path(self, bucket, key):
        return os.path.join(self.folder, "buckets", bucket, *key.split("/"))

    def stop(self):
        if self._process is not None:
            self._process.terminate()
            self._process.wait()
            self._process = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


def fixture(folder, words, pki_folder):
    """For the fixture service (ftp_fixture_service.py):
    "start s3 [bucket=NAME]... [access_key=ID] [secret=KEY] [region=R] [http]"
    (the defaults: DEFAULT_BUCKET, DEFAULT_ACCESS_KEY, DEFAULT_SECRET,
    DEFAULT_REGION). The command that runs the stub in `folder`, and what the
    service tells the test besides the port and the folder."""
    options = {"access_key": DEFAULT_ACCESS_KEY, "secret": DEFAULT_SECRET, "region": DEFAULT_REGION}
    buckets = []
    tls = True
    for word in words:
        name, equals, value = word.partition("=")
        if word == "http":
            tls = False
        elif name == "bucket" and value:
            buckets.append(value)
        elif name in options and equals:
            options[name] = value
        else:
            raise ValueError("unknown option " + word)
    buckets = buckets or [DEFAULT_BUCKET]
    pki = test_pki.make(pki_folder)
    args = command(folder, pki_folder, buckets, options["access_key"], options["secret"], options["region"], tls)
    return args, dict(options, buckets=",".join(buckets), objects=os.path.join(folder, "buckets"),
                      ca=pki["ca"], other_ca=pki["other_ca"], pin=pki["pin"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--bucket", action="append", default=[])
    parser.add_argument("--access-key", required=True)
    parser.add_argument("--secret", required=True)
    parser.add_argument("--region", default=DEFAULT_REGION)
    parser.add_argument("--http", action="store_true", help="plain HTTP instead of HTTPS")
    parser.add_argument("--pki", help="the test PKI's folder (made in FOLDER/pki when not given)")
    parser.add_argument("--max-skew", type=float, default=900.0)
    args = parser.parse_args()
    # SIGTERM keeps its default action: the process ends at once, whichever
    # thread it reaches.
    # botocore takes a good part of a second to load: it loads while the
    # certificate is made, and before the port is told, so that the first
    # request is answered as fast as the others.
    loader = threading.Thread(target=lambda: __import__("botocore.auth"))
    loader.start()
    folder = os.path.abspath(args.folder)
    for bucket in args.bucket:
        os.makedirs(os.path.join(folder, "buckets", bucket), exist_ok=True)
    open(os.path.join(folder, "requests.jsonl"), "a").close()
    context = None
    if not args.http:
        pki_folder = args.pki or os.path.join(folder, "pki")
        pki = test_pki.make(pki_folder)
        cert = test_pki.server_cert_for(pki_folder, [b + ".localhost" for b in args.bucket],
                                        os.path.join(folder, "server.pem"))
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, pki["key"])
    config = Config(folder, args.bucket, args.access_key, args.secret, args.region, args.max_skew)
    server = Server(config, context)
    loader.join()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
