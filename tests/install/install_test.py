#!/usr/bin/env python3
"""The game installs like a game: by `cmake --install` and as a Debian package.

Usage: install_test.py BUILD_DIR

Both installs must hold the game and its launcher under games/, the Japanese manual page
(which must format without a warning) and the README; the package must not depend on luit;
and the installed game, started through its front end from a script, must play.
"""
import gzip
import glob
import os
import subprocess
import sys
import tempfile

GOODBYE = "マルテボVer1.3.1\n\n" + "-" * 38 + "\nゲームを始めますか?(y→1/n→2)\nでは終了します。\n"
FILES = ["games/marutebo", "games/marutebo-play", "share/man/man6/marutebo.6.gz",
         "share/man/man6/marutebo-play.6.gz", "share/doc/marutebo/README.md"]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def check_installed(prefix, how):
    for name in FILES:
        check(os.path.isfile(os.path.join(prefix, name)), f"{how}: {name} is installed")
    play = subprocess.run([os.path.join(prefix, "games/marutebo-play")], input=b"2\n",
                          capture_output=True, env=dict(os.environ, LANG="C.UTF-8"), timeout=30)
    check(play.returncode == 0 and play.stdout.decode("utf-8") == GOODBYE,
          f"{how}: the installed game plays ({play.stdout!r} {play.stderr!r})")
    page = gzip.open(os.path.join(prefix, "share/man/man6/marutebo.6.gz")).read()
    groff = subprocess.run(["groff", "-k", "-man", "-Tutf8", "-ww", "-z"], input=page,
                           capture_output=True)
    check(groff.returncode == 0 and groff.stderr == b"",
          f"{how}: the manual page formats cleanly: {groff.stderr.decode()}")


def main():
    build = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as scratch:
        prefix = os.path.join(scratch, "prefix")
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                       capture_output=True)
        check_installed(prefix, "cmake --install")

        packages = os.path.join(scratch, "packages")
        subprocess.run(["cpack", "-G", "DEB", "-B", packages], cwd=build, check=True,
                       capture_output=True)
        deb = glob.glob(os.path.join(packages, "marutebo_*.deb"))[0]
        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True,
                                 text=True).stdout
        check("luit" not in depends, f"the package does not depend on luit: {depends}")
        root = os.path.join(scratch, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        check_installed(os.path.join(root, "usr"), "the Debian package")

    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
