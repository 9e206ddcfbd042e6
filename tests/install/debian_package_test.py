#!/usr/bin/env python3
"""The Debian packages as the README builds them and as a distribution takes them.

Usage: debian_package_test.py SOURCE_DIR

`make deb`, typed in a clean copy of the source, builds the source and binary packages and
ends with the line that installs the package; scripts/build-deb (what it runs) builds them
again from another copy in a folder of another name, a day later by the clock (libfaketime),
with DEB_BUILD_OPTIONS=nocheck (as a distribution's builder may: the tests neither built nor
run): each .deb must be the same bytes both times. lintian --pedantic on the .changes (the source
package and the binary ones) prints no tag at all. The package unpacked into a scratch root
holds the programs, the manual pages and Debian's documents (README, changelog.gz,
copyright), and its autopkgtest (debian/tests) plays a scripted game with it. As root with
apt, the printed line installs it, /usr/games/marutebo plays, the same line with --reinstall
installs it again and `apt remove marutebo` removes it (skipped without root or apt, or with
marutebo installed by someone already).
"""
import glob
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, missing, run_as_test, skipped  # noqa: E402
from clock import MISSING, frozen_at, libfaketime  # noqa: E402
from installed import GOODBYE, INSTALLED_CHECKED_WITH, check_installed  # noqa: E402
from source_copy import clean_copy  # noqa: E402


def typed(command, cwd, clock=None):
    """A command typed at a shell, with no standard input and none of make test's variables;
    under libfaketime's clock where clock is its environment."""
    env = {name: value for name, value in os.environ.items() if not name.startswith("MAKE")}
    env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", **(clock or {}))
    return subprocess.run(["sh", "-c", command], cwd=cwd, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=900)


def build(source, folder, command, clock=None):
    """The packages built from a clean copy in folder: the last line printed, and the built
    files by name."""
    os.makedirs(folder)
    clean_copy(source, folder)
    made = typed(command, folder, clock)
    said = [line.strip() for line in made.stdout.strip().splitlines()]
    line = said[-2] if len(said) >= 2 else ""
    check(made.returncode == 0 and line.startswith("apt install ./build-deb/marutebo_")
          and "/usr/games/marutebo" in said[-1]
          and any(step.startswith("dpkg-buildpackage: info:") for step in said),
          f"{command} builds the packages in {folder}, showing its steps, and ends with the "
          f"line that installs the package and how to start it: {said[-3:]!r} "
          f"{made.stderr[-300:]}")
    built = glob.glob(os.path.join(folder, "build-deb/*.*"))
    return line, {os.path.basename(name): name for name in built}


def check_lintian(changes, scratch):
    # Its caches go to the scratch folder, which is removed afterwards.
    lintian = subprocess.run(["lintian", "--pedantic", "--display-info", "--tag-display-limit",
                              "0", changes], capture_output=True, text=True,
                             env=dict(os.environ, TMPDIR=scratch))
    tags = [line for line in lintian.stdout.splitlines() if line[1:3] == ": "]
    check(lintian.returncode == 0 and tags == [],
          f"lintian --pedantic on the .changes prints no tag: {tags} {lintian.stderr[-300:]!r}")


def installed_by_apt(line, tree):
    if os.getuid() != 0 or shutil.which("apt") is None:
        skipped("installing with apt needs root and apt")
        return
    if subprocess.run(["dpkg", "-s", "marutebo"], capture_output=True).returncode == 0:
        skipped("marutebo is installed on this machine already; the test leaves it be")
        return
    install = line.replace("apt install", "apt install -y", 1)
    try:
        check(typed(install, tree).returncode == 0, f"as root: {line} installs it")
        ran = typed("printf '2\\n' | /usr/games/marutebo", tree)
        check(ran.returncode == 0 and ran.stdout == GOODBYE, "as root: /usr/games/marutebo plays")
        ran = typed(install.replace("apt install -y", "apt install -y --reinstall", 1), tree)
        check(ran.returncode == 0 and "marutebo" in ran.stdout,
              f"as root: the same package installs again with --reinstall ({ran.stderr[-200:]})")
    finally:
        removed = typed("apt remove -y marutebo", tree)
    check(removed.returncode == 0 and not os.path.exists("/usr/games/marutebo"),
          "as root: apt remove marutebo removes it")


def main():
    source = os.path.abspath(sys.argv[1])
    if missing("dpkg-buildpackage", "dh", "lintian", "dpkg-deb", *INSTALLED_CHECKED_WITH):
        return
    if libfaketime() is None:
        skipped(MISSING)
        return
    with tempfile.TemporaryDirectory() as scratch:
        first_tree = os.path.join(scratch, "one")
        line, first = build(source, first_tree, "make deb")
        _, second = build(source, os.path.join(scratch, "a-second-folder"),
                          "DEB_BUILD_OPTIONS=nocheck scripts/build-deb build-deb",
                          clock=frozen_at("+1d"))
        debs = sorted(name for name in first if name.endswith(".deb"))
        check(any(name.startswith("marutebo_") for name in debs)
              and debs == sorted(name for name in second if name.endswith(".deb")),
              f"both builds make the same packages: {debs}")
        for name in debs:
            same = pathlib.Path(first[name]).read_bytes() == pathlib.Path(second[name]).read_bytes()
            check(same, f"{name} is the same bytes from two folders a day apart")
        changes = [path for name, path in first.items() if name.endswith(".changes")]
        if changes:
            check_lintian(changes[0], scratch)
        deb = [path for name, path in first.items() if name.startswith("marutebo_")
               and name.endswith(".deb")]
        if not deb:
            return
        root = os.path.join(scratch, "root")
        subprocess.run(["dpkg-deb", "-x", deb[0], root], check=True)
        check_installed(os.path.join(root, "usr"), "the Debian package", ".gz",
                        ["README", "changelog.gz", "copyright"])
        played = subprocess.run(
            ["debian/tests/first-months"], cwd=source, capture_output=True, text=True,
            timeout=60, env=dict(os.environ, MARUTEBO=os.path.join(root, "usr/games/marutebo")))
        check(played.returncode == 0, "the autopkgtest plays the first months with the package: "
              f"{played.stdout[-600:]}{played.stderr[-300:]}")
        installed_by_apt(line, first_tree)
    return


if __name__ == "__main__":
    sys.exit(run_as_test(main))
