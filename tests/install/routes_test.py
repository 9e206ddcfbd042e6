#!/usr/bin/env python3
"""The README's install routes, typed as it writes them, from a clean copy of the source.

Usage: routes_test.py SOURCE_DIR

As a user (nobody, with a home of its own): `make play`, then `cmake --install build-play
--prefix ~/.local`, then `~/.local/games/marutebo` plays, and `xargs rm <
build-play/install_manifest.txt` takes it away again. The page's packages that `make web`
installs are the page's alone: none of its tests'. The Debian package's route, `make deb` and
the line it prints, is debian_package_test.py's.
"""
import os
import pathlib
import pwd
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, run_as_test  # noqa: E402
from source_copy import clean_copy  # noqa: E402

GOODBYE = "ゲームを始めますか?(y→1/n→2)\nでは終了します。\n"


def shell(command, cwd, user=None, home=None):
    """A command typed at a shell (sh -c), as root or as the user, with no standard input."""
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    for inherited in ("MAKEFLAGS", "MAKELEVEL", "MFLAGS", "MAKEOVERRIDES"):  # make test's own
        env.pop(inherited, None)
    if home:
        env["HOME"] = home
    words = ["sh", "-c", command]
    if user:
        words = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups",
                 "--", *words]
    return subprocess.run(words, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=900)


def plays(command, cwd, user=None, home=None):
    ran = shell(f"printf '2\\n' | {command}", cwd, user, home)
    return ran.returncode == 0 and ran.stdout.endswith(GOODBYE)


def as_a_user(scratch, source):
    # Root plays the user as nobody; anyone else is a user already.
    user = pwd.getpwnam("nobody") if os.getuid() == 0 else None
    home = os.path.join(scratch, "home")
    tree = os.path.join(scratch, "user-copy")
    os.makedirs(home)
    os.makedirs(tree)
    clean_copy(source, tree)
    for folder in (home, tree) if user else ():
        shell(f"chown -R {user.pw_uid}:{user.pw_gid} {folder}", scratch)
    built = shell("make play", tree, user, home)
    check(built.returncode == 0, f"as a user: make play builds and ends at the end of input "
          f"({built.stdout[-300:]}{built.stderr[-300:]})")
    installed = shell("cmake --install build-play --prefix ~/.local", tree, user, home)
    check(installed.returncode == 0,
          f"as a user: cmake --install build-play --prefix ~/.local after make play "
          f"({installed.stderr[-300:]})")
    check(plays("~/.local/games/marutebo", tree, user, home),
          "as a user: ~/.local/games/marutebo plays")
    removed = shell("xargs rm < build-play/install_manifest.txt", tree, user, home)
    left = [str(path.relative_to(home)) for path in pathlib.Path(home).rglob("*")
            if not path.is_dir()]
    check(removed.returncode == 0 and left == [],
          f"as a user: xargs rm < build-play/install_manifest.txt removes every installed "
          f"file ({left}, {removed.stderr[-200:]})")


def page_packages(scratch, source):
    tree = os.path.join(scratch, "web-copy")
    os.makedirs(tree)
    clean_copy(source, tree)
    made = shell("make web-packages", tree)
    installed = sorted(os.listdir(os.path.join(tree, "web/node_modules")))
    check(made.returncode == 0 and "@xterm" in installed
          and not {"puppeteer-core", "axe-core"} & set(installed),
          f"make web installs the page's packages and none of its tests' ({installed}, "
          f"{made.stderr[-300:]})")


def main():
    source = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as scratch:
        os.chmod(scratch, 0o755)  # the user's copy lies below it
        as_a_user(scratch, source)
        page_packages(scratch, source)
    return


if __name__ == "__main__":
    sys.exit(run_as_test(main))
