#!/usr/bin/env python3
"""Proves the build's code signing with a throw-away certificate: a test CA
and a code-signing certificate it issued (PKCS#12, with a password in a
file) are made with openssl, the second rebuild of reproducible.py is
configured with them and built, and then
  - both programs' signatures verify against that CA (osslsigncode), and
    not against another CA;
  - one changed byte in either program breaks its signature;
  - the installer carries the signed client (the installer's PE checks
    with that client as its payload), and the client without its signature
    is the unsigned rebuild's, byte for byte;
  - SHA256SUMS lists the signed files;
  - a signature that cannot be made leaves no program behind;
  - with --wine HARNESS HOME: the signed installer installs unattended
    under Wine, the installed client is the signed one, and its quiet
    uninstall removes it again.

  signed_build.py SOURCE TREE WORK ARCH PE_CHECK [--wine HARNESS HOME]

Exits 0 when all holds, 1 with a line per fault.
"""
import os
import shutil
import subprocess
import sys
import time

from shipped_rebuild import Rebuild, shipped_files

FIRST, SECOND = "first-rebuild", "second-rebuild-in-another-folder"
PASSWORD = "throw away, not a secret"


def run(command, log, **kwargs):
    with open(log, "ab") as out:
        out.write(("$ " + " ".join(command) + "\n").encode())
        out.flush()
        return subprocess.run(command, stdout=out, stderr=subprocess.STDOUT,
                              stdin=subprocess.DEVNULL, **kwargs).returncode


def make_certificates(pki, log):
    """A CA, a code-signing certificate it issued in a PKCS#12 file, the
    file's password file, and an unrelated CA."""
    os.makedirs(pki, exist_ok=True)
    p = lambda name: os.path.join(pki, name)
    with open(p("password"), "w", encoding="utf-8") as f:
        f.write(PASSWORD + "\n")
    with open(p("leaf.ext"), "w", encoding="utf-8") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=codeSigning\n")
    ca = ["-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"]
    steps = [
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-keyout", p("ca.key"),
         "-out", p("ca.pem"), "-subj", "/CN=Throw-away test CA"] + ca,
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-keyout",
         p("other-ca.key"), "-out", p("other-ca.pem"), "-subj", "/CN=Throw-away test CA"] + ca,
        ["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", p("leaf.key"), "-out", p("leaf.csr"),
         "-subj", "/CN=Throw-away code signing"],
        ["openssl", "x509", "-req", "-in", p("leaf.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
         "-CAcreateserial", "-days", "2", "-extfile", p("leaf.ext"), "-out", p("leaf.pem")],
        ["openssl", "pkcs12", "-export", "-inkey", p("leaf.key"), "-in", p("leaf.pem"), "-certfile",
         p("ca.pem"), "-passout", "file:" + p("password"), "-out", p("leaf.p12")],
    ]
    for step in steps:
        if run(step, log):
            return None
    return p


def verifies(program, ca, log):
    return run(["osslsigncode", "verify", "-CAfile", ca, "-in", program], log) == 0


def with_byte_changed(program, copy):
    """A copy with one byte of the code changed, well before the signature."""
    with open(program, "rb") as f:
        data = bytearray(f.read())
    data[len(data) // 3] ^= 0x01
    with open(copy, "wb") as f:
        f.write(data)
    return copy


def wine_install(harness, home, installer, client, work, log, problems):
    """The signed installer, unattended, into a folder of its own; then the
    quiet uninstall of what it installed."""
    env_text = subprocess.run([harness, home, "env"], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL).stdout
    prefix = next((part.split("=", 1)[1].strip("'") for line in env_text.splitlines()
                   for part in line.split() if part.startswith("WINEPREFIX=")), None)
    if not prefix:
        problems.append("the Wine harness gave no prefix")
        return
    folder_win = "C:\\qvr-signed-install"
    folder = os.path.join(prefix, "drive_c", "qvr-signed-install")
    shutil.rmtree(folder, ignore_errors=True)
    # Started from a folder of its own, as a download is.
    downloads = os.path.join(work, "download")
    os.makedirs(downloads, exist_ok=True)
    shutil.copy2(installer, os.path.join(downloads, "OrvexSetup.exe"))
    code = run([harness, home, "run", os.path.join(downloads, "OrvexSetup.exe"), "/S",
                "/D=" + folder_win], log)
    if code != 0:
        problems.append(f"the signed installer ended with {code}, not 0 (log: {log})")
        return
    installed = os.path.join(folder, "QVR20.exe")
    if not os.path.isfile(installed):
        problems.append(f"the signed installer left no {installed}")
        return
    with open(installed, "rb") as a, open(client, "rb") as b:
        if a.read() != b.read():
            problems.append("the installed client is not the signed client")
    code = run([harness, home, "run", folder_win + "\\QVR20.exe", "-uninstall", "/S"], log)
    if code != 0:
        problems.append(f"the quiet uninstall ended with {code}, not 0 (log: {log})")
    # The uninstaller removes its own file from a copy of itself that may
    # still be finishing.
    deadline = time.time() + 20
    while os.path.exists(installed) and time.time() < deadline:
        time.sleep(0.2)
    if os.path.exists(installed):
        problems.append(f"the quiet uninstall left {installed}")


def main():
    args = sys.argv[1:]
    wine = None
    if "--wine" in args:
        at = args.index("--wine")
        wine = args[at + 1:at + 3]
        args = args[:at] + args[at + 3:]
    if len(args) != 5:
        print(__doc__.strip())
        return 2
    source, tree, work, arch, pe_check = args
    work = os.path.realpath(work)
    log = os.path.join(work, "signed.log")
    if os.path.exists(log):
        os.remove(log)
    unsigned = Rebuild(source, tree, os.path.join(work, FIRST), "sources")
    signed = Rebuild(source, tree, os.path.join(work, SECOND), "sources")
    if not (os.path.isfile(os.path.join(unsigned.build, "SHA256SUMS"))
            and os.path.isdir(signed.build)):
        print(f"FAIL: no rebuilds in {work}: reproducible.py makes them")
        return 1
    p = make_certificates(os.path.join(work, "pki"), log)
    if not p:
        print(f"FAIL: the throw-away certificates could not be made (log: {log})")
        return 1
    settings = {"QVR_SIGN_PKCS12": p("leaf.p12"), "QVR_SIGN_PASSWORD_FILE": p("password")}
    if signed.configure_and_build(log, ["shipped_sums"], overrides=settings):
        print(f"FAIL: the signed build failed (log: {log})")
        return 1
    with open(log, encoding="utf-8", errors="replace") as f:
        if PASSWORD in f.read():
            print("FAIL: the password of the key is in the build's log")
            return 1

    problems = []
    files = shipped_files(signed.build)
    plain = shipped_files(unsigned.build)
    installer = files["bin/OrvexSetup.exe"][1]
    client = files["client/QVR20.exe"][1]
    for name, (digest, path) in sorted(files.items()):
        if not verifies(path, p("ca.pem"), log):
            problems.append(f"{name}: its signature does not verify against the CA that issued it")
        if verifies(path, p("other-ca.pem"), log):
            problems.append(f"{name}: its signature verifies against an unrelated CA")
        changed = with_byte_changed(path, os.path.join(work, "changed-" + os.path.basename(path)))
        if verifies(changed, p("ca.pem"), log):
            problems.append(f"{name}: with one byte changed its signature still verifies")
        if digest == plain[name][0]:
            problems.append(f"{name}: SHA256SUMS gives the unsigned file's hash")
    stripped = os.path.join(work, "client-without-signature.exe")
    if os.path.exists(stripped):
        os.remove(stripped)
    run(["osslsigncode", "remove-signature", "-in", client, "-out", stripped], log)
    with open(plain["client/QVR20.exe"][1], "rb") as a:
        if not os.path.isfile(stripped) or open(stripped, "rb").read() != a.read():
            problems.append("the signed client without its signature is not the unsigned build's client")
    readme = os.path.join(signed.copy, "resources", "Readme.txt")
    if run([sys.executable, pe_check, "--arch", arch, "--profile", "installer", "--client", client,
            "--readme", readme, installer], log):
        problems.append(f"the signed installer does not carry the signed client (log: {log})")

    # A key that cannot be opened: the build stops and leaves no program.
    failing = os.path.join(work, "unsignable.exe")
    shutil.copy2(plain["client/QVR20.exe"][1], failing)
    with open(os.path.join(work, "wrong-password"), "w", encoding="utf-8") as f:
        f.write("not the password\n")
    code = run(["cmake", "-DOSSLSIGNCODE=osslsigncode", "-DFILE=" + failing, "-DDESCRIPTION=x",
                "-DURL=https://x.example/", "-DPKCS12=" + p("leaf.p12"),
                "-DPASSWORD_FILE=" + os.path.join(work, "wrong-password"),
                "-P", os.path.join(signed.copy, "cmake", "sign_file.cmake")], log)
    if code == 0 or os.path.exists(failing):
        problems.append("a signature made with the wrong password did not stop the build and remove the file")

    if wine and not problems:
        wine_install(wine[0], wine[1], installer, client, work, os.path.join(work, "wine.log"), problems)

    for line in problems:
        print(f"FAIL: {line}")
    if not problems:
        print("ok: both programs signed, verified against the throw-away CA"
              + (", and the signed installer installs under Wine" if wine else ""))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
