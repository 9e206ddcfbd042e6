#!/usr/bin/env python3
"""The game installs like a game: by `cmake --install` and as a Debian package.

Usage: install_test.py BUILD_DIR [--sanitized]

Both installs must hold the front end as games/marutebo, the command players type, and the
CP932 game as a private program of the package (lib/games/marutebo/marutebo, on no PATH), the
manual pages in English and Japanese (each formats without a warning, and man, whatis and
apropos find them), the players' README, the changelog and the copyright file; the installed
command must be the front end and play from a script. The package must pass lintian --pedantic with no error and no warning, depend on no
luit, and carry none of the tags a packager fixes by hand (hardening, .comment). With
--sanitized (a sanitized build, which ships nothing and builds without the hardening flags)
lintian is not asked.
"""
import gzip
import glob
import os
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, finish  # noqa: E402

GOODBYE = "マルテボVer1.3.1\n\n" + "-" * 38 + "\nゲームを始めますか?(y→1/n→2)\nでは終了します。\n"
FILES = ["games/marutebo", "lib/games/marutebo/marutebo",
         "share/man/man6/marutebo.6.gz", "share/man/ja/man6/marutebo.6.gz",
         "share/doc/marutebo/README.gz", "share/doc/marutebo/changelog.gz",
         "share/doc/marutebo/copyright"]
# Informational tags that the build is meant to have fixed.
FIXED_TAGS = ["hardening-no-bindnow", "hardening-no-fortify-functions", "hardening-no-relro",
              "binary-has-unneeded-section", "no-copyright-file", "no-changelog"]


def run(command, **kw):
    return subprocess.run(command, capture_output=True, text=True, **kw)


def check_pages(prefix, how):
    manpath = os.path.join(prefix, "share/man")
    for page, options in (("man6/marutebo.6.gz", []), ("ja/man6/marutebo.6.gz", ["-k"])):
        source = gzip.open(os.path.join(manpath, page)).read()
        groff = subprocess.run(["groff", *options, "-man", "-Tutf8", "-ww", "-z"], input=source,
                               capture_output=True)
        check(groff.returncode == 0 and groff.stderr == b"",
              f"{how}: {page} formats with groff -ww without a warning {groff.stderr!r}")
    plain = dict(os.environ, MANPATH=manpath, MANWIDTH="80", MAN_KEEP_FORMATTING="0",
                 LANG="C", LC_ALL="C", MANOPT="")
    english = run(["man", "6", "marutebo"], env=plain)
    check(english.returncode == 0 and english.stderr == ""
          and "shop management game" in english.stdout,
          f"{how}: LANG=C man 6 marutebo shows the English page, no warning {english.stderr!r}")
    text = re.sub(".\b", "", english.stdout)  # bold and underline as overstrikes
    check("LINE EDITING" in text and "/usr/lib/games/marutebo/marutebo" in text,
          f"{how}: the page tells the editing keys and where the CP932 game is")
    japanese = run(["man", "-L", "ja_JP.UTF-8", "6", "marutebo"],
                   env=dict(plain, LANG="C.UTF-8", LC_ALL="C.UTF-8"))
    check(japanese.returncode == 0 and "店舗経営ゲーム" in japanese.stdout,
          f"{how}: in Japanese, man 6 marutebo shows the Japanese page {japanese.stderr!r}")
    with tempfile.TemporaryDirectory() as cache:
        index = dict(plain, MANPATH=manpath)
        run(["mandb", "--quiet", "--create", "--user-db", manpath], env=dict(index, HOME=cache))
        whatis = run(["whatis", "-M", manpath, "marutebo"], env=dict(index, HOME=cache))
        apropos = run(["apropos", "-M", manpath, "management"], env=dict(index, HOME=cache))
    check("marutebo (6)" in whatis.stdout and "shop management game" in whatis.stdout,
          f"{how}: whatis marutebo finds the page: {whatis.stdout!r}")
    check("marutebo (6)" in apropos.stdout,
          f"{how}: apropos management finds the page: {apropos.stdout!r}")


def check_installed(prefix, how):
    for name in FILES:
        check(os.path.isfile(os.path.join(prefix, name)), f"{how}: {name} is installed")
    check(sorted(os.listdir(os.path.join(prefix, "games"))) == ["marutebo"],
          f"{how}: one command on PATH, the game is not: {os.listdir(os.path.join(prefix, 'games'))}")
    command = os.path.join(prefix, "games/marutebo")
    version = run([command, "--version"])
    check(version.returncode == 0 and version.stdout == "marutebo 1.3.1 (terminal front end)\n",
          f"{how}: marutebo --version names the front end: {version.stdout!r}")
    play = subprocess.run([command], input=b"2\n", capture_output=True,
                          env=dict(os.environ, LANG="C.UTF-8"), timeout=30)
    check(play.returncode == 0 and play.stdout.decode("utf-8") == GOODBYE,
          f"{how}: the installed command plays the game in UTF-8")
    game = subprocess.run([os.path.join(prefix, "lib/games/marutebo/marutebo")], input=b"2\n",
                          capture_output=True, timeout=30)
    check(game.returncode == 0 and game.stdout == GOODBYE.encode("cp932"),
          f"{how}: the private game speaks CP932")
    check_pages(prefix, how)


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
        depends = run(["dpkg-deb", "-f", deb, "Depends"]).stdout
        check("luit" not in depends, f"the package depends on no luit: {depends.strip()}")
        if "--sanitized" in sys.argv:
            print("a sanitized build: lintian is asked about the plain build's package only")
        else:
            check_lintian(deb, scratch)
        root = os.path.join(scratch, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        check_installed(os.path.join(root, "usr"), "the Debian package")

    return finish()


def check_lintian(deb, scratch):
    # Its caches go to the scratch folder, which is removed afterwards.
    lintian = run(["lintian", "--pedantic", "--display-info", "--no-tag-display-limit", deb],
                  env=dict(os.environ, TMPDIR=scratch))
    tags = [line for line in lintian.stdout.splitlines() if line[:2] in ("E:", "W:", "I:",
                                                                        "P:")]
    print("lintian:", *tags, sep="\n  ")
    bad = [tag for tag in tags if tag[:2] in ("E:", "W:")
           or any(f" {name}" in tag for name in FIXED_TAGS)]
    check(bad == [], f"lintian --pedantic finds no error, warning or unfixed tag: {bad}")


if __name__ == "__main__":
    sys.exit(main())
