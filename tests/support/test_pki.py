"""The test certificates of every TLS server the tests start (vsftpd, apache2,
the S3 stub): one test CA, a server certificate it signs for "localhost"
(DNS:localhost and IP:127.0.0.1), an unrelated second CA (a CA file that
does not sign the server), and the server key's pin in curl's form
"sha256//<base64 of the SHA-256 of the DER SubjectPublicKeyInfo>".

    test_pki.py FOLDER

makes them in FOLDER (kept when they are already there) and prints one line
per item, "<name>=<value>", for ca, cert, key, other_ca and pin. From Python:
make(folder) returns the same as a dict. The keys are P-256: made in a few
milliseconds, where RSA keys take a good part of a second.
"""
import base64
import hashlib
import ipaddress
import os
import subprocess
import sys

CA, CA_KEY = "ca.pem", "ca.key"
CERT, KEY = "server.pem", "server.key"
OTHER_CA, OTHER_CA_KEY = "other-ca.pem", "other-ca.key"
PIN = "pin"
# Every name a test server answers to on this machine.
SERVER_NAMES = "DNS:localhost,IP:127.0.0.1"
EC = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
# An empty configuration: no default extensions of the system's openssl.cnf
# creep into the certificates.
EMPTY_CONFIG = ["-config", "/dev/null"]


def _openssl(*args, stdin=None):
    return subprocess.run(["openssl", *args], input=stdin, check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE).stdout


def _make_ca(folder, cert, key, name):
    _openssl("req", "-x509", *EMPTY_CONFIG, *EC, "-keyout", os.path.join(folder, key), "-out",
             os.path.join(folder, cert), "-days", "3650", "-subj", "/CN=" + name,
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign",
             "-addext", "subjectKeyIdentifier=hash")


def _sign_server_key(folder, names, out):
    csr = _openssl("req", "-new", *EMPTY_CONFIG, "-key", os.path.join(folder, KEY), "-subj", "/CN=localhost")
    extensions = out + ".ext"
    with open(extensions, "w") as f:
        f.write("basicConstraints=critical,CA:FALSE\n"
                "keyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectKeyIdentifier=hash\n"
                "authorityKeyIdentifier=keyid\n"
                "subjectAltName=" + names + "\n")
    _openssl("x509", "-req", "-CA", os.path.join(folder, CA), "-CAkey", os.path.join(folder, CA_KEY),
             "-set_serial", "0x" + os.urandom(8).hex(), "-days", "3650", "-extfile", extensions,
             "-out", out, stdin=csr)
    os.remove(extensions)


def server_cert_for(folder, hosts, out):
    """Writes to `out` a certificate of the test CA for the same server key
    (so the same pin) that also names `hosts` (e.g. "shop.localhost" for a
    virtual-hosted bucket, or the address of a server in a network namespace);
    `folder` holds the test PKI."""
    def entry(host):
        try:
            ipaddress.ip_address(host)
            return "IP:" + host
        except ValueError:
            return "DNS:" + host
    _sign_server_key(folder, ",".join([SERVER_NAMES] + [entry(h) for h in hosts]), out)
    return out


def pin_of(key_file):
    """curl's pin of the public key of `key_file`."""
    der = _openssl("pkey", "-in", key_file, "-pubout", "-outform", "DER")
    return "sha256//" + base64.b64encode(hashlib.sha256(der).digest()).decode()


def make(folder):
    """Makes the test PKI in `folder` unless it is there already; its paths
    and the server key's pin."""
    os.makedirs(folder, exist_ok=True)
    pin_file = os.path.join(folder, PIN)
    if not os.path.exists(pin_file):
        _make_ca(folder, CA, CA_KEY, "Ravelin Test CA")
        _openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-out",
                 os.path.join(folder, KEY))
        _sign_server_key(folder, SERVER_NAMES, os.path.join(folder, CERT))
        _make_ca(folder, OTHER_CA, OTHER_CA_KEY, "Ravelin Unrelated Test CA")
        # The pin is written last: its file says the rest is complete.
        with open(pin_file + ".part", "w") as f:
            f.write(pin_of(os.path.join(folder, KEY)))
        os.rename(pin_file + ".part", pin_file)
    with open(pin_file) as f:
        pin = f.read().strip()
    return {"ca": os.path.join(folder, CA), "cert": os.path.join(folder, CERT),
            "key": os.path.join(folder, KEY), "other_ca": os.path.join(folder, OTHER_CA), "pin": pin}


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: test_pki.py FOLDER")
    for name, value in make(os.path.abspath(sys.argv[1])).items():
        print("%s=%s" % (name, value))
