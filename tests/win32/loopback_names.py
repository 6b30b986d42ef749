"""Provider host names pointed at a loopback test server, for one run.

The shipped client sends a provider's token to the provider's own host and
nowhere else, so a test that wants to see those requests answers under the
provider's real name: the names go into ROOT/etc/hosts pointing at a loopback
address, and a throw-away CA that signed the server's certificate goes into
ROOT's trust bundle (where Wine's crypt32 reads the system's roots). Both are
taken out again when the run ends, and any that a killed run left behind are
taken out before the next one starts and by `undo` (the Wine harnesses call
it when they stop). ROOT is "/" for the host; for the x86 stage it is "/"
too when the server runs inside the chroot, and the chroot's folder when the
host cleans up after it.

Every line and block this adds carries MARK, and nothing else is touched:
files are edited in place (a container's /etc/hosts is often a bind mount
that cannot be replaced), and a file that was missing is removed again.

  loopback_names.py undo [ROOT]    take out whatever a dead run left behind
                                   (a live run's are its own to take out)
"""
import base64
import fcntl
import os
import subprocess
import sys
import time

MARK = "qvr-test-provider-names"
HOSTS = "etc/hosts"
BUNDLE = "etc/ssl/certs/ca-certificates.crt"
LOCK = "tmp/qvr-test-provider-names.lock"

# Every host a preset sends to. One certificate serves them all.
NAMES = (
    "www.duckdns.org",
    "sync.afraid.org",
    "v6.sync.afraid.org",
    "dynamicdns.park-your-domain.com",
    "api.cloudflare.com",
    "api.porkbun.com",
    "api.gandi.net",
    "api.digitalocean.com",
    "api.hetzner.cloud",
    "api.linode.com",
)

CREATED = f"# {MARK} created this file\n"
BEGIN = f"# {MARK} begin\n"
END = f"# {MARK} end\n"


def _path(root, relative):
    return os.path.join(root, relative)


def _rewrite(path, keep):
    """Applies `keep` (text -> text) to the file in place; removes the file
    when it is then empty and was created by us. Missing file: nothing."""
    try:
        with open(path, "r+", encoding="utf-8", errors="surrogateescape") as f:
            text = f.read()
            created = CREATED in text
            new = keep(text.replace(CREATED, ""))
            if created and not new.strip():
                os.remove(path)
                return
            if created:
                new = CREATED + new
            if new != text:
                f.seek(0)
                f.write(new)
                f.truncate()
    except FileNotFoundError:
        pass


def _without_our_lines(text):
    return "".join(line for line in text.splitlines(True) if MARK not in line)


def _without_our_blocks(text):
    out = []
    inside = False
    for line in text.splitlines(True):
        if line == BEGIN:
            inside = True
        elif line == END:
            inside = False
        elif not inside:
            out.append(line)
    return "".join(out)


def undo(root="/"):
    _rewrite(_path(root, HOSTS), _without_our_lines)
    _rewrite(_path(root, BUNDLE), _without_our_blocks)


def _append(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # "a" creates a missing file; the marker says to remove it again.
    with open(path, "a+", encoding="utf-8", errors="surrogateescape") as f:
        f.seek(0)
        existing = f.read()
        if not existing:
            f.write(CREATED)
        elif not existing.endswith("\n"):
            f.write("\n")
        f.write(text)


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _der_item(data, at):
    """(contents, end) of the DER item at `at`."""
    length = data[at + 1]
    at += 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[at:at + count], "big")
        at += count
    return data[at:at + length], at + length


def _signature_integers(pem_path):
    """The r and s of a certificate's ECDSA signature, as DER stored them."""
    with open(pem_path, encoding="ascii") as f:
        der = base64.b64decode("".join(l for l in f.read().splitlines() if "-----" not in l))
    cert, _ = _der_item(der, 0)
    _, at = _der_item(cert, 0)            # the signed part
    _, at = _der_item(cert, at)           # the signature's algorithm
    bits, _ = _der_item(cert, at)         # the signature, after its unused-bits byte
    pair, _ = _der_item(bits[1:], 0)
    r, at = _der_item(pair, 0)
    s, _ = _der_item(pair, at)
    return r, s


def _wine_reads_signature(pem_path):
    """Wine's certificate chain check refuses an ECDSA P-256 signature whose r
    or s has a leading zero byte (DER stores it in 31 bytes or fewer; about
    one signature in 128): every client then fails the TLS handshake
    with that server (WinHTTP 12157), as if the CA were not trusted."""
    return all(len(part) >= 32 for part in _signature_integers(pem_path))


def make_certificate(folder):
    """A fresh CA and a certificate for NAMES signed by it, in FOLDER:
    ca.pem, server.pem, server.key. The CA's key is deleted once it has
    signed, so nothing can be signed with it afterwards. Made anew while
    either signature is one Wine cannot check."""
    for _ in range(20):
        _make_certificate(folder)
        if all(_wine_reads_signature(os.path.join(folder, name)) for name in ("ca.pem", "server.pem")):
            return
    raise RuntimeError("no certificate pair whose signatures Wine can check in 20 tries")


def _make_certificate(folder):
    os.makedirs(folder, exist_ok=True)
    days = "2"
    # P-256 keys: made in milliseconds even under the x86 emulator, where an
    # RSA key takes seconds to find.
    key = ("-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256")
    _openssl("req", "-x509", *key, "-nodes", "-keyout", "ca.key",
             "-out", "ca.pem", "-days", days, "-subj", f"/CN=QVR throw-away test CA {os.getpid()}",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    _openssl("req", *key, "-nodes", "-keyout", "server.key",
             "-out", "server.csr", "-subj", f"/CN={NAMES[0]}", cwd=folder)
    with open(os.path.join(folder, "server.ext"), "w", encoding="ascii") as f:
        f.write("basicConstraints=critical,CA:FALSE\n"
                "keyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=" + ",".join("DNS:" + n for n in NAMES) + "\n")
    try:
        _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-set_serial", str(int.from_bytes(os.urandom(8), "big")), "-days", days,
                 "-sha256", "-extfile", "server.ext", "-out", "server.pem", cwd=folder)
    finally:
        for name in ("ca.key", "server.csr", "server.ext"):
            try:
                os.remove(os.path.join(folder, name))
            except OSError:
                pass


class Lease:
    """While held: NAMES point at `address` in ROOT/etc/hosts and the CA in
    `ca_pem` is trusted in ROOT's bundle. One lease per root at a time (the
    names can point at one address only): a second waits for the first."""

    def __init__(self, root="/", wait_seconds=120):
        self.root = root
        self.lock = None
        self.wait_seconds = wait_seconds

    def acquire(self):
        lock_path = _path(self.root, LOCK)
        os.makedirs(os.path.dirname(lock_path), exist_ok=True)
        self.lock = open(lock_path, "a")
        deadline = time.monotonic() + self.wait_seconds
        while True:
            try:
                fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise RuntimeError(f"another run holds {lock_path}")
                time.sleep(0.2)
        # Holding the lock, whatever carries the mark is a dead run's.
        undo(self.root)

    def publish(self, address, ca_pem):
        """ca_pem None: the names only, the CA not trusted."""
        line = f"{address} {' '.join(NAMES)} # {MARK} {os.getpid()}\n"
        _append(_path(self.root, HOSTS), line)
        if ca_pem is not None:
            _append(_path(self.root, BUNDLE), BEGIN + ca_pem.rstrip("\n") + "\n" + END)

    def release(self):
        if self.lock is None:
            return
        undo(self.root)
        fcntl.flock(self.lock, fcntl.LOCK_UN)
        self.lock.close()
        self.lock = None


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "undo":
        root = sys.argv[2] if len(sys.argv) > 2 else "/"
        lease = Lease(root, wait_seconds=0)
        try:
            lease.acquire()
        except RuntimeError:
            # A live run holds the names and takes them out itself.
            sys.exit(0)
        lease.release()
    else:
        sys.exit(__doc__)
