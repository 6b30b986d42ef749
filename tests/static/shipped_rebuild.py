"""Builds the shipped programs of a configured tree again, from a copy of its
sources in another folder: what a rebuilder does to check a release. Used by
reproducible.py and signed_build.py.

The copy keeps the tree's place relative to its sources (build/<preset>
inside them), so that ccache, with a base folder above both, finds the
tree's objects for the copy's: the rebuild then costs the links.
"""
import os
import shutil
import subprocess

# Carried over from the tree's cache; every other setting keeps its default.
CARRIED = ("CMAKE_BUILD_TYPE", "CMAKE_C_COMPILER_LAUNCHER", "CMAKE_CXX_COMPILER_LAUNCHER")
# The tree's own arrangements, not settings of the programs.
NOT_CARRIED = ("QVR_BUILD_TESTS", "QVR_SHIPPED_BUILD_DIR", "QVR_GOOGLETEST_SOURCE_DIR",
               "QVR_OSSLSIGNCODE", "QVR_SIGN_")


def read_cache(tree):
    values = {}
    with open(os.path.join(tree, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith(("#", "//")) or "=" not in line:
                continue
            key, value = line.split("=", 1)
            values[key.split(":", 1)[0]] = value
    return values


def source_files(source, tree):
    """The files a build of SOURCE reads: git's list where it is a checkout
    (tracked and untracked, not ignored), else every file outside the tree."""
    try:
        listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"], check=True, capture_output=True).stdout
        return [name for name in listed.decode().split("\0")
                if name and os.path.isfile(os.path.join(source, name))]
    except (OSError, subprocess.CalledProcessError):
        skip = os.path.relpath(tree, source).split(os.sep)[0]
        names = []
        for folder, dirs, files in os.walk(source):
            rel = os.path.relpath(folder, source)
            if rel == ".":
                dirs[:] = [d for d in dirs if d not in (skip, ".git")]
            names += [os.path.normpath(os.path.join(rel, f)) for f in files]
        return names


class Rebuild:
    """A copy of SOURCE in ROOT/NAME, configured like TREE and built there."""

    def __init__(self, source, tree, root, name):
        self.source, self.tree = os.path.realpath(source), os.path.realpath(tree)
        self.root = os.path.realpath(root)
        self.copy = os.path.join(self.root, name)
        inside = os.path.relpath(self.tree, self.source)
        self.build = os.path.join(self.copy, inside if not inside.startswith("..") else "build")
        self.cache = read_cache(self.tree)

    def copy_sources(self):
        shutil.rmtree(self.root, ignore_errors=True)
        for name in source_files(self.source, self.tree):
            target = os.path.join(self.copy, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(os.path.join(self.source, name), target)

    def environment(self, extra=None):
        env = dict(os.environ)
        # The date the tree's programs carry: a rebuilder takes it from the
        # commit, as the tree did; the copy is no checkout.
        with open(os.path.join(self.tree, "source_date_epoch"), encoding="utf-8") as f:
            env["SOURCE_DATE_EPOCH"] = f.read().strip()
        if "CCACHE_BASEDIR" not in env:
            env["CCACHE_BASEDIR"] = os.path.commonpath([self.source, self.tree, self.root])
        env.setdefault("CCACHE_NOHASHDIR", "1")
        env.update(extra or {})
        return env

    def settings(self):
        defs = {}
        for key, value in self.cache.items():
            if key in CARRIED or (key.startswith("QVR_") and not key.startswith(NOT_CARRIED)):
                if value.startswith(self.source + os.sep):
                    value = os.path.join(self.copy, os.path.relpath(value, self.source))
                defs[key] = value
        toolchain = self.cache.get("CMAKE_TOOLCHAIN_FILE", "")
        if toolchain.startswith(self.source + os.sep):
            defs["CMAKE_TOOLCHAIN_FILE"] = os.path.join(self.copy, os.path.relpath(toolchain, self.source))
        elif toolchain:
            defs["CMAKE_TOOLCHAIN_FILE"] = toolchain
        defs["QVR_BUILD_TESTS"] = "OFF"
        for setting in ("PKCS12", "CERTIFICATE", "KEY", "PASSWORD_FILE", "TIMESTAMP_URL"):
            defs["QVR_SIGN_" + setting] = ""
        return defs

    def configure_and_build(self, log, targets, overrides=None, env=None):
        """Configures (with OVERRIDES over the tree's settings) and builds
        TARGETS; the output goes to LOG. Returns the exit code."""
        defs = self.settings()
        defs.update(overrides or {})
        generator = self.cache.get("CMAKE_GENERATOR", "Unix Makefiles")
        configure = ["cmake", "-S", self.copy, "-B", self.build, "-G", generator]
        configure += [f"-D{key}={value}" for key, value in sorted(defs.items())]
        build = ["cmake", "--build", self.build, "-j", "2", "--target"] + list(targets)
        with open(log, "ab") as out:
            for command in (configure, build):
                out.write(("$ " + " ".join(command) + "\n").encode())
                out.flush()
                code = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT,
                                      stdin=subprocess.DEVNULL, env=self.environment(env)).returncode
                if code:
                    return code
        return 0

    def shipped(self):
        """The shipped files the build listed: {path from the build folder: path}."""
        return shipped_files(self.build)


def shipped_files(build):
    files = {}
    with open(os.path.join(build, "SHA256SUMS"), encoding="utf-8") as f:
        for line in f:
            digest, name = line.rstrip("\n").split("  ", 1)
            files[name] = (digest, os.path.join(build, name))
    return files
